#pragma once
// What the stepping search and the fast search share besides the equation: the voltage grid they
// walk and how they report the exponential's range error. Keeping one copy keeps them observably
// the same.

#include <optional>

#include "core/cell_equation.h"
#include "core/cell_model.h"

namespace ketrano {

// Reports the range error through the listener the first time it is met, and never again.
class TRangeErrorReport {
 public:
  explicit TRangeErrorReport(TSweepListener& listener) : Listener_(listener) {}
  void operator()() {
    if (!Reported_) {
      Reported_ = true;
      Listener_.OnMathError("exp", "OVERFLOW");
    }
  }

 private:
  TSweepListener& Listener_;
  bool Reported_ = false;
};

// Steps V from -0.2 V by repeated addition of 0.01 V while V < 1.6 V. At each step: the progress
// value, then search(V, start) for the accepted current, which becomes the point of the step and
// the start of the next search; a step without one keeps the start.
template <class Search>
void WalkVoltages(const TCellParameters& parameters, TSweepListener& listener, Search&& search) {
  double startCurrent = FirstStartCurrent(parameters);
  for (double voltage = kFirstVoltage; voltage < kVoltageLimit; voltage += kVoltageStep) {
    listener.OnProgress(ProgressOf(voltage));
    if (const std::optional<double> accepted = search(voltage, startCurrent)) {
      startCurrent = *accepted;
      listener.OnPoint({voltage, *accepted});
    }
  }
}

}  // namespace ketrano
