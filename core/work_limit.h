#pragma once
// The work limit of one sweep: how many evaluations its searches may spend before every search
// ends without a point, so that no input can hang the program.

#include <cstdint>

#include "core/cell_model.h"

namespace ketrano {

// A real cell needs a few hundred evaluations; only pathological parameters come near the limit,
// where the error bound cannot tell candidates apart and the search goes one candidate at a time.
// Once the evaluations are spent the listener hears of it, once, and every search ends without a
// point. The time that takes is measured and written in the README (the work limit).
class TWorkLimit {
 public:
  explicit TWorkLimit(TSweepListener& listener) : Listener_(listener) {}

  // Counts one evaluation; false once the limit is spent.
  bool Spend() {
    if (Spent_ < kBudget) [[likely]] {
      ++Spent_;
      return true;
    }
    if (!Reported_) {
      Reported_ = true;
      Listener_.OnWorkLimit();
    }
    return false;
  }
  bool Exhausted() const { return Reported_; }
  // The evaluations counted so far.
  std::int64_t Spent() const { return Spent_; }

  // Every sweep that the tests and the fuzzer compare with the stepping search stays below it:
  // one that met it would differ from the stepping search's record, which has no work-limit
  // report, and fail its comparison.
  static constexpr std::int64_t kBudget = 4'500'000;

 private:
  TSweepListener& Listener_;
  std::int64_t Spent_ = 0;
  bool Reported_ = false;
};

}  // namespace ketrano
