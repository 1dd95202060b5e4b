#pragma once
// The voltage sweep: from -0.2 V in steps of 0.01 V while V < 1.6 V, searching upward at each
// voltage for the first candidate current whose residual lies within the tolerance.

#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>

#include "cell_model.h"

namespace ketrano {

// Runs the whole sweep for a validated parameter set; all output goes to the listener. Raises
// EMathError when a floating-point fault ends the sweep. The exponential's range error is
// reported once per run, at its first occurrence.
void RunSweep(const TCellParameters& parameters, TSweepListener& listener);

// Work done by the plain stepping search, and a limit on it for comparisons that must end.
struct TSweepCounters {
  std::uint64_t Evaluations = 0;  // residuals evaluated
  std::uint64_t Budget = std::numeric_limits<std::uint64_t>::max();
};

// Thrown by the plain search when its evaluations would exceed TSweepCounters::Budget.
class ESweepBudgetExceeded : public std::runtime_error {
 public:
  ESweepBudgetExceeded() : std::runtime_error("evaluation budget exceeded") {}
};

// The plain stepping search: one evaluation per candidate, candidates I_start, I_start + 1e-8, ...
// accumulated by repeated addition. Observably the same as RunSweep, and far slower; it is the
// reference RunSweep is checked against. A search whose candidate stops advancing (|I| so large
// that adding 1e-8 leaves it unchanged) ends without a point, as if it had run out.
void RunPlainSweep(const TCellParameters& parameters, TSweepListener& listener,
                   TSweepCounters* counters = nullptr);

// One voltage step's search from the candidate `start`: the accepted current, or none. The range
// error, when met, is reported once through the listener (OnMathError only); faults are raised.
std::optional<double> SearchCurrent(const TCellParameters& parameters, double voltage,
                                    double start, TSweepListener& listener);
std::optional<double> SearchCurrentPlain(const TCellParameters& parameters, double voltage,
                                         double start, TSweepListener& listener,
                                         TSweepCounters* counters = nullptr);

}  // namespace ketrano
