#pragma once
// What the stepping search and the fast search share besides the equation: the voltage grid they
// walk and how they report the exponential's range error. Keeping one copy keeps them observably
// the same.

#include <array>
#include <cstddef>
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

// A search's answer for the walk below: the accepted current, or none. Plain data, which comes
// back from a call in registers; GCC 12 moved a returned std::optional<double> through memory,
// writing its two halves apart and reading them as one, which stalled every voltage step (store
// forwarding cannot join two stores).
struct TSearchAnswer {
  bool Found = false;
  double Current = 0;  // A, when Found
  explicit operator bool() const { return Found; }
  double operator*() const { return Current; }
};

// One step of the voltage grid.
struct TVoltageStep {
  double Voltage;  // V
  int Progress;    // ProgressOf(Voltage)
};

constexpr std::size_t VoltageStepCount() {
  std::size_t steps = 0;
  for (double voltage = kFirstVoltage; voltage < kVoltageLimit; voltage += kVoltageStep) ++steps;
  return steps;
}

// The grid every sweep walks: V from -0.2 V by repeated addition of 0.01 V while V < 1.6 V, each
// with its progress value. Made once, at compile time, by the same double additions and the same
// extended-precision arithmetic as at run time, which a test checks step by step: the progress
// value's truncation to an integer switches the x87 rounding mode twice, which at every step cost
// a sweep a tenth of its time.
inline constexpr std::array<TVoltageStep, VoltageStepCount()> kVoltageGrid = [] {
  std::array<TVoltageStep, VoltageStepCount()> grid{};
  double voltage = kFirstVoltage;
  for (TVoltageStep& step : grid) {
    step = {voltage, ProgressOf(voltage)};
    voltage += kVoltageStep;
  }
  return grid;
}();

// Walks the voltage grid. At each step: the progress value, then search(V, start) for the
// accepted current (a TSearchAnswer or a std::optional<double>), which becomes the point of the
// step and the start of the next search; a step without one keeps the start.
template <class Search>
void WalkVoltages(const TCellParameters& parameters, TSweepListener& listener, Search&& search) {
  double startCurrent = FirstStartCurrent(parameters);
  const bool progress = listener.WantsProgress();
  for (const TVoltageStep& step : kVoltageGrid) {
    if (progress) listener.OnProgress(step.Progress);
    if (const auto accepted = search(step.Voltage, startCurrent)) {
      startCurrent = *accepted;
      listener.OnPoint({step.Voltage, *accepted});
    }
  }
}

}  // namespace ketrano
