// The fast current search. Observably identical to the plain stepping search (plain_sweep.cc):
// the same candidates (c_k = start + k additions of 1e-8), each accepted or rejected by the same
// computed residual, the same faults raised after the same points, and the range error reported
// in the same runs. It evaluates a few dozen candidates per voltage instead of one per 1e-8 A.
//
// Why skipping is safe:
//  * Error bound. For any candidate the computed residual lies within B(c) of the residual computed
//    exactly from the same doubles (TCellEquation::ErrorTerms states B and why it holds).
//  * Every term of B is monotone or V-shaped in I over a search, so its largest value over
//    candidates i..j is taken at i or at j, and B[i, j] = sum over terms of max(term_i, term_j)
//    bounds the error at every candidate from i to j.
//  * With Jo*S >= 0 (or Rs = 0) the exact residual rises with I (dr/dI >= 1). So if
//    r^_j < -tol - 2 B[i, j] every candidate from i to j is rejected (r^_k <= r_k + B < r_j + B
//    <= r^_j + 2B < -tol), and if r^_j > tol + 2 B[j, end] every candidate from j on is. With
//    Jo*S < 0 and Rs > 0 the exact residual is convex: it falls up to the current where
//    dr/dI = 0 and rises after it, and the same holds on each of the two pieces, mirrored on the
//    falling one.
//  * Jumps over a stretch where the diode term falls by many orders need a bound that does not
//    carry the stretch's start: with Jo*S >= 0 the exact residual rises, and for i < q its rise
//    r_q - r_i is at least the fall of each of the diode, shunt and current terms between them,
//    which is what any term of B(c_i) exceeds B(c_q) by, times at most 2^-46 * (X_i + 2) (or, where
//    exp(x) has not yet halved, B(c_i) is at most 3 B(c_q)). So while X stays below 2^40,
//    r^_i <= r^_q + 4 B(c_q) for every i from p to q, and r^_q < -tol - 4 B(c_q) rejects them all.
//  * Faults and the range error come from x, V - Rs*I, the shunt term, g and r, each monotone in
//    I over a search, so the candidates that fault form a prefix or a suffix of the search, and
//    those with the range error a prefix. The first candidate is evaluated for real; a suffix
//    that faults is located by bisection, and its fault raised only when no candidate before it is
//    accepted. (With Jo*S < 0 the residual is not monotone and its overflow may fill a middle
//    stretch; a probe that meets one ends the search's range at its first candidate.)
//  * A sweep spends at most kProbeBudget evaluations; only pathological parameters come near it.
#include "sweep.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <limits>
#include <optional>

#include "cell_equation.h"
#include "current_candidates.h"
#include "sweep_loop.h"

namespace ketrano {

namespace {

// One evaluated candidate with the magnitudes its error bound is made of.
struct TProbe {
  std::int64_t Index = 0;
  TEvaluation Ev;
  TCellEquation::TErrorTerms Bound{};
};

class TFastSearch {
 public:
  TFastSearch(const TCellParameters& parameters, TSweepListener& listener)
      : Equation_(parameters),
        ReportRangeError_(listener),
        InverseThermalVoltage_(Equation_.InverseThermalVoltage()) {}

  // One voltage step's search from `start`; the accepted current, if any. Raises the fault the
  // plain search would raise.
  std::optional<double> Search(double voltage, double start) {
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
    std::int64_t end = count;
    const TProbe last = Probe(count - 1);
    if (last.Ev.Faulted) end = FirstFaulting(0, count - 1);
    FaultEnd_ = end;

    // Candidates with the range error form a prefix; their residual is -inf (Jo*S > 0) or
    // +inf (Jo*S < 0) and rejected. Jo*S = 0 with the range error faulted at the first one.
    std::int64_t begin = 1;
    if (first.RangeError) begin = FirstWithoutRangeError(end);

    std::optional<std::int64_t> accepted;
    if (begin < end) {
      const long double joS = Equation_.JoS();
      const long double rs = Equation_.Rs();
      std::int64_t split = begin;  // candidates [begin, split) lie where the residual falls
      if (joS < 0 && rs > 0) split = std::clamp(FallingEnd(), begin, end);
      if (split > begin) accepted = FirstAccepted(begin, split, -1, nullptr);
      if (!accepted && split < FaultEnd_) {
        accepted = FirstAccepted(split, FaultEnd_, +1, FaultEnd_ == count ? &last : nullptr);
      }
    }
    if (accepted) return Candidates_.At(*accepted);
    if (FaultEnd_ < count) {
      const TEvaluation faulting = Equation_.Evaluate(voltage, Candidates_.At(FaultEnd_));
      RaiseFault(faulting.Fault);
    }
    return std::nullopt;
  }

 private:
  static bool Accepted(const TEvaluation& ev) { return !(std::fabs(ev.R) > kTolerance); }

  TProbe Probe(std::int64_t k) {
    ++Probes_;
    TProbe p;
    p.Index = k;
    const double c = Candidates_.At(k);
    p.Ev = Equation_.Evaluate(Voltage_, c);
    if (p.Ev.Faulted || p.Ev.RangeError) return p;
    p.Bound = Equation_.ErrorTerms(Voltage_, c, p.Ev);
    return p;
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

  // The first accepted candidate in [begin, end), where sign * r rises with the candidate (the
  // exact residual, see the top of this file); none when there is none. `knownLast`, when given,
  // is the clean probe of candidate end - 1.
  //
  // A probe that faults inside the range marks a run of faulting candidates (possible only where
  // the residual itself overflows with Jo*S < 0): the range then ends at its first candidate,
  // whose fault the plain search raises unless it accepts before.
  std::optional<std::int64_t> FirstAccepted(std::int64_t begin, std::int64_t end, int sign,
                                            const TProbe* knownLast) {
    // A plain value and flag rather than std::optional<TProbe>: GCC 12 at -O3 cannot follow the
    // optional's engaged state through this loop and warns that its payload may be uninitialized.
    TProbe last;
    bool hasLast = knownLast != nullptr;
    if (hasLast) last = *knownLast;
    const auto probe = [&](std::int64_t k, std::int64_t clean) {
      TProbe q = Probe(k);
      if (q.Ev.Faulted) {
        end = FirstFaulting(clean, k);
        FaultEnd_ = std::min(FaultEnd_, end);
        hasLast = false;
      }
      return q;
    };
    if (begin >= end) return std::nullopt;
    TProbe p = probe(begin, begin - 1);
    if (p.Ev.Faulted) return std::nullopt;
    std::int64_t reach = std::numeric_limits<std::int64_t>::max();  // longest jump to try
    int jumps = 0;
    while (true) {
      if (Probes_ > kProbeBudget) return std::nullopt;
      if (Accepted(p.Ev)) return p.Index;
      const long double rho = sign * static_cast<long double>(p.Ev.R);
      if (rho > kTolerance) {
        // Above the band: the rest of this piece is rejected once the bound says so.
        if (!hasLast) {
          const TProbe q = probe(end - 1, p.Index);
          if (!q.Ev.Faulted) {
            last = q;
            hasLast = true;
          }
        }
        if (hasLast && rho - 2 * Bound(p, last) > kTolerance) return std::nullopt;
        if (p.Index + 1 >= end) return std::nullopt;
        p = probe(p.Index + 1, p.Index);
        if (p.Ev.Faulted) return std::nullopt;
        continue;
      }
      // Below the band: aim where the residual reaches -2 tol (no further than the last jump
      // allows), then certify [p, q] or come closer. The tangent aims well where the residual is
      // nearly straight; where the diode's exponential dominates it gains only about one unit
      // of x per jump, so after a few jumps the aim comes from solving the equation itself.
      const std::int64_t room = end - 1 - p.Index;
      if (room <= 0) return std::nullopt;
      long double aim;
      std::int64_t most = std::min(room, reach);
      if (++jumps == kTangentJumps) {
        most = room;  // the solved aim is not held back by the tangent's short jumps
        aim = static_cast<long double>(SolvedAim(p, end, sign) - p.Index);
      } else {
        const long double gap = -kTolerance - rho;
        const long double slope = std::max(Slope(p, sign), 1e-300L);
        aim = (gap - kTolerance) / (slope * kCurrentStep);
      }
      std::int64_t step =
          aim >= static_cast<long double>(most) ? most
                                                : std::max<std::int64_t>(1, static_cast<std::int64_t>(aim));
      while (true) {
        if (Probes_ > kProbeBudget) return std::nullopt;
        const TProbe q = probe(p.Index + step, p.Index);
        if (q.Ev.Faulted) {
          step = std::min(step / 2, end - 1 - p.Index);
          if (step < 1) return std::nullopt;  // p was the last candidate before the fault
          continue;
        }
        const long double rhoQ = sign * static_cast<long double>(q.Ev.R);
        if (rhoQ < -kTolerance - RejectionMargin(p, q, sign)) {
          reach = std::min<std::int64_t>(step, std::int64_t{1} << 60) * 4;
          p = q;
          break;
        }
        if (step == 1) {
          // q is the next candidate: take it as it is. Until a jump is certified again, go one
          // candidate at a time, at the plain search's cost and no more.
          if (Accepted(q.Ev)) return q.Index;
          reach = 1;
          p = q;
          break;
        }
        step /= 2;
      }
    }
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

  // Evaluations a sweep may spend (a real cell needs about a thousand for the whole sweep; only
  // pathological parameters, such as |Jo| above 1e180, come near it, where the error bound cannot
  // tell candidates apart and the search goes one candidate at a time). Past it, searches end
  // without a point, so that no input can hang the program: about a second at most, where the
  // plain search would take hours. It exceeds the plain search's work in every comparison the
  // tests and the fuzzer make, so that none of them meets it.
  static constexpr std::int64_t kProbeBudget = 6'000'000;

  TCellEquation Equation_;
  TRangeErrorReport ReportRangeError_;
  long double InverseThermalVoltage_;
  TCurrentCandidates Candidates_;
  double Voltage_ = 0;
  std::int64_t FaultEnd_ = 0;  // the first candidate known to fault in this search, or the count
  std::int64_t Probes_ = 0;    // candidates evaluated by this sweep's searches
};

}  // namespace

std::optional<double> SearchCurrent(const TCellParameters& parameters, double voltage,
                                    double start, TSweepListener& listener) {
  TFastSearch search(parameters, listener);
  return search.Search(voltage, start);
}

void RunSweep(const TCellParameters& parameters, TSweepListener& listener) {
  TFastSearch search(parameters, listener);
  WalkVoltages(parameters, listener,
               [&](double voltage, double start) { return search.Search(voltage, start); });
}

}  // namespace ketrano
