#include "tests/support/plain_sweep.h"

#include <cmath>

#include "core/cell_equation.h"
#include "core/sweep_loop.h"

namespace ketrano::testing_support {

namespace {

// One search of the plain stepping search. onRangeError is called at every candidate whose
// exponent is out of range.
template <class OnRangeError>
std::optional<double> PlainSearch(const TCellEquation& equation, double voltage, double start,
                                  OnRangeError&& onRangeError, TSweepCounters* counters) {
  for (double current = start; current < kCurrentLimit;) {
    if (counters != nullptr && ++counters->Evaluations > counters->Budget) {
      throw ESweepBudgetExceeded();
    }
    const double r = equation.Residual(voltage, current, onRangeError);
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
  TRangeErrorReport report(listener);
  WalkVoltages(parameters, listener, [&](double voltage, double start) {
    return PlainSearch(equation, voltage, start, report, counters);
  });
}

std::optional<double> SearchCurrentPlain(const TCellParameters& parameters, double voltage,
                                         double start, TSweepListener& listener,
                                         TSweepCounters* counters) {
  TRangeErrorReport report(listener);
  return PlainSearch(TCellEquation(parameters), voltage, start, report, counters);
}

}  // namespace ketrano::testing_support
