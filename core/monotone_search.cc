// The monotone search takes a sweep only where Jo >= 0 and TDoubleEquation::Covers holds for
// every voltage of the sweep and every current from the first start to the limit. Then:
//  * No candidate faults or meets the range error (Covers), so neither is looked for and no fault
//    or report can be missed.
//  * The exact residual rises with the current, and X stays below 2^20, so the one-end bounds of
//    cell_equation.h hold at every candidate.
#include "core/monotone_search.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>

namespace ketrano {

namespace {

// What one evaluation proves about the candidates.
enum class TVerdict {
  Below,     // this candidate and every one before it is rejected
  Above,     // this candidate and every one after it is rejected
  Accepted,  // this candidate alone is accepted
  Rejected,  // this candidate alone is rejected; its residual lies near the band
  Unknown,   // near the band, where the bound is too wide to tell more candidates apart
};

struct TFound {
  bool HandedOn = false;  // an Unknown look ended the search
  std::optional<std::int64_t> Index;
};

struct TLook {
  std::int64_t Index = 0;
  double Current = 0;
  TDoubleEvaluation Ev;
  TVerdict Verdict = TVerdict::Rejected;
};

// The search at one voltage step, over the sweep's one sequence of candidates.
class TMonotoneStep {
 public:
  TMonotoneStep(const TCellEquation& equation, const TDoubleEquation& quick, TWorkLimit& limit,
                const TCurrentCandidates& candidates, TMonotoneSearch::TAcceptedLook& accepted,
                double voltage)
      : Equation_(equation),
        Double_(quick),
        Limit_(limit),
        Candidates_(candidates),
        Accepted_(accepted),
        Voltage_(voltage) {}

  TFound FirstAcceptedFrom(std::int64_t first);

 private:
  static constexpr int kNewtonLooks = 40;  // looks by Newton's step before halving

  TLook Look(std::int64_t k) const;
  // Both inline: they run at every look, and GCC, whose room for inlining grows with the size of
  // the file (inline-unit-growth), leaves them calls in a file this small otherwise, at 9% more
  // instructions per sweep (callgrind, four realistic cells).
  inline std::int64_t Aim(const TLook& from, std::int64_t below, std::int64_t ceiling, int looks,
                          int steps) const;
  inline double NewtonStep(const TDoubleEvaluation& ev, double target) const;
  TLook Predicted(std::int64_t first) const;

  const TCellEquation& Equation_;
  const TDoubleEquation& Double_;
  TWorkLimit& Limit_;
  const TCurrentCandidates& Candidates_;
  TMonotoneSearch::TAcceptedLook& Accepted_;  // of the last search; this one's when it accepts
  double Voltage_;                            // V
};

// A candidate q is looked at through the residual r_d evaluated in double, whose bound W covers
// |r_d - r| + 3 B and 4 B (TDoubleEquation). By the one-end bounds (cell_equation.h):
//   r_d < -tol - W: every candidate up to q is rejected (r^_i <= r_q + 2B <= r_d + W);
//   r_d > tol + W: every candidate from q on is rejected (r^_i >= r_q - 2B >= r_d - W);
//   |r_d| <= tol - W: q is accepted (|r^_q| <= |r_d| + |r_d - r| + B).
// Otherwise r_d lies within W of an edge of the band, and the extended evaluation decides q as the
// plain search does; r^_q beyond the band by more than W >= 4 B still proves the same for the
// candidates before or after q (r^_i <= r^_q + 3B, r^_i >= r^_q - 3B).
TLook TMonotoneStep::Look(std::int64_t k) const {
  TLook look;
  look.Index = k;
  look.Current = Candidates_.At(k);
  look.Ev = Double_.Evaluate(Voltage_, look.Current);
  const double r = look.Ev.R, bound = look.Ev.Bound;
  if (r < -kTolerance - bound) {
    look.Verdict = TVerdict::Below;
  } else if (r > kTolerance + bound) {
    look.Verdict = TVerdict::Above;
  } else if (std::fabs(r) <= kTolerance - bound) {
    look.Verdict = TVerdict::Accepted;
  } else if (bound > kTolerance / 8) {
    look.Verdict = TVerdict::Unknown;
  } else {
    // Near an edge of the band: the extended evaluation decides, as the plain search does.
    const double exact = Equation_.Evaluate(Voltage_, look.Current).R;
    if (!(std::fabs(exact) > kTolerance)) {
      look.Verdict = TVerdict::Accepted;
    } else if (exact < -kTolerance - bound) {
      look.Verdict = TVerdict::Below;
    } else if (exact > kTolerance + bound) {
      look.Verdict = TVerdict::Above;
    }
  }
  return look;
}

// The first accepted candidate from `first` on, if any. The search keeps `below` (every candidate
// up to it is rejected) and `above` (every one from it on is), and returns a candidate only when
// it is the one right after `below` and accepted: the plain search's answer. Where it looks is an
// aim (Aim, and Predicted for the first look) that cannot change the answer; halving after a few
// dozen looks bounds the looks per search.
TFound TMonotoneStep::FirstAcceptedFrom(std::int64_t first) {
  std::int64_t below = first - 1;            // every candidate up to here is rejected
  std::int64_t above = Candidates_.Count();  // every candidate from here on is rejected
  std::int64_t ceiling = above;              // aims stay below a look that was not certified
  std::int64_t k = first;
  if (Accepted_.Known && above - first >= 2) k = Aim(Predicted(first), below, ceiling, 0, 0);
  int looks = 0, steps = 0;
  while (below + 1 < above) {
    if (!Limit_.Spend()) return {};
    const TLook look = Look(k);
    ++looks;
    const bool next = k == below + 1;
    switch (look.Verdict) {
      case TVerdict::Below:
        steps = next ? steps + 1 : 0;
        below = k;
        break;
      case TVerdict::Above:
        above = ceiling = k;
        break;
      case TVerdict::Accepted:
        if (next) {
          Accepted_ = {true, Voltage_, look.Ev};
          return {false, k};
        }
        ceiling = k;
        break;
      case TVerdict::Unknown:
        return {true, std::nullopt};
      case TVerdict::Rejected:
        if (next) {
          below = k;
        } else {
          ceiling = k;
        }
        break;
    }
    if (ceiling <= below) ceiling = above;
    k = ceiling == below + 1 ? ceiling : Aim(look, below, ceiling, looks, steps);
  }
  return {};
}

// The next candidate to look at, strictly between `below` and `ceiling`: by Newton's step from
// the last look to just below the band, the candidate at or below where the tangent reaches it.
// On the concave residual of this search the tangent lies above the curve, so the aim falls short
// of the band's edge rather than past it. Only an aim: every verdict is proved.
std::int64_t TMonotoneStep::Aim(const TLook& from, std::int64_t below, std::int64_t ceiling,
                                int looks, int steps) const {
  std::int64_t k;
  if (looks > kNewtonLooks) {
    k = below + (ceiling - below) / 2;  // halving, so that every search ends in few looks
  } else {
    const double target = -kTolerance - std::max(1e-3 * kTolerance, 2 * from.Ev.Bound);
    k = Candidates_.LastAtOrBelow(from.Current + NewtonStep(from.Ev, target));
    // Single steps that keep landing below the band: gallop, in case the tangent creeps.
    if (steps >= 2) k = std::max(k, below + (std::int64_t{1} << std::min(steps, 62)));
  }
  return std::clamp(k, below + 1, ceiling - 1);
}

// The step in I [A] from an evaluation to where the residual reaches `target`. Where the diode
// term dominates, the tangent of r gains only about 1/(a*Rs) per look; the tangent of
// log(Linear - target) - log(Diode), as concave as r and zero at the same current, goes straight
// there.
double TMonotoneStep::NewtonStep(const TDoubleEvaluation& ev, double target) const {
  const double linear = ev.Linear - target;
  if (ev.R < target && linear > 0 && ev.Diode > 4 * linear) {
    return std::log(ev.Diode / linear) / (Double_.LinearSlope() / linear + Double_.DiodeRate());
  }
  return (target - ev.R) / ev.Slope;
}

// The start candidate as it is expected to look at this voltage, from its evaluation when it was
// accepted at an earlier one: the diode term grows by the factor exp(a (V - V_then)), the shunt
// term by (V - V_then)/Rsh. It saves the look at the start; only an aim.
TLook TMonotoneStep::Predicted(std::int64_t first) const {
  const double rise = Voltage_ - Accepted_.Voltage;  // V
  TLook look;
  look.Index = first;
  look.Current = Candidates_.At(first);
  look.Ev = Accepted_.Ev;
  look.Ev.Diode *= std::exp(rise * Double_.InverseThermalVoltage());
  look.Ev.Linear -= rise * Double_.Conductance();
  look.Ev.R = look.Ev.Linear - look.Ev.Diode;
  look.Ev.Slope = Double_.LinearSlope() + look.Ev.Diode * Double_.DiodeRate();
  return look;
}

}  // namespace

// One sequence of candidates serves the whole sweep. c_{k+1} = fl(c_k + 1e-8) depends on c_k
// alone, so a search that starts on candidate m meets candidates m, m+1, ... of the sequence; the
// first search starts on candidate 0, every later one on a candidate an earlier one accepted.
TMonotoneSearch::TOutcome TMonotoneSearch::Search(double voltage, double start) {
  if (Limit_.Exhausted()) return {};
  if (!(Candidates_.Count() > 0 && std::bit_cast<std::uint64_t>(start) ==
                                       std::bit_cast<std::uint64_t>(Candidates_.At(Start_)))) {
    Candidates_.Reset(start, kCurrentLimit);
    Start_ = 0;
    Accepted_.Known = false;
  }
  const TFound found = TMonotoneStep(Equation_, Double_, Limit_, Candidates_, Accepted_, voltage)
                           .FirstAcceptedFrom(Start_);
  if (found.HandedOn) return {false, std::nullopt};
  if (!found.Index) return {};
  Start_ = *found.Index;
  return {true, Candidates_.At(*found.Index)};
}

}  // namespace ketrano
