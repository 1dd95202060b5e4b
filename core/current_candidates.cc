#include "core/current_candidates.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>

#include "core/cell_equation.h"

namespace ketrano {

namespace {

// A normal double as sign, biased exponent field and integer significand (implicit bit set):
// |value| = Significand * 2^(Exponent - 1075), Significand in [2^52, 2^53).
struct TBits {
  bool Negative;
  int Exponent;
  std::int64_t Significand;
};

TBits Decompose(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  return {static_cast<bool>(bits >> 63), static_cast<int>((bits >> 52) & 0x7ff),
          static_cast<std::int64_t>((bits & ((std::uint64_t{1} << 52) - 1)) |
                                    (std::uint64_t{1} << 52))};
}

constexpr std::int64_t kTwo52 = std::int64_t{1} << 52;
constexpr std::int64_t kTwo53 = std::int64_t{1} << 53;

// How many candidates, starting with c, follow each other by the constant increment
// next - c, where both are normal and lie in one binade. 1 when no run can be formed.
std::int64_t RunLength(double c, double next, double limit) {
  const TBits bc = Decompose(c);
  const TBits bn = Decompose(next);
  // Grid steps per increment; the increment is exact, both lying on the binade's grid.
  const std::int64_t md = bc.Negative ? bc.Significand - bn.Significand
                                      : bn.Significand - bc.Significand;
  if (md <= 0) return 1;
  // A tie in rounding c + 1e-8 (1e-8 exactly halfway between two grid multiples) makes the
  // increment depend on the last bit of c.
  if (bc.Exponent < 54) return 1;  // below 2^-969: half the grid step is not a normal double
  const double halfSpacing =  // 2^(Exponent - 1076), built from its exponent field
      std::bit_cast<double>(static_cast<std::uint64_t>(bc.Exponent - 53) << 52);
  if (std::fabs(kCurrentStep - (next - c)) == halfSpacing) return 1;
  const std::int64_t m = bc.Significand;
  if (!bc.Negative) {
    // Every element but the last must have its successor at or below the binade's top less one
    // grid step, so that the exact sum (within half a step of it) still rounds on this grid.
    std::int64_t length = 1 + (kTwo53 - 1 - m) / md;
    const TBits bl = Decompose(limit);
    if (bl.Exponent == bc.Exponent) {
      // Elements must also lie below the limit: j * md < limit's significand - m.
      length = std::min(length, (bl.Significand - m + md - 1) / md);
    }
    return std::max<std::int64_t>(length, 1);
  }
  // Moving toward zero: successors must keep a magnitude of at least 2^52 + 1 grid steps.
  if (m - kTwo52 - 1 < md) return 1;
  return 1 + (m - kTwo52 - 1) / md;
}

}  // namespace

void TCurrentCandidates::Reset(double start, double limit) {
  if (!Runs_.empty() && std::bit_cast<std::uint64_t>(start) == std::bit_cast<std::uint64_t>(Start_) &&
      limit == Limit_) {
    return;  // a step without a point searches again from the same start
  }
  Start_ = start;
  Limit_ = limit;
  Runs_.clear();
  Hint_ = 0;
  Count_ = 0;
  double c = start;
  while (c < limit) {
    const double next = c + kCurrentStep;
    if (next == c) {  // stalled: the plain search evaluates this candidate and ends
      Runs_.push_back({Count_, 1, c, c, 0.0, 0.0});
      ++Count_;
      return;
    }
    // Same sign and exponent, both normal (a zero or subnormal exponent field is 0).
    const bool sameBinade = (std::bit_cast<std::uint64_t>(c) >> 52) ==
                                (std::bit_cast<std::uint64_t>(next) >> 52) &&
                            ((std::bit_cast<std::uint64_t>(c) >> 52) & 0x7ff) != 0;
    const double step = next - c;  // exact when both lie in one binade
    const std::int64_t length = sameBinade ? RunLength(c, next, limit) : 1;
    const double last = c + static_cast<double>(length - 1) * step;  // exact, as in At
    Runs_.push_back({Count_, length, c, last, sameBinade ? step : 0.0, sameBinade ? 1 / step : 0.0});
    Count_ += length;
    c = length == 1 ? next : last + kCurrentStep;
  }
}

std::size_t TCurrentCandidates::FindRunOfIndex(std::int64_t k) const {
  // The last run whose first index is <= k.
  const auto run = std::upper_bound(
      Runs_.begin(), Runs_.end(), k,
      [](std::int64_t index, const TRun& r) { return index < r.First; });
  return static_cast<std::size_t>(run - Runs_.begin()) - 1;
}

std::int64_t TCurrentCandidates::FirstAtOrAboveElsewhere(double value) const {
  if (!(value > Start_)) return 0;  // also for an empty sequence, and for a NaN
  // The first run whose last candidate is at or above the value (runs end in increasing order).
  const auto run = std::lower_bound(Runs_.begin(), Runs_.end(), value,
                                    [](const TRun& r, double v) { return r.Last < v; });
  if (run == Runs_.end()) return Count_;
  Hint_ = static_cast<std::size_t>(run - Runs_.begin());
  if (value <= run->Start) return run->First;
  return run->First + Ceiling(*run, value);
}

std::int64_t TCurrentCandidates::LastAtOrBelow(double value) const {
  // The last run starting at or below the value (runs start in increasing order), the one used
  // last when it is.
  std::size_t index = Hint_;
  if (Runs_.empty()) return -1;
  if (!(value >= Runs_[index].Start &&
        (index + 1 == Runs_.size() || value < Runs_[index + 1].Start))) {
    const auto run = std::upper_bound(Runs_.begin(), Runs_.end(), value,
                                      [](double v, const TRun& r) { return v < r.Start; });
    if (run == Runs_.begin()) return -1;
    index = Hint_ = static_cast<std::size_t>(run - Runs_.begin()) - 1;
  }
  const TRun& run = Runs_[index];
  if (value >= run.Last) return run.First + run.Length - 1;
  // Start <= value < Last: the candidate after the last at or below is the first above, and the
  // first at or above the value's successor.
  return run.First + Ceiling(run, std::nextafter(value, HUGE_VAL)) - 1;
}

}  // namespace ketrano
