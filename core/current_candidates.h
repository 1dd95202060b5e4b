#pragma once
// The candidate currents of one search, c_0 = start, c_{k+1} = fl(c_k + 1e-8), while c_k < limit,
// with random access to c_k without k additions.
//
// Floating-point fact relied on: inside one binade (same sign and exponent, grid spacing u), c_k is
// a multiple of u, so fl(c_k + 1e-8) = c_k + round(1e-8 / u) * u as long as the exact sum stays
// inside the binade and 1e-8 / u is not exactly halfway between two integers (then the tie goes to
// the even neighbour and the increment alternates). Such stretches are stored as runs of constant
// increment; everything else (binade edges, ties, subnormals, zero) as runs of one candidate.
// A sequence that stalls (1e-8 below half an ulp of c) ends at the stalled candidate.

#include <cmath>
#include <cstdint>
#include <vector>

namespace ketrano {

class TCurrentCandidates {
 public:
  // Rebuilds for a new search; keeps its storage, so a sweep allocates only for its first searches.
  void Reset(double start, double limit);

  // Number of candidates below the limit (the stalled candidate included).
  std::int64_t Count() const { return Count_; }

  // c_k for 0 <= k < Count(), exactly as k repeated additions of 1e-8 give it.
  double At(std::int64_t k) const {
    const TRun& run = Runs_[RunOfIndex(k)];
    // (k - First) * Step is an integer number of grid steps inside the binade: exact, and so is
    // the sum.
    return run.Start + static_cast<double>(k - run.First) * run.Step;
  }

  // The smallest k with c_k >= value, or Count() when there is none. Where the value lies within
  // the run used last, as the searches' aims nearly always do, it is computed from the value
  // directly (Ceiling); elsewhere found by a search over the runs.
  std::int64_t FirstAtOrAbove(double value) const {
    if (!Runs_.empty()) [[likely]] {
      const TRun& run = Runs_[Hint_];
      if (value >= run.Start && value <= run.Last) [[likely]] {
        return run.First + Ceiling(run, value);
      }
    }
    return FirstAtOrAboveElsewhere(value);
  }

  // The largest k with c_k <= value, or -1 when there is none. Costs a search over the runs, not
  // over the candidates.
  std::int64_t LastAtOrBelow(double value) const;

  // Runs of constant increment, for tests.
  std::size_t RunCount() const { return Runs_.size(); }

 private:
  struct TRun {
    std::int64_t First;   // index of the run's first candidate
    std::int64_t Length;  // candidates in the run
    double Start;         // c_First
    double Last;          // c_{First + Length - 1}
    double Step;          // constant increment inside the run [A]
    double Inverse;       // 1 / Step, or 0 for a run of one candidate
  };

  // The run holding candidate k. Searches look at candidates close to each other, so the run
  // used last is tried first.
  std::size_t RunOfIndex(std::int64_t k) const {
    const TRun& run = Runs_[Hint_];
    if (static_cast<std::uint64_t>(k - run.First) < static_cast<std::uint64_t>(run.Length))
        [[likely]] {
      return Hint_;
    }
    return Hint_ = FindRunOfIndex(k);
  }
  std::size_t FindRunOfIndex(std::int64_t k) const;

  // The least j with c_{First + j} >= value, for a value in [run.Start, run.Last]. The candidates
  // of a run are Start + j * Step, exactly; value - Start is exact (both in the run's binade), and
  // the quotient by the rounded Inverse is off by at most 2^-51 of itself, within one of the index
  // for runs shorter than 2^51 and within a few for longer ones: exact comparisons settle it.
  static std::int64_t Ceiling(const TRun& run, double value) {
    const double quotient = (value - run.Start) * run.Inverse;  // >= 0
    std::int64_t j = quotient < static_cast<double>(run.Length - 1)
                         ? static_cast<std::int64_t>(quotient)  // its floor
                         : run.Length - 1;
    while (j > 0 && run.Start + static_cast<double>(j - 1) * run.Step >= value) --j;
    while (run.Start + static_cast<double>(j) * run.Step < value) ++j;
    return j;
  }
  std::int64_t FirstAtOrAboveElsewhere(double value) const;

  std::vector<TRun> Runs_;
  mutable std::size_t Hint_ = 0;  // the run used last; a cache, so const use is not thread-safe
  std::int64_t Count_ = 0;
  double Start_ = 0;  // what Runs_ was built for
  double Limit_ = 0;
};

}  // namespace ketrano
