#include "current_candidates.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "cell_equation.h"

namespace ketrano {

namespace {

constexpr std::int64_t kTwo52 = std::int64_t{1} << 52;
constexpr std::int64_t kTwo53 = std::int64_t{1} << 53;

// How many candidates, starting with c, follow each other by the constant increment d, where
// next = fl(c + 1e-8) = c + d lies in c's binade. 1 when no run can be formed.
std::int64_t RunLength(double c, double d, double limit) {
  if (!std::isnormal(c)) return 1;
  int exponent = 0;
  std::frexp(c, &exponent);  // |c| in [2^(exponent-1), 2^exponent)
  const double u = std::ldexp(1.0, exponent - 53);  // grid spacing of the binade
  // A tie in rounding c + 1e-8 makes the increment depend on the last bit of c.
  if (std::fabs(static_cast<long double>(kCurrentStep) - d) == 0.5L * u) return 1;
  const std::int64_t m = static_cast<std::int64_t>(std::fabs(c) / u);  // in [2^52, 2^53)
  const std::int64_t md = static_cast<std::int64_t>(d / u);
  if (md <= 0) return 1;
  std::int64_t length;
  if (c > 0) {
    // Every element but the last must have its successor at or below the binade's top - u,
    // so that the exact sum (within u/2 of it) still rounds on this grid.
    length = 1 + (kTwo53 - 1 - m) / md;
    if (limit < std::ldexp(1.0, exponent)) {
      // Elements must also lie below the limit: j * md < limit/u - m.
      const long double t = static_cast<long double>(limit) / u - m;  // exact: < 2^53, 11 free bits
      if (t <= 0) return 1;
      const std::int64_t tCeil = static_cast<std::int64_t>(std::ceil(t));
      length = std::min(length, (tCeil + md - 1) / md);
    }
  } else {
    // Moving toward zero: successors must keep a magnitude of at least 2^52 + 1 grid steps.
    if (m - kTwo52 - 1 < md) return 1;
    length = 1 + (m - kTwo52 - 1) / md;
  }
  return std::max<std::int64_t>(length, 1);
}

}  // namespace

void TCurrentCandidates::Reset(double start, double limit) {
  Runs_.clear();
  Count_ = 0;
  double c = start;
  while (c < limit) {
    const double next = c + kCurrentStep;
    if (next == c) {  // stalled: the plain search evaluates this candidate and ends
      Runs_.push_back({Count_, c, 0.0});
      ++Count_;
      return;
    }
    const bool sameBinade = std::signbit(c) == std::signbit(next) && std::isnormal(c) &&
                            std::isnormal(next) && std::ilogb(c) == std::ilogb(next);
    const double step = next - c;  // exact when both lie in one binade
    const std::int64_t length = sameBinade ? RunLength(c, step, limit) : 1;
    Runs_.push_back({Count_, c, sameBinade ? step : 0.0});
    Count_ += length;
    const double last = c + static_cast<double>(length - 1) * step;
    c = length == 1 ? next : last + kCurrentStep;
  }
}

double TCurrentCandidates::At(std::int64_t k) const {
  // The last run whose first index is <= k.
  auto run = std::upper_bound(Runs_.begin(), Runs_.end(), k,
                              [](std::int64_t index, const TRun& r) { return index < r.First; });
  --run;
  // (k - First) * Step is an integer number of grid steps inside the binade: exact, and so is
  // the sum.
  return run->Start + static_cast<double>(k - run->First) * run->Step;
}

std::int64_t TCurrentCandidates::FirstAtOrAbove(double value) const {
  std::int64_t lo = 0, hi = Count_;  // c is increasing in k
  while (lo < hi) {
    const std::int64_t mid = lo + (hi - lo) / 2;
    if (At(mid) >= value) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return lo;
}

}  // namespace ketrano
