/*
 * Tries currents one 1e-8 A step at a time at each voltage until the residual falls within the
 * tolerance. The accepted current starts the next voltage's search, so the order of the voltages
 * matters; a voltage with no solution leaves the start as it was. Counters, when given, run on
 * across voltages, and passing their budget ends the sweep with an exception.
 */
#include "cell_equation.h"
#include "sweep.h"

namespace ketrano {

namespace {

// One search of the plain stepping search. onRangeError is called at every candidate whose
// exponent is out of range.
template <class OnRangeError>
std::optional<double> PlainSearch(const TCellEquation& equation, double voltage, double start,
                                  OnRangeError&& onRangeError, TSweepCounters* counters) {
  for (double current = start; current < kCurrentLimit;) {
    // Counted before the residual is computed: with a budget of 3, the fourth candidate throws
    // without being evaluated.
    if (counters != nullptr && ++counters->Evaluations > counters->Budget) {
      throw ESweepBudgetExceeded();
    }
    const double r = equation.Residual(voltage, current, onRangeError);
    // The negated comparison accepts a NaN residual; `<= kTolerance` would reject it.
    if (!(std::fabs(r) > kTolerance)) return current;
    const double next = current + kCurrentStep;
    if (next == current) {
      return std::nullopt;  // stalled: 1e-8 is below half an ulp of I, the search could never end
    }
    current = next;
  }
  return std::nullopt;
}

}  // namespace

void RunPlainSweep(const TCellParameters& parameters, TSweepListener& listener,
                   TSweepCounters* counters) {
  const TCellEquation equation(parameters);
  // Kept outside the voltage loop, since the search calls back at every out-of-range candidate but
  // the listener is told once per sweep.
  bool rangeErrorReported = false;
  const auto onRangeError = [&] {
    if (!rangeErrorReported) {
      rangeErrorReported = true;
      listener.OnMathError("exp", "OVERFLOW");
    }
  };
  double startCurrent = FirstStartCurrent(parameters);
  for (double voltage = kFirstVoltage; voltage < kVoltageLimit; voltage += kVoltageStep) {
    listener.OnProgress(ProgressOf(voltage));
    if (const auto accepted = PlainSearch(equation, voltage, startCurrent, onRangeError, counters)) {
      startCurrent = *accepted;
      listener.OnPoint({voltage, *accepted});
    }
  }
}

std::optional<double> SearchCurrentPlain(const TCellParameters& parameters, double voltage,
                                         double start, TSweepListener& listener,
                                         TSweepCounters* counters) {
  bool reported = false;
  const auto onRangeError = [&] {
    if (!reported) {
      reported = true;
      listener.OnMathError("exp", "OVERFLOW");
    }
  };
  return PlainSearch(TCellEquation(parameters), voltage, start, onRangeError, counters);
}

}  // namespace ketrano
