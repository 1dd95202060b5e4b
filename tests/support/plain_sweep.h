#pragma once
// The plain stepping search: one evaluation per candidate, candidates I_start, I_start + 1e-8, ...
// accumulated by repeated addition. Observably the same as RunSweep, and far slower; it is the
// reference RunSweep is checked against. A search whose candidate stops advancing (|I| so large
// that adding 1e-8 leaves it unchanged) ends without a point, as if it had run out.

#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>

#include "core/cell_model.h"

namespace ketrano::testing_support {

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

// The whole sweep, as RunSweep runs it.
void RunPlainSweep(const TCellParameters& parameters, TSweepListener& listener,
                   TSweepCounters* counters = nullptr);

// One voltage step's search from the candidate `start`, as SearchCurrent runs it.
std::optional<double> SearchCurrentPlain(const TCellParameters& parameters, double voltage,
                                         double start, TSweepListener& listener,
                                         TSweepCounters* counters = nullptr);

}  // namespace ketrano::testing_support
