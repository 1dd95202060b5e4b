// The fast current search. Observably identical to the plain stepping search (plain_sweep.cc):
// the same candidates (c_k = start + k additions of 1e-8), each accepted or rejected by the same
// computed residual, the same faults raised after the same points, and the range error reported
// in the same runs. It evaluates a few candidates per voltage instead of one per 1e-8 A.
//
// Two searches share the work. The monotone search takes every sweep where the residual rises
// with the current and no candidate can fault, which every realistic cell is; the general search
// takes the rest. What both rest on:
//  * Error bound. For any candidate the computed residual r^ lies within B(c) of the residual r
//    computed exactly from the same doubles (TCellEquation::ErrorTerms states B and why it holds).
//  * Every term of B is monotone or V-shaped in I over a search, so its largest value over
//    candidates i..j is taken at i or at j, and B[i, j] = sum over terms of max(term_i, term_j)
//    bounds the error at every candidate from i to j.
//  * With Jo*S >= 0 (or Rs = 0) the exact residual rises with I (dr/dI >= 1). So if
//    r^_j < -tol - 2 B[i, j] every candidate from i to j is rejected (r^_k <= r_k + B < r_j + B
//    <= r^_j + 2B < -tol), and if r^_j > tol + 2 B[j, end] every candidate from j on is. With
//    Jo*S < 0 and Rs > 0 the exact residual is convex: it falls up to the current where
//    dr/dI = 0 and rises after it, and the same holds on each of the two pieces, mirrored on the
//    falling one.
//  * Bounds that carry one end only, for jumps over stretches where the diode term falls by many
//    orders. With Jo*S >= 0 write r = I - D - Sh + Jph*S, with the diode part D = Jo*S (exp(x) - 1)
//    and the shunt part Sh = (V - Rs*I)/Rsh, both falling as I grows. Between candidates i < q the
//    rise r_q - r_i is at least each of c_q - c_i, D_i - D_q and Sh_i - Sh_q, and every term of
//    B(c_i) exceeds its value at q by at most 2^-47 times one of them, except the diode's
//    2^-47 Jo*S exp(x) (X + 2), whose excess is at most 2^-47 (X_i + 3) (D_i - D_q): it is
//    Jo*S (exp(x_i) - exp(x_q)) (X_i + 2) + Jo*S exp(x_q) (X_i - X_q), and Jo*S exp(x_q) (X_i -
//    X_q) <= Jo*S exp(x_q) (x_i - x_q) <= D_i - D_q. While X < 2^40 the excesses together stay
//    below 2^-6 of the rise, so, with room for B being made of computed, not exact, magnitudes,
//        r^_i <= r_i + B(c_i) <= r_q + 2 B(c_q)      for every i < q.
//    Upward, for i > q every term grows by at most the rise r_i - r_q (|r| by the rise itself, the
//    current, shunt and g terms by the rise of those parts, Jo*S |e| by the fall of D), and the
//    diode's exp(x) (X + 2) does not grow at all (exp(x) falls by the factor exp(-a Rs dI) while
//    X + 2 >= 2 grows by at most a Rs dI), so
//        r^_i >= r_i - B(c_i) >= r_q - 2 B(c_q)      for every i > q.
//
// The monotone search (Jo >= 0, and TDoubleEquation::Covers for every voltage of the sweep and
// every current from the first start to the limit):
//  * No candidate faults or meets the range error (Covers), so neither is looked for and no fault
//    or report can be missed. X stays below 2^20.
//  * A candidate q is looked at through the residual r_d evaluated in double, whose bound W covers
//    |r_d - r| + 3 B and 4 B (TDoubleEquation). By the bounds above:
//      r_d < -tol - W: every candidate up to q is rejected (r^_i <= r_q + 2B <= r_d + W);
//      r_d > tol + W: every candidate from q on is rejected (r^_i >= r_q - 2B >= r_d - W);
//      |r_d| <= tol - W: q is accepted (|r^_q| <= |r_d| + |r_d - r| + B).
//    Otherwise r_d lies within W of an edge of the band, and the extended evaluation decides q as
//    the plain search does; r^_q beyond the band by more than W >= 4 B still proves the same for
//    the candidates before or after q (r^_i <= r^_q + 3B, r^_i >= r^_q - 3B).
//  * The search keeps `below` (every candidate up to it is rejected) and `above` (every one from it
//    on is), and returns a candidate only when it is the one right after `below` and accepted:
//    the plain search's answer. Where it looks is an aim (Newton's step to just below the band,
//    the first one from the evaluation that accepted the start at an earlier voltage) that cannot
//    change the answer; halving after a few dozen looks bounds the looks per search.
//  * One sequence of candidates serves the whole sweep. c_{k+1} = fl(c_k + 1e-8) depends on c_k
//    alone, so a search that starts on candidate m meets candidates m, m+1, ... of the sequence;
//    the first search starts on candidate 0, every later one on a candidate an earlier one
//    accepted.
//
// The general search:
//  * Jumps certified by r^_q < -tol - 2 B[p, q], or, with Jo*S >= 0 and X below 2^40 at the
//    stretch's start, by r^_q < -tol - 4 B(c_q) (r^_i <= r_q + 2B <= r^_q + 3B).
//  * Faults and the range error come from x, V - Rs*I, the shunt term, g and r, each monotone in
//    I over a search, so the candidates that fault form a prefix or a suffix of the search, and
//    those with the range error a prefix. The first candidate is evaluated for real; a suffix
//    that faults is located by bisection, and its fault raised only when no candidate before it is
//    accepted. (With Jo*S < 0 the residual is not monotone and its overflow may fill a middle
//    stretch; a probe that meets one ends the search's range at its first candidate.)
//  * Where B is too wide to certify anything (extreme parameters: a diode term of 1e250 A whose
//    exponent is 1e-15), proofs rest on computed values instead, each a chain of monotone
//    roundings. Over a stretch whose two ends evaluate cleanly:
//      - x is monotone in I, so where it takes the same value at both ends, or lies below 2^-54 in
//        magnitude at both (where exp gives exactly 1, and e exactly 0), e is the same double at
//        every candidate between. Then r^ = fl(I - fl(Jo*S*e + g)) never falls as I grows (g
//        falls), whatever the sign of Jo*S, and the first accepted candidate, the first at or
//        above -tol if that is not above tol, is found by halving.
//      - TCellEquation::ResidualRange bounds r^ at every candidate between from the two ends;
//        bounds outside the band reject the whole stretch, and finite ones rule out a fault.
//    A piece whose jumps fail takes a burst of 16 single steps; when jumps fail again, the rest
//    of it is halved into stretches, each rejected whole, searched by halving where e is the same
//    throughout, or halved again down to 64 candidates, taken one at a time. A whole search is
//    first tried for both shortcuts from its first and last candidates.
//
// A sweep spends at most TWorkLimit::kBudget evaluations; only pathological parameters come near
// it, and past it the searches end without a point.
#include "sweep.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>
#include <optional>

#include "cell_equation.h"
#include "current_candidates.h"
#include "sweep_loop.h"

namespace ketrano {
namespace {

// The evaluations one sweep may spend (a real cell needs a few hundred; only pathological
// parameters come near the limit, where the error bound cannot tell candidates apart and the
// search goes one candidate at a time). Once they are spent the listener hears of it, once, and
// every search ends without a point, so that no input can hang the program.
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

  // About 0.15 s of evaluations where they go one candidate at a time. It exceeds the plain
  // search's work in every comparison the tests (4 million) and the fuzzer (3 million) make, so
  // that none of them meets it.
  static constexpr std::int64_t kBudget = 4'500'000;

 private:
  TSweepListener& Listener_;
  std::int64_t Spent_ = 0;
  bool Reported_ = false;
};

// The search for every sweep the monotone search below does not cover: faults, range errors,
// Jo*S < 0, and parameters where the error bound is wide.
class TGeneralSearch {
 public:
  TGeneralSearch(const TCellParameters& parameters, TSweepListener& listener, TWorkLimit& limit)
      : Equation_(parameters),
        ReportRangeError_(listener),
        Limit_(limit),
        InverseThermalVoltage_(Equation_.InverseThermalVoltage()) {}

  // One voltage step's search from `start`; the accepted current, if any. Raises the fault the
  // plain search would raise.
  std::optional<double> Search(double voltage, double start) {
    if (Limit_.Exhausted()) return std::nullopt;
    Voltage_ = voltage;
    Candidates_.Reset(start, kCurrentLimit);
    const std::int64_t count = Candidates_.Count();
    if (count == 0) return std::nullopt;

    // The first candidate exactly as the plain search meets it.
    const TEvaluation first = Equation_.Evaluate(voltage, start);
    if (first.RangeError) ReportRangeError_();
    if (first.Faulted) RaiseFault(first.Fault);
    if (Accepted(first)) return start;
    if (count == 1) return std::nullopt;

    // Candidates [0, end) evaluate without a fault; from `end` on (if end < count) all fault.
    TPiece rising{count, +1, Probe(count - 1), true};
    if (rising.Last.Ev.Faulted) {
      rising.End = FirstFaulting(0, count - 1);
      rising.HasLast = false;
    }
    FaultEnd_ = rising.End;

    // Candidates with the range error form a prefix; their residual is -inf (Jo*S > 0) or
    // +inf (Jo*S < 0) and rejected. Jo*S = 0 with the range error faulted at the first one.
    std::int64_t begin = 1;
    if (first.RangeError) begin = FirstWithoutRangeError(rising.End);

    if (!first.RangeError && rising.HasLast && AllRejected({0, first, {}}, rising.Last)) {
      return std::nullopt;
    }

    std::optional<std::int64_t> accepted;
    if (begin < rising.End && rising.HasLast && SameE(first, rising.Last.Ev)) {
      accepted = FirstAcceptedRising(begin, rising.End);
    } else if (begin < rising.End) {
      std::int64_t split = begin;  // candidates [begin, split) lie where the residual falls
      if (Equation_.JoS() < 0 && Equation_.Rs() > 0) {
        split = std::clamp(FallingEnd(), begin, rising.End);
      }
      if (split > begin) {
        TPiece falling{split, -1, {}, false};
        accepted = FirstAccepted(falling, begin);
      }
      // The falling piece may have met a fault that ends the search before `split`.
      if (!accepted && split < FaultEnd_) {
        if (FaultEnd_ < rising.End) {
          rising.End = FaultEnd_;
          rising.HasLast = false;
        }
        accepted = FirstAccepted(rising, split);
      }
    }
    if (accepted) return Candidates_.At(*accepted);
    // Past the work limit nothing is known about the candidates before the fault.
    if (Limit_.Exhausted()) return std::nullopt;
    if (FaultEnd_ < count) {
      const TEvaluation faulting = Equation_.Evaluate(voltage, Candidates_.At(FaultEnd_));
      RaiseFault(faulting.Fault);
    }
    return std::nullopt;
  }

 private:
  // One evaluated candidate with the magnitudes its error bound is made of.
  struct TProbe {
    std::int64_t Index = 0;
    TEvaluation Ev;
    TCellEquation::TErrorTerms Bound{};
  };

  // Candidates [.., End) of one search where Sign * r rises with the candidate (the exact
  // residual, see the top of this file).
  struct TPiece {
    std::int64_t End;
    int Sign;
    TProbe Last;   // the clean probe of candidate End - 1, when HasLast
    bool HasLast;
  };

  // How far the jumps of one piece may reach.
  struct TJumps {
    std::int64_t Reach = std::numeric_limits<std::int64_t>::max();  // longest jump to try
    int Count = 0;
    bool Stepped = false;  // a burst of single steps was taken since the last certified jump
  };

  static constexpr std::int64_t kBurst = 16;  // single steps before halving the rest
  static constexpr std::int64_t kLeaf = 64;   // stretches stepped through rather than halved

  static bool Accepted(const TEvaluation& ev) { return !(std::fabs(ev.R) > kTolerance); }

  // Whether the computed residual stays outside the band at every candidate of the search, by its
  // bounds over all of them (TCellEquation::ResidualRange), from the first and the last
  // candidate, both clean and in range. No candidate between them faults then: x, the shunt term
  // and g lie between finite values, and so does r, below the double range.
  bool AllRejected(const TProbe& first, const TProbe& last) const {
    const TCellEquation::TResidualRange range = Equation_.ResidualRange(
        Candidates_.At(first.Index), first.Ev, Candidates_.At(last.Index), last.Ev);
    const bool finite = std::isfinite(range.Low) && std::isfinite(range.High);
    return finite && (range.High < -kTolerance || range.Low > kTolerance);
  }

  // Whether e is the same double at every candidate between two clean evaluations: x, monotone
  // in I, takes the same value at both, or lies below 2^-54 in magnitude at both, where exp
  // gives exactly 1 and e exactly 0.
  static bool SameE(const TEvaluation& a, const TEvaluation& b) {
    if (a.Faulted || b.Faulted) return false;
    return a.X == b.X || (std::fabs(a.X) < 0x1p-54 && std::fabs(b.X) < 0x1p-54);
  }

  // The first accepted candidate in [begin, end) where the computed residual itself never falls
  // (e the same at every candidate, see the top of this file) and no candidate faults: the first
  // at or above -tol, if it is not above tol, found by halving.
  std::optional<std::int64_t> FirstAcceptedRising(std::int64_t begin, std::int64_t end) {
    // r^ < -tol at every candidate up to `below`, r^ >= -tol from `atOrAbove` on.
    std::int64_t below = begin - 1, atOrAbove = end;
    double residual = 0;                              // at atOrAbove, once it is not end
    while (atOrAbove - below > 1) {
      if (!Limit_.Spend()) return std::nullopt;
      const std::int64_t middle = below + (atOrAbove - below) / 2;
      const double r = Equation_.Evaluate(Voltage_, Candidates_.At(middle)).R;
      if (r < -kTolerance) {
        below = middle;
      } else {
        atOrAbove = middle;
        residual = r;
      }
    }
    if (atOrAbove == end || residual > kTolerance) return std::nullopt;
    return atOrAbove;
  }

  TProbe Probe(std::int64_t k) {
    Limit_.Spend();
    TProbe p;
    p.Index = k;
    const double c = Candidates_.At(k);
    p.Ev = Equation_.Evaluate(Voltage_, c);
    if (p.Ev.Faulted || p.Ev.RangeError) return p;
    p.Bound = Equation_.ErrorTerms(Voltage_, c, p.Ev);
    return p;
  }

  // The probe of candidate k of the piece, where every candidate up to `clean` evaluates without
  // a fault. A fault inside the piece marks a run of faulting candidates (possible only where the
  // residual itself overflows with Jo*S < 0): the piece then ends at its first candidate, whose
  // fault the plain search raises unless it accepts before.
  TProbe ProbeIn(TPiece& piece, std::int64_t k, std::int64_t clean) {
    TProbe q = Probe(k);
    if (q.Ev.Faulted) {
      piece.End = FirstFaulting(clean, k);
      FaultEnd_ = std::min(FaultEnd_, piece.End);
      piece.HasLast = false;
    }
    return q;
  }

  // How far below -tol the residual at q must lie for every candidate from p to q to be
  // rejected, on a stretch where sign * r rises (see the top of this file).
  long double RejectionMargin(const TProbe& p, const TProbe& q, int sign) const {
    constexpr long double kLocalLimit = 0x1p40L;
    if (sign > 0 && Equation_.JoS() >= 0 && p.Bound.X < kLocalLimit) {
      long double sum = 0;
      for (long double term : q.Bound.Terms) sum += term;
      return 4 * sum;
    }
    return 2 * Bound(p, q);
  }

  // Bound on the residual's rounding error at every candidate from a.Index to b.Index.
  static long double Bound(const TProbe& a, const TProbe& b) {
    long double sum = 0;
    for (std::size_t t = 0; t < a.Bound.Terms.size(); ++t) {
      sum += std::max(a.Bound.Terms[t], b.Bound.Terms[t]);
    }
    return sum;
  }

  // The first faulting candidate after `clean`, given that `faulting` faults and the faulting
  // candidates between them are contiguous up to `faulting`.
  std::int64_t FirstFaulting(std::int64_t clean, std::int64_t faulting) const {
    std::int64_t lo = clean, hi = faulting;
    while (hi - lo > 1) {
      const std::int64_t mid = lo + (hi - lo) / 2;
      (Equation_.Evaluate(Voltage_, Candidates_.At(mid)).Faulted ? hi : lo) = mid;
    }
    return hi;
  }

  // The first candidate without the range error, given that candidate 0 has it; `end` when all
  // before it have.
  std::int64_t FirstWithoutRangeError(std::int64_t end) const {
    std::int64_t lo = 0, hi = end;  // lo has it; hi is end or lacks it
    while (hi - lo > 1) {
      const std::int64_t mid = lo + (hi - lo) / 2;
      (Equation_.Evaluate(Voltage_, Candidates_.At(mid)).RangeError ? lo : hi) = mid;
    }
    return hi;
  }

  // With Jo*S < 0 and Rs > 0: the first candidate at or past the current where dr/dI = 0,
  // i.e. where |JoS| * exp(x) * Rs * q/(nkT) = 1 + Rs/Rsh.
  std::int64_t FallingEnd() const {
    const long double a = InverseThermalVoltage_;
    const long double rs = Equation_.Rs();
    const long double xTurn =
        std::log((1 + rs / Equation_.Rsh()) / (std::fabs(Equation_.JoS()) * a * rs));
    const long double turn = (Voltage_ - xTurn / a) / rs;  // A
    if (!(turn > -HUGE_VALL)) return 0;
    if (!(turn < HUGE_VALL)) return Candidates_.Count();
    return Candidates_.FirstAtOrAbove(static_cast<double>(
        std::clamp(turn, static_cast<long double>(-DBL_MAX), static_cast<long double>(DBL_MAX))));
  }

  // d(sign * r)/dI at a probe, from the exact derivative; used only to aim the next probe.
  long double Slope(const TProbe& p, int sign) const {
    const long double rs = Equation_.Rs();
    const long double expX = static_cast<long double>(p.Ev.E) + 1.0L;
    return sign * (1 + Equation_.JoS() * expX * InverseThermalVoltage_ * rs + rs / Equation_.Rsh());
  }

  // The first accepted candidate of the piece from `begin` on; none when there is none.
  std::optional<std::int64_t> FirstAccepted(TPiece& piece, std::int64_t begin) {
    if (begin >= piece.End) return std::nullopt;
    TProbe p = ProbeIn(piece, begin, begin - 1);
    if (p.Ev.Faulted) return std::nullopt;
    TJumps jumps;
    while (!Limit_.Exhausted()) {
      if (Accepted(p.Ev)) return p.Index;
      const bool above = piece.Sign * static_cast<long double>(p.Ev.R) > kTolerance;
      if (above) {
        if (RestRejected(piece, p)) return std::nullopt;
      } else if (jumps.Reach > 1) {
        if (!JumpFrom(piece, p, jumps)) return std::nullopt;
        continue;
      }
      // Above the band where the bound cannot reject the rest, or below it where the last jump
      // could not be certified: a few single steps, and where that does not end it, the rest by
      // halving.
      if (jumps.Stepped) return FirstAcceptedAfter(piece, p);
      jumps.Stepped = true;
      jumps.Reach = kBurst;
      if (!StepBurst(piece, p, p.Index + kBurst, !above)) return std::nullopt;
    }
    return std::nullopt;
  }

  // The first accepted candidate of the piece after p, by halving it into stretches, each either
  // proved rejected as a whole (AllRejected), or searched by halving where the computed residual
  // itself never falls (SameE), or halved again. For where the error bound is too wide to certify
  // jumps: these proofs rest on computed values, not on the bound.
  std::optional<std::int64_t> FirstAcceptedAfter(TPiece& piece, const TProbe& p) {
    if (p.Index + 1 >= piece.End) return std::nullopt;
    const TProbe low = ProbeIn(piece, p.Index + 1, p.Index);
    if (low.Ev.Faulted) return std::nullopt;
    while (!piece.HasLast) {  // the probe ends the piece at its first faulting candidate
      if (low.Index + 1 >= piece.End) {
        return Accepted(low.Ev) ? std::optional(low.Index) : std::nullopt;
      }
      const TProbe last = ProbeIn(piece, piece.End - 1, low.Index);
      if (!last.Ev.Faulted) {
        piece.Last = last;
        piece.HasLast = true;
      }
    }
    return FirstAcceptedBetween(piece, low, piece.Last);
  }

  // The first accepted candidate of the piece from low to high, both clean probes. A probe between
  // them that faults ends the piece at the first faulting candidate (ProbeIn), which may cut the
  // stretch short.
  std::optional<std::int64_t> FirstAcceptedBetween(TPiece& piece, const TProbe& low,
                                                   TProbe high) {
    if (low.Index >= piece.End) return std::nullopt;
    if (Accepted(low.Ev)) return low.Index;
    if (high.Index >= piece.End) {
      if (piece.End <= low.Index + 1 || Limit_.Exhausted()) return std::nullopt;
      high = ProbeIn(piece, piece.End - 1, low.Index);
      if (high.Ev.Faulted) return std::nullopt;
    }
    if (high.Index <= low.Index + 1) {
      return high.Index > low.Index && Accepted(high.Ev) ? std::optional(high.Index) : std::nullopt;
    }
    if (high.Index - low.Index <= kLeaf) {
      // Short: one candidate at a time costs less than proving and halving.
      TProbe last = low;
      if (!StepBurst(piece, last, high.Index, false) || !Accepted(last.Ev)) return std::nullopt;
      return last.Index;
    }
    if (AllRejected(low, high)) return std::nullopt;
    if (SameE(low.Ev, high.Ev)) return FirstAcceptedRising(low.Index + 1, high.Index + 1);
    if (Limit_.Exhausted()) return std::nullopt;
    const TProbe middle = ProbeIn(piece, low.Index + (high.Index - low.Index) / 2, low.Index);
    if (middle.Ev.Faulted) return FirstAcceptedBetween(piece, low, high);
    if (const auto accepted = FirstAcceptedBetween(piece, low, middle)) return accepted;
    return FirstAcceptedBetween(piece, middle, high);
  }

  // The candidates after p up to `last`, one at a time, each by its evaluation alone as the plain
  // search takes it, up to the first accepted one, the first above the band when `stopAbove`, or
  // `last`, where p lands with its bound. False when the piece has no candidate after p, or at a
  // fault or the work limit.
  bool StepBurst(TPiece& piece, TProbe& p, std::int64_t last, bool stopAbove) {
    last = std::min(piece.End - 1, last);
    if (last <= p.Index) return false;
    std::int64_t k = p.Index + 1;
    // c_k by the plain search's own addition, which the candidate sequence is.
    for (double current = Candidates_.At(k); k < last; ++k, current += kCurrentStep) {
      if (!Limit_.Spend()) return false;
      const TEvaluation ev = Equation_.Evaluate(Voltage_, current);
      if (ev.Faulted) {  // the first faulting candidate: the one before was clean
        piece.End = k;
        FaultEnd_ = std::min(FaultEnd_, k);
        piece.HasLast = false;
        return false;
      }
      if (Accepted(ev) || (stopAbove && piece.Sign * static_cast<long double>(ev.R) > kTolerance)) {
        break;
      }
    }
    p = ProbeIn(piece, k, k - 1);
    return !p.Ev.Faulted;
  }

  // Above the band at p: whether the bound proves every candidate after p rejected.
  bool RestRejected(TPiece& piece, const TProbe& p) {
    if (!piece.HasLast) {
      const TProbe q = ProbeIn(piece, piece.End - 1, p.Index);
      if (!q.Ev.Faulted) {
        piece.Last = q;
        piece.HasLast = true;
      }
    }
    return piece.HasLast &&
           piece.Sign * static_cast<long double>(p.Ev.R) - 2 * Bound(p, piece.Last) > kTolerance;
  }


  // Below the band at p: moves p to a candidate q after it such that every candidate from p to q
  // is proved rejected, or to the next candidate, taken as it is. False when the piece has no
  // candidate after p.
  bool JumpFrom(TPiece& piece, TProbe& p, TJumps& jumps) {
    std::int64_t step = FirstJump(piece, p, jumps);
    if (step < 1) return false;
    while (!Limit_.Exhausted()) {
      const TProbe q = ProbeIn(piece, p.Index + step, p.Index);
      if (q.Ev.Faulted) {
        step = std::min(step / 2, piece.End - 1 - p.Index);
        if (step < 1) return false;  // p was the last candidate before the fault
        continue;
      }
      const long double residual = piece.Sign * static_cast<long double>(q.Ev.R);
      if (residual < -kTolerance - RejectionMargin(p, q, piece.Sign)) {
        jumps.Reach = std::min<std::int64_t>(step, std::int64_t{1} << 60) * 4;
        if (step >= kLeaf) jumps.Stepped = false;  // short jumps still count as stepping
        p = q;
        return true;
      }
      if (step == 1) {
        // q is the next candidate: take it as it is. Until a jump is certified again, go one
        // candidate at a time, at the plain search's cost and no more.
        jumps.Reach = 1;
        p = q;
        return true;
      }
      step /= 2;
    }
    return false;
  }

  // The first jump to try from p: where the residual reaches -2 tol, no further than the last
  // jump allows. The tangent aims well where the residual is nearly straight; where the diode's
  // exponential dominates it gains only about one unit of x per jump, so after a few jumps the aim
  // comes from solving the equation itself. 0 when the piece ends at p.
  std::int64_t FirstJump(const TPiece& piece, const TProbe& p, TJumps& jumps) const {
    const std::int64_t room = piece.End - 1 - p.Index;
    if (room <= 0) return 0;
    long double aim;
    std::int64_t most = std::min(room, jumps.Reach);
    if (++jumps.Count == kTangentJumps) {
      most = room;  // the solved aim is not held back by the tangent's short jumps
      aim = static_cast<long double>(SolvedAim(p, piece.End, piece.Sign) - p.Index);
    } else {
      const long double gap = -kTolerance - piece.Sign * static_cast<long double>(p.Ev.R);
      const long double slope = std::max(Slope(p, piece.Sign), 1e-300L);
      aim = (gap - kTolerance) / (slope * kCurrentStep);
    }
    if (aim >= static_cast<long double>(most)) return most;
    return std::max<std::int64_t>(1, static_cast<std::int64_t>(aim));
  }

  static constexpr int kTangentJumps = 5;  // the jump that aims by solving instead

  // The last candidate before the current where sign * r, computed in long double straight from
  // the model (no candidate arithmetic, no fault rules), reaches -2 tol; end - 1 when it does not
  // within the range, p.Index when it already has. Only an aim: every jump is still certified.
  std::int64_t SolvedAim(const TProbe& p, std::int64_t end, int sign) const {
    const long double a = InverseThermalVoltage_;
    const long double rs = Equation_.Rs(), rsh = Equation_.Rsh();
    const long double joS = Equation_.JoS(), jphS = Equation_.JphS();
    const long double voltage = Voltage_;
    const auto f = [&](long double current) {
      const long double drop = voltage - rs * current;
      const long double r = current - joS * (std::exp(a * drop) - 1) - drop / rsh + jphS;
      return sign * r + 2 * kTolerance;
    };
    long double lo = Candidates_.At(p.Index);
    long double hi = Candidates_.At(end - 1);
    if (!(f(lo) < 0)) return p.Index;
    if (f(hi) < 0) return end - 1;
    // Halving: f rises on [lo, hi]. Newton would creep here as the tangent does.
    for (int iteration = 0; iteration < 128 && hi - lo > 0.5L * kCurrentStep; ++iteration) {
      const long double middle = lo + (hi - lo) / 2;
      (f(middle) < 0 ? lo : hi) = middle;
    }
    return std::max(p.Index, Candidates_.FirstAtOrAbove(static_cast<double>(lo)) - 1);
  }

  TCellEquation Equation_;
  TRangeErrorReport ReportRangeError_;
  TWorkLimit& Limit_;
  long double InverseThermalVoltage_;
  TCurrentCandidates Candidates_;
  double Voltage_ = 0;
  std::int64_t FaultEnd_ = 0;  // the first candidate known to fault in this search, or the count
};

// The search for sweeps where the residual rises with the current and no candidate can fault
// (see the top of this file). Candidates are indices into one sequence for the whole sweep: every
// search starts on an accepted candidate of an earlier search, or on the sweep's first.
class TMonotoneSearch {
 public:
  TMonotoneSearch(const TCellParameters& parameters, TWorkLimit& limit)
      : Equation_(parameters), Double_(parameters), Limit_(limit) {}

  // Whether every search of voltages in [voltageLow, voltageHigh] from `start` or above may use
  // this search.
  bool Covers(double voltageLow, double voltageHigh, double start) const {
    return Double_.Covers(voltageLow, voltageHigh, start, kCurrentLimit);
  }

  // A search's outcome, or none where the double evaluation's bound is too wide near the band to
  // tell candidates apart (only with extreme parameters): the general search takes it then.
  struct TOutcome {
    bool Decided = true;
    std::optional<double> Accepted;
  };

  TOutcome Search(double voltage, double start) {
    if (Limit_.Exhausted()) return {};
    if (!(Candidates_.Count() > 0 && std::bit_cast<std::uint64_t>(start) ==
                                         std::bit_cast<std::uint64_t>(Candidates_.At(Start_)))) {
      Candidates_.Reset(start, kCurrentLimit);
      Start_ = 0;
      Accepted_.Known = false;
    }
    Voltage_ = voltage;
    const TFound found = FirstAccepted(Start_);
    if (found.HandedOn) return {false, std::nullopt};
    if (!found.Index) return {};
    Start_ = *found.Index;
    return {true, Candidates_.At(*found.Index)};
  }

 private:
  // What one evaluation proves about the candidates (see the top of this file).
  enum class TVerdict {
    Below,      // this candidate and every one before it is rejected
    Above,      // this candidate and every one after it is rejected
    Accepted,   // this candidate alone is accepted
    Rejected,   // this candidate alone is rejected; its residual lies near the band
    Unknown,    // near the band, where the bound is too wide to tell more candidates apart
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

  TLook Look(std::int64_t k) const {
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

  // The first accepted candidate from `first` on, if any.
  TFound FirstAccepted(std::int64_t first) {
    std::int64_t below = first - 1;             // every candidate up to here is rejected
    std::int64_t above = Candidates_.Count();   // every candidate from here on is rejected
    std::int64_t ceiling = above;               // aims stay below a look that was not certified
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
  // On the concave residual of this search the tangent lies above the curve, so the aim falls
  // short of the band's edge rather than past it. Only an aim: every verdict is proved.
  std::int64_t Aim(const TLook& from, std::int64_t below, std::int64_t ceiling, int looks,
                   int steps) const {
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
  // log(Linear - target) - log(Diode), as concave as r and zero at the same current, goes
  // straight there.
  double NewtonStep(const TDoubleEvaluation& ev, double target) const {
    const double linear = ev.Linear - target;
    if (ev.R < target && linear > 0 && ev.Diode > 4 * linear) {
      return std::log(ev.Diode / linear) / (Double_.LinearSlope() / linear + Double_.DiodeRate());
    }
    return (target - ev.R) / ev.Slope;
  }

  // The start candidate as it is expected to look at this voltage, from its evaluation when it
  // was accepted at an earlier one: the diode term grows by the factor exp(a (V - V_then)), the
  // shunt term by (V - V_then)/Rsh. It saves the look at the start; only an aim.
  TLook Predicted(std::int64_t first) const {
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

  static constexpr int kNewtonLooks = 40;

  // The evaluation of the candidate the last search accepted, the start of the next.
  struct TAcceptedLook {
    bool Known = false;
    double Voltage = 0;  // V
    TDoubleEvaluation Ev;
  };

  TCellEquation Equation_;
  TDoubleEquation Double_;
  TWorkLimit& Limit_;
  TCurrentCandidates Candidates_;
  std::int64_t Start_ = 0;  // index of the candidate the next search is expected to start on
  TAcceptedLook Accepted_;
  double Voltage_ = 0;
};

// The search one sweep (or one single search) uses: the monotone one where it covers every
// search of voltages in [voltageLow, voltageHigh], the general one elsewhere. Chosen at the first
// search, whose start is the lowest of all.
class TSweepSearch {
 public:
  TSweepSearch(const TCellParameters& parameters, TSweepListener& listener, double voltageLow,
               double voltageHigh)
      : Limit_(listener),
        Monotone_(parameters, Limit_),
        General_(parameters, listener, Limit_),
        VoltageLow_(voltageLow),
        VoltageHigh_(voltageHigh) {}

  std::optional<double> Search(double voltage, double start) {
    if (!Chosen_) {
      Chosen_ = true;
      UseMonotone_ = Monotone_.Covers(VoltageLow_, VoltageHigh_, start);
    }
    if (UseMonotone_) {
      const TMonotoneSearch::TOutcome outcome = Monotone_.Search(voltage, start);
      if (outcome.Decided) return outcome.Accepted;
    }
    return General_.Search(voltage, start);
  }

 private:
  TWorkLimit Limit_;
  TMonotoneSearch Monotone_;
  TGeneralSearch General_;
  double VoltageLow_, VoltageHigh_;
  bool Chosen_ = false;
  bool UseMonotone_ = false;
};

}  // namespace

std::optional<double> SearchCurrent(const TCellParameters& parameters, double voltage,
                                    double start, TSweepListener& listener) {
  TSweepSearch search(parameters, listener, voltage, voltage);
  return search.Search(voltage, start);
}

void RunSweep(const TCellParameters& parameters, TSweepListener& listener) {
  // Every voltage of the sweep lies in [first voltage, voltage limit).
  TSweepSearch search(parameters, listener, kFirstVoltage, kVoltageLimit);
  WalkVoltages(parameters, listener,
               [&](double voltage, double start) { return search.Search(voltage, start); });
}

}  // namespace ketrano
