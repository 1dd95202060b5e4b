#include "cell_equation.h"
#include "sweep.h"

namespace ketrano {

void RunPlainSweep(const TCellParameters& parameters, TSweepListener& listener,
                   TSweepCounters* counters) {
  const TCellEquation equation(parameters);
  bool rangeErrorReported = false;
  const auto onRangeError = [&] {
    if (!rangeErrorReported) {
      rangeErrorReported = true;
      listener.OnMathError("exp", "OVERFLOW");
    }
  };
  std::uint64_t evaluations = 0;

  double startCurrent = FirstStartCurrent(parameters);
  for (double voltage = kFirstVoltage; voltage < kVoltageLimit; voltage += kVoltageStep) {
    listener.OnProgress(ProgressOf(voltage));
    for (double current = startCurrent; current < kCurrentLimit;) {
      ++evaluations;
      const double r = equation.Residual(voltage, current, onRangeError);
      if (!(std::fabs(r) > kTolerance)) {
        startCurrent = current;
        listener.OnPoint({voltage, current});
        break;
      }
      const double next = current + kCurrentStep;
      if (next == current) {
        break;  // stalled: 1e-8 is below half an ulp of I, the search could never end
      }
      current = next;
    }
  }
  if (counters != nullptr) {
    counters->Evaluations += evaluations;
  }
}

}  // namespace ketrano
