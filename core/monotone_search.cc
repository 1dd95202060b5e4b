// The monotone search takes a sweep only where Jo >= 0 and TDoubleEquation::Covers holds for
// every voltage of the sweep and every current from the first start to the limit. Then:
//  * No candidate faults or meets the range error (Covers), so neither is looked for and no fault
//    or report can be missed.
//  * The exact residual rises with the current, and X stays below 2^20, so the one-end bounds of
//    cell_equation.h hold at every candidate, and so does TDoubleEquation::EarlierResidualBound.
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
  bool AllBelow = false;  // no candidate accepted: the last one was looked at and found Below
};

struct TLook {
  std::int64_t Index = 0;
  double Current = 0;
  TDoubleEvaluation Ev;
  TVerdict Verdict = TVerdict::Rejected;
  // Every candidate before this one is rejected, below the band (EarlierResidualBound).
  bool EarlierRejected = false;
};

// The search at one voltage step, over the sweep's one sequence of candidates.
class TMonotoneStep {
 public:
  TMonotoneStep(const TCellEquation& equation, const TDoubleEquation& quick, TWorkLimit& limit,
                const TCurrentCandidates& candidates, TMonotoneSearch::TAcceptedLook& accepted,
                double stepGrowth, double voltage)
      : Equation_(equation),
        Double_(quick),
        Limit_(limit),
        Candidates_(candidates),
        Accepted_(accepted),
        StepGrowth_(stepGrowth),
        Voltage_(voltage) {}

  TFound FirstAcceptedFrom(std::int64_t first);

 private:
  static constexpr int kNewtonLooks = 40;  // looks by aiming before halving
  static constexpr int kModelSteps = 8;    // Newton steps on the model per aim, at most
  // A, how far an aim may lie below the crossing it is after: a small share of a candidate, so
  // that the aim rarely lands on the candidate before the one it is after.
  static constexpr double kAimPrecision = 0.02 * kCurrentStep;

  TLook Look(std::int64_t k) const;
  // Both inline: they run at every look, and GCC, whose room for inlining grows with the size of
  // the file (inline-unit-growth), leaves them calls in a file this small otherwise.
  inline std::int64_t Aim(const TLook& from, std::int64_t below, std::int64_t ceiling, int looks,
                          int steps) const;
  inline double Crossing(const TLook& from) const;
  TLook Predicted(std::int64_t first) const;
  TFound Accept(const TLook& look) const;

  const TCellEquation& Equation_;
  const TDoubleEquation& Double_;
  TWorkLimit& Limit_;
  const TCurrentCandidates& Candidates_;
  TMonotoneSearch::TAcceptedLook& Accepted_;  // of the last search; this one's when it accepts
  double StepGrowth_;                         // exp(a * 0.01 V)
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
// Whatever q's own verdict, EarlierResidualBound below -tol proves every candidate before q
// rejected: a look at the first accepted candidate, or at the first one past the band where the
// residual jumps over it, decides the whole search alone.
TLook TMonotoneStep::Look(std::int64_t k) const {
  TLook look;
  look.Index = k;
  look.Current = Candidates_.At(k);
  look.Ev = Double_.Evaluate(Voltage_, look.Current);
  look.EarlierRejected =
      TDoubleEquation::EarlierResidualBound(look.Ev, look.Current) < -kTolerance;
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

TFound TMonotoneStep::Accept(const TLook& look) const {
  Accepted_ = {true, Voltage_, look.Ev};
  return {false, look.Index};
}

// The first accepted candidate from `first` on, if any. The search keeps `below` (every candidate
// up to it is rejected) and `above` (every one from it on is), and returns a candidate only when
// every one before it is known rejected and it is accepted: the plain search's answer. A look
// that decides its own candidate only (Accepted or Rejected, not every one before it) becomes
// the `ceiling` the next aims stay below, and is taken as it was decided once `below` reaches it.
// Where it looks is an aim (Aim, and Predicted for the first look) that cannot change the answer;
// halving after a few dozen looks bounds the looks per search.
TFound TMonotoneStep::FirstAcceptedFrom(std::int64_t first) {
  std::int64_t below = first - 1;            // every candidate up to here is rejected
  std::int64_t above = Candidates_.Count();  // every candidate from here on is rejected
  std::int64_t ceiling = above;              // aims stay below a look that was not certified
  TLook ceilingLook;                         // that look, when ceiling < above
  std::int64_t k = first;
  if (Accepted_.Known && above - first >= 2) k = Aim(Predicted(first), below, ceiling, 0, 0);
  int looks = 0, steps = 0;
  bool lastBelow = false;  // the last candidate was looked at and found Below
  while (below + 1 < above) {
    if (!Limit_.Spend()) return {};
    const TLook look = Look(k);
    ++looks;
    const bool next = k == below + 1 || look.EarlierRejected;
    switch (look.Verdict) {
      case TVerdict::Below:
        steps = k == below + 1 ? steps + 1 : 0;
        below = k;
        lastBelow = k + 1 == Candidates_.Count();
        break;
      case TVerdict::Above:
        if (look.EarlierRejected) below = k - 1;
        above = ceiling = k;
        break;
      case TVerdict::Accepted:
        if (next) return Accept(look);
        ceiling = k;
        ceilingLook = look;
        break;
      case TVerdict::Unknown:
        return {true, std::nullopt};
      case TVerdict::Rejected:
        if (next) {
          below = k;
        } else {
          ceiling = k;
          ceilingLook = look;
        }
        break;
    }
    if (ceiling <= below) ceiling = above;
    if (ceiling < above && ceiling == below + 1) {
      if (ceilingLook.Verdict == TVerdict::Accepted) return Accept(ceilingLook);
      below = ceiling;  // Rejected
      ceiling = above;
    }
    if (below + 1 >= above) break;
    k = Aim(look, below, ceiling, looks, steps);
  }
  return {false, std::nullopt, lastBelow};
}

// The next candidate to look at, strictly between `below` and `ceiling`: the first at or above
// where the residual, modelled from the last look, reaches the band's lower edge, which is the
// first accepted candidate when the model is right there. Only an aim: every verdict is proved.
std::int64_t TMonotoneStep::Aim(const TLook& from, std::int64_t below, std::int64_t ceiling,
                                int looks, int steps) const {
  std::int64_t k;
  if (looks > kNewtonLooks) {
    k = below + (ceiling - below) / 2;  // halving, so that every search ends in few looks
  } else {
    const double crossing = Crossing(from);
    k = std::isfinite(crossing) ? Candidates_.FirstAtOrAbove(crossing) : below + 1;
    // Single steps that keep landing below the band: gallop, in case the aim creeps.
    if (steps >= 2) k = std::max(k, below + (std::int64_t{1} << std::min(steps, 62)));
  }
  return std::clamp(k, below + 1, ceiling - 1);
}

// The current [A] where the residual reaches -tol, by Newton's method on the residual as the look
// `from` models it: r(I) = Linear(I) - Diode(I), Linear rising by LinearSlope per ampere and the
// diode term falling by the factor exp(-a Rs dI). r is concave, so every step lands at or below
// the crossing, and from below the steps climb to it. Where the diode term dominates, the tangent
// of r gains only about 1/(a*Rs) per step; the tangent of log(Linear + tol) - log(Diode), as
// concave as r and zero at the same current, goes nearly straight there. The steps stop once the
// next one's error, estimated from the curvature, falls below kAimPrecision: on the straight parts
// of the curve after one step, with no exponential, near the open-circuit voltage after two or
// three.
double TMonotoneStep::Crossing(const TLook& from) const {
  const double slopeOfLinear = Double_.LinearSlope(), rate = Double_.DiodeRate();
  double current = from.Current;
  double linear = from.Ev.Linear + kTolerance;  // Linear(I) + tol [A]
  double diode = from.Ev.Diode;                 // Diode(I) [A]
  // The error estimates are compared multiplied out: a division's latency is on the path of
  // every look.
  for (int i = 0; i < kModelSteps; ++i) {
    double step;
    bool close;
    if (linear > 0 && diode > 4 * linear) {
      // slope of the logarithmic form slopeOfLinear / linear + rate, and its curvature
      // -(slopeOfLinear / linear)^2, both multiplied by linear.
      const double scaledSlope = slopeOfLinear + rate * linear;
      step = std::log(diode / linear) * linear / scaledSlope;
      const double scaledStep = slopeOfLinear * step;
      close = !(scaledStep * scaledStep > kAimPrecision * scaledSlope * linear);
    } else {
      const double slope = slopeOfLinear + diode * rate;
      step = (diode - linear) / slope;
      // -d2r/dI2 = a^2 Rs^2 Diode, largest at the lower end of the step.
      const double steepest = step < 0 ? diode * std::exp(-rate * step) : diode;
      const double scaledStep = rate * step;
      close = !(steepest * scaledStep * scaledStep > kAimPrecision * slope);
    }
    current += step;
    if (close) break;
    linear += slopeOfLinear * step;
    diode *= std::exp(-rate * step);
  }
  return current;
}

// The start candidate as it is expected to look at this voltage, from its evaluation when it was
// accepted at an earlier one: the diode term grows by the factor exp(a (V - V_then)), the shunt
// term by (V - V_then)/Rsh. One voltage step's factor is the sweep's StepGrowth_ (the grid's
// steps differ from 0.01 V by roundings that move the aim by a few ulps). It saves the look at the
// start; only an aim.
TLook TMonotoneStep::Predicted(std::int64_t first) const {
  const double rise = Voltage_ - Accepted_.Voltage;  // V
  const double growth = std::fabs(rise - kVoltageStep) < 1e-12
                            ? StepGrowth_
                            : std::exp(rise * Double_.InverseThermalVoltage());
  TLook look;
  look.Index = first;
  look.Current = Candidates_.At(first);
  look.Ev = Accepted_.Ev;
  look.Ev.Diode *= growth;
  look.Ev.Linear -= rise * Double_.Conductance();
  look.Ev.R = look.Ev.Linear - look.Ev.Diode;
  look.Ev.Slope = Double_.LinearSlope() + look.Ev.Diode * Double_.DiodeRate();
  return look;
}

}  // namespace

// One sequence of candidates serves the whole sweep. c_{k+1} = fl(c_k + 1e-8) depends on c_k
// alone, so a search that starts on candidate m meets candidates m, m+1, ... of the sequence; the
// first search starts on candidate 0, every later one on a candidate an earlier one accepted.
//
// A search that ends with its last candidate Below ends every later search from the same start
// without a look: at a fixed current the residual falls as V rises, so what was below the band
// stays below it. In detail, for V' > V and every candidate i up to the last one q, the exact
// residual falls by f_i = (D_i(V') - D_i(V)) + (V' - V)/Rsh >= 0, and each term of the rounding
// bound B grows by at most 2^-47 (X + 3) f_i (the diode's exp(x) (X + 2) by exp(x') - exp(x) >=
// exp(x) (x' - x) times X' + 2, and by exp(x) a (V' - V) <= D_i(V') - D_i(V) through X' - X;
// the others by f_i or less), far below f_i while X <= 2^20. So
//   r^_i(V') <= r_i(V') + B_i(V') <= r_i(V) + B_i(V) <= r_q(V) + 2 B_q(V),
// the last by the one-end bound at V, and a Below verdict at q put that below -tol.
TMonotoneSearch::TOutcome TMonotoneSearch::Search(double voltage, double start) {
  using TKind = TOutcome::TKind;
  if (Limit_.Exhausted()) return {};
  if (!(Candidates_.Count() > 0 && std::bit_cast<std::uint64_t>(start) ==
                                       std::bit_cast<std::uint64_t>(Candidates_.At(Start_)))) {
    Candidates_.Reset(start, kCurrentLimit);
    Start_ = 0;
    Accepted_.Known = false;
    AllBelow_ = false;
  }
  if (AllBelow_) return {};
  const TFound found =
      TMonotoneStep(Equation_, Double_, Limit_, Candidates_, Accepted_, StepGrowth_, voltage)
          .FirstAcceptedFrom(Start_);
  if (found.HandedOn) return {TKind::Undecided};
  if (!found.Index) {
    AllBelow_ = found.AllBelow;
    return {};
  }
  Start_ = *found.Index;
  return {TKind::Accepted, Candidates_.At(*found.Index)};
}

}  // namespace ketrano
