// The general search. Its proofs rest on the error bound B of TCellEquation::ErrorTerms where
// that bound is narrow enough to tell candidates apart, and on computed values where it is not.
#include "core/general_search.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "core/bisection.h"

namespace ketrano {

namespace {

bool Accepted(const TEvaluation& ev) { return !(std::fabs(ev.R) > kTolerance); }

// One voltage step's search after its first candidate.
class TGeneralStep {
 public:
  TGeneralStep(const TCellEquation& equation, TWorkLimit& limit,
               const TCurrentCandidates& candidates, double voltage)
      : Equation_(equation),
        Limit_(limit),
        Candidates_(candidates),
        InverseThermalVoltage_(equation.InverseThermalVoltage()),
        Voltage_(voltage) {}

  std::optional<std::int64_t> FirstAcceptedAfterStart(const TEvaluation& first, std::int64_t count);
  // The first candidate known to fault in this search, or the count.
  std::int64_t FaultEnd() const { return FaultEnd_; }

 private:
  // One evaluated candidate with the magnitudes its error bound is made of.
  struct TProbe {
    std::int64_t Index = 0;
    TEvaluation Ev;
    TCellEquation::TErrorTerms Bound{};
  };

  // Candidates [.., End) of one search where Sign * r rises with the candidate (r the exact
  // residual).
  struct TPiece {
    std::int64_t End;
    int Sign;
    TProbe Last;  // the clean probe of candidate End - 1, when HasLast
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
  static constexpr int kTangentJumps = 5;     // the jump that aims by solving instead

  static bool SameE(const TEvaluation& a, const TEvaluation& b);
  static long double Bound(const TProbe& a, const TProbe& b);

  std::optional<std::int64_t> FirstAcceptedOfPieces(TPiece& rising, std::int64_t begin);
  bool AllRejected(const TProbe& first, const TProbe& last) const;
  std::optional<std::int64_t> FirstReachingTheBand(std::int64_t begin, std::int64_t end);
  TProbe Probe(std::int64_t k);
  TProbe ProbeIn(TPiece& piece, std::int64_t k, std::int64_t clean);
  long double RejectionMargin(const TProbe& p, const TProbe& q, int sign) const;
  std::int64_t FirstFaulting(std::int64_t clean, std::int64_t faulting) const;
  std::int64_t FirstWithoutRangeError(std::int64_t end) const;
  std::int64_t FallingEnd() const;
  long double Slope(const TProbe& p, int sign) const;
  std::optional<std::int64_t> FirstAcceptedOfPiece(TPiece& piece, std::int64_t begin);
  std::optional<std::int64_t> FirstAcceptedOfRest(TPiece& piece, const TProbe& p);
  std::optional<std::int64_t> FirstAcceptedOfStretch(TPiece& piece, const TProbe& low, TProbe high);
  bool StepBurst(TPiece& piece, TProbe& p, std::int64_t last, bool stopAbove);
  bool RestRejected(TPiece& piece, const TProbe& p);
  bool JumpFrom(TPiece& piece, TProbe& p, TJumps& jumps);
  std::int64_t FirstJump(const TPiece& piece, const TProbe& p, TJumps& jumps) const;
  std::int64_t SolvedAim(const TProbe& p, std::int64_t end, int sign) const;

  const TCellEquation& Equation_;
  TWorkLimit& Limit_;
  const TCurrentCandidates& Candidates_;
  long double InverseThermalVoltage_;
  double Voltage_;  // V
  std::int64_t FaultEnd_ = 0;
};

// Candidates 1 to count - 1, after the first (`first`, clean and rejected). Faults and the range
// error come from x, V - Rs*I, the shunt term, g and r, each monotone in I over a search, so the
// candidates that fault form a prefix or a suffix of the search, and those with the range error a
// prefix. A suffix that faults is located by bisection, and its fault is raised (by Search) only
// when no candidate before it is accepted. (With Jo*S < 0 the residual is not monotone and its
// overflow may fill a middle stretch; a probe that meets one ends the search's range at its first
// candidate: ProbeIn.) The whole search is first tried for both shortcuts of the computed values
// (AllRejected, SameE) from its first and last candidates.
std::optional<std::int64_t> TGeneralStep::FirstAcceptedAfterStart(const TEvaluation& first,
                                                                  std::int64_t count) {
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
  if (begin >= rising.End) return std::nullopt;
  if (rising.HasLast && SameE(first, rising.Last.Ev)) {
    return FirstReachingTheBand(begin, rising.End);
  }
  return FirstAcceptedOfPieces(rising, begin);
}

// With Jo*S >= 0 (or Rs = 0) the exact residual rises with I (dr/dI >= 1): the whole search is
// one rising piece. With Jo*S < 0 and Rs > 0 it is convex: it falls up to the current where
// dr/dI = 0 (FallingEnd) and rises after it, so the search is a falling piece and a rising one,
// and each piece's proofs hold on it mirrored by its sign.
std::optional<std::int64_t> TGeneralStep::FirstAcceptedOfPieces(TPiece& rising,
                                                                std::int64_t begin) {
  std::int64_t split = begin;  // candidates [begin, split) lie where the residual falls
  if (Equation_.JoS() < 0 && Equation_.Rs() > 0) {
    split = std::clamp(FallingEnd(), begin, rising.End);
  }
  if (split > begin) {
    TPiece falling{split, -1, {}, false};
    if (const auto accepted = FirstAcceptedOfPiece(falling, begin)) return accepted;
  }
  // The falling piece may have met a fault that ends the search before `split`.
  if (split >= FaultEnd_) return std::nullopt;
  if (FaultEnd_ < rising.End) {
    rising.End = FaultEnd_;
    rising.HasLast = false;
  }
  return FirstAcceptedOfPiece(rising, split);
}

// Whether the computed residual stays outside the band at every candidate of the search, by its
// bounds over all of them (TCellEquation::ResidualRange), from the first and the last candidate,
// both clean and in range. No candidate between them faults then: x, the shunt term and g lie
// between finite values, and so does r, below the double range.
bool TGeneralStep::AllRejected(const TProbe& first, const TProbe& last) const {
  const TCellEquation::TResidualRange range = Equation_.ResidualRange(
      Candidates_.At(first.Index), first.Ev, Candidates_.At(last.Index), last.Ev);
  const bool finite = std::isfinite(range.Low) && std::isfinite(range.High);
  return finite && (range.High < -kTolerance || range.Low > kTolerance);
}

// Whether e is the same double at every candidate between two clean evaluations: x, monotone in
// I, takes the same value at both, or lies below 2^-54 in magnitude at both, where exp gives
// exactly 1 and e exactly 0.
bool TGeneralStep::SameE(const TEvaluation& a, const TEvaluation& b) {
  if (a.Faulted || b.Faulted) return false;
  return a.X == b.X || (std::fabs(a.X) < 0x1p-54 && std::fabs(b.X) < 0x1p-54);
}

// The first candidate in [begin, end) whose computed residual reaches the band (r^ >= -tol), found
// by halving, when it is accepted (r^ <= tol); none otherwise. For stretches where e is the same
// double at every candidate (SameE) and no candidate faults: there r^ = fl(I - fl(Jo*S*e + g))
// never falls as I grows (g falls, each rounding is monotone), whatever the sign of Jo*S: the
// first accepted candidate, if any, is the first that reaches the band.
std::optional<std::int64_t> TGeneralStep::FirstReachingTheBand(std::int64_t begin,
                                                              std::int64_t end) {
  bool spent = false;   // the work limit ended the search
  double residual = 0;  // at the last candidate found at or above -tol
  const std::int64_t reaching = FirstReached(begin - 1, end, [&](std::int64_t k) {
    if (spent || !Limit_.Spend()) {
      spent = true;
      return true;  // the halving ends without evaluating again
    }
    const double r = Equation_.Evaluate(Voltage_, Candidates_.At(k)).R;
    if (r < -kTolerance) return false;
    residual = r;
    return true;
  });
  if (spent || reaching == end || residual > kTolerance) return std::nullopt;
  return reaching;
}

TGeneralStep::TProbe TGeneralStep::Probe(std::int64_t k) {
  Limit_.Spend();
  TProbe p;
  p.Index = k;
  const double c = Candidates_.At(k);
  p.Ev = Equation_.Evaluate(Voltage_, c);
  if (p.Ev.Faulted || p.Ev.RangeError) return p;
  p.Bound = Equation_.ErrorTerms(Voltage_, c, p.Ev);
  return p;
}

// The probe of candidate k of the piece, where every candidate up to `clean` evaluates without a
// fault. A fault inside the piece marks a run of faulting candidates (possible only where the
// residual itself overflows with Jo*S < 0): the piece then ends at its first candidate, whose
// fault the plain search raises unless it accepts before.
TGeneralStep::TProbe TGeneralStep::ProbeIn(TPiece& piece, std::int64_t k, std::int64_t clean) {
  TProbe q = Probe(k);
  if (q.Ev.Faulted) {
    piece.End = FirstFaulting(clean, k);
    FaultEnd_ = std::min(FaultEnd_, piece.End);
    piece.HasLast = false;
  }
  return q;
}

// How far below -tol the residual at q must lie for every candidate from p to q to be rejected,
// on a stretch where sign * r rises: r^_q < -tol - 2 B[p, q] proves it (r^_i <= r_i + B <= r_q + B
// <= r^_q + 2B < -tol, with B = Bound(p, q)). With Jo*S >= 0 and X below 2^40 at the stretch's
// start, the one-end bound (cell_equation.h) proves it from q's own bound: r^_q < -tol - 4 B(c_q)
// (r^_i <= r_q + 2B <= r^_q + 3B).
long double TGeneralStep::RejectionMargin(const TProbe& p, const TProbe& q, int sign) const {
  constexpr long double kLocalLimit = 0x1p40L;
  if (sign > 0 && Equation_.JoS() >= 0 && p.Bound.X < kLocalLimit) {
    long double sum = 0;
    for (long double term : q.Bound.Terms) sum += term;
    return 4 * sum;
  }
  return 2 * Bound(p, q);
}

// Bound on the residual's rounding error at every candidate from a.Index to b.Index: every term
// of B is monotone or V-shaped in I over a search (TCellEquation::ErrorTerms), so its largest
// value over the candidates from i to j is taken at i or at j, and B[i, j], the sum over terms of
// max(term_i, term_j), bounds the error at each of them.
long double TGeneralStep::Bound(const TProbe& a, const TProbe& b) {
  long double sum = 0;
  for (std::size_t t = 0; t < a.Bound.Terms.size(); ++t) {
    sum += std::max(a.Bound.Terms[t], b.Bound.Terms[t]);
  }
  return sum;
}

// The first faulting candidate after `clean`, given that `faulting` faults and the faulting
// candidates between them are contiguous up to `faulting`.
std::int64_t TGeneralStep::FirstFaulting(std::int64_t clean, std::int64_t faulting) const {
  return FirstReached(clean, faulting, [&](std::int64_t k) {
    return Equation_.Evaluate(Voltage_, Candidates_.At(k)).Faulted;
  });
}

// The first candidate without the range error, given that candidate 0 has it; `end` when all
// before it have.
std::int64_t TGeneralStep::FirstWithoutRangeError(std::int64_t end) const {
  return FirstReached(0, end, [&](std::int64_t k) {
    return !Equation_.Evaluate(Voltage_, Candidates_.At(k)).RangeError;
  });
}

// With Jo*S < 0 and Rs > 0: the first candidate at or past the current where dr/dI = 0,
// i.e. where |JoS| * exp(x) * Rs * q/(nkT) = 1 + Rs/Rsh.
std::int64_t TGeneralStep::FallingEnd() const {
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
long double TGeneralStep::Slope(const TProbe& p, int sign) const {
  const long double rs = Equation_.Rs();
  const long double expX = static_cast<long double>(p.Ev.E) + 1.0L;
  return sign * (1 + Equation_.JoS() * expX * InverseThermalVoltage_ * rs + rs / Equation_.Rsh());
}

// The first accepted candidate of the piece from `begin` on; none when there is none. Below the
// band it jumps as far as the bound certifies (JumpFrom); above it, the bound may reject the rest
// at once (RestRejected). A piece whose jumps fail takes a burst of kBurst single steps; when
// jumps fail again, the rest of it is halved (FirstAcceptedOfRest).
std::optional<std::int64_t> TGeneralStep::FirstAcceptedOfPiece(TPiece& piece, std::int64_t begin) {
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
    if (jumps.Stepped) return FirstAcceptedOfRest(piece, p);
    jumps.Stepped = true;
    jumps.Reach = kBurst;
    if (!StepBurst(piece, p, p.Index + kBurst, !above)) return std::nullopt;
  }
  return std::nullopt;
}

// The first accepted candidate of the piece after p, by halving it into stretches (see
// FirstAcceptedOfStretch). For where the error bound is too wide to certify anything (extreme
// parameters: a diode term of 1e250 A whose exponent is 1e-15): these proofs rest on computed
// values instead, each a chain of monotone roundings, not on the bound.
std::optional<std::int64_t> TGeneralStep::FirstAcceptedOfRest(TPiece& piece, const TProbe& p) {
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
  return FirstAcceptedOfStretch(piece, low, piece.Last);
}

// The first accepted candidate of the piece from low to high, both clean probes: the stretch is
// proved rejected as a whole (AllRejected), or searched by halving where e is the same throughout
// (SameE), or halved again down to kLeaf candidates, taken one at a time. A probe between them
// that faults ends the piece at the first faulting candidate (ProbeIn), which may cut the stretch
// short.
std::optional<std::int64_t> TGeneralStep::FirstAcceptedOfStretch(TPiece& piece, const TProbe& low,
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
  if (SameE(low.Ev, high.Ev)) return FirstReachingTheBand(low.Index + 1, high.Index + 1);
  if (Limit_.Exhausted()) return std::nullopt;
  const TProbe middle = ProbeIn(piece, low.Index + (high.Index - low.Index) / 2, low.Index);
  if (middle.Ev.Faulted) return FirstAcceptedOfStretch(piece, low, high);
  if (const auto accepted = FirstAcceptedOfStretch(piece, low, middle)) return accepted;
  return FirstAcceptedOfStretch(piece, middle, high);
}

// The candidates after p up to `last`, one at a time, each by its evaluation alone as the plain
// search takes it, up to the first accepted one, the first above the band when `stopAbove`, or
// `last`, where p lands with its bound. False when the piece has no candidate after p, or at a
// fault or the work limit.
bool TGeneralStep::StepBurst(TPiece& piece, TProbe& p, std::int64_t last, bool stopAbove) {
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

// Above the band at p: whether the bound proves every candidate after p rejected. Where sign * r
// rises, r^_p > tol + 2 B[p, end] proves it (r^_i >= r_i - B >= r_p - B >= r^_p - 2B > tol, with
// B = Bound(p, last)).
bool TGeneralStep::RestRejected(TPiece& piece, const TProbe& p) {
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
bool TGeneralStep::JumpFrom(TPiece& piece, TProbe& p, TJumps& jumps) {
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

// The first jump to try from p: where the residual reaches -2 tol, no further than the last jump
// allows. The tangent aims well where the residual is nearly straight; where the diode's
// exponential dominates it gains only about one unit of x per jump, so after a few jumps the aim
// comes from solving the equation itself. 0 when the piece ends at p.
std::int64_t TGeneralStep::FirstJump(const TPiece& piece, const TProbe& p, TJumps& jumps) const {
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

// The last candidate before the current where sign * r, computed in long double straight from the
// model (no candidate arithmetic, no fault rules), reaches -2 tol; end - 1 when it does not within
// the range, p.Index when it already has. Only an aim: every jump is still certified.
std::int64_t TGeneralStep::SolvedAim(const TProbe& p, std::int64_t end, int sign) const {
  const long double a = InverseThermalVoltage_;
  const long double rs = Equation_.Rs(), rsh = Equation_.Rsh();
  const long double joS = Equation_.JoS(), jphS = Equation_.JphS();
  const long double voltage = Voltage_;
  const auto f = [&](long double current) {
    const long double drop = voltage - rs * current;
    const long double r = current - joS * (std::exp(a * drop) - 1) - drop / rsh + jphS;
    return sign * r + 2 * kTolerance;
  };
  const long double low = Candidates_.At(p.Index);
  const long double high = Candidates_.At(end - 1);
  if (!(f(low) < 0)) return p.Index;
  if (f(high) < 0) return end - 1;
  // Halving, f rising on [low, high], down to half a current step: Newton would creep here as the
  // tangent does.
  const auto reached = [&](long double current) { return !(f(current) < 0); };
  const auto wide = [](long double a, long double b) { return b - a > 0.5L * kCurrentStep; };
  const long double below = Bisect(low, high, reached, wide).first;
  return std::max(p.Index, Candidates_.FirstAtOrAbove(static_cast<double>(below)) - 1);
}

}  // namespace

// The first candidate is evaluated for real, exactly as the plain search meets it; then the rest
// of the search is searched for the first accepted candidate. When there is none, a fault met on
// the way is raised, as the plain search would raise it after rejecting every candidate before.
std::optional<double> TGeneralSearch::Search(double voltage, double start) {
  if (Limit_.Exhausted()) return std::nullopt;
  Candidates_.Reset(start, kCurrentLimit);
  const std::int64_t count = Candidates_.Count();
  if (count == 0) return std::nullopt;

  const TEvaluation first = Equation_.Evaluate(voltage, start);
  if (first.RangeError) ReportRangeError_();
  if (first.Faulted) RaiseFault(first.Fault);
  if (Accepted(first)) return start;
  if (count == 1) return std::nullopt;

  TGeneralStep step(Equation_, Limit_, Candidates_, voltage);
  if (const auto accepted = step.FirstAcceptedAfterStart(first, count)) {
    return Candidates_.At(*accepted);
  }
  // Past the work limit nothing is known about the candidates before the fault.
  if (Limit_.Exhausted()) return std::nullopt;
  if (step.FaultEnd() < count) {
    const TEvaluation faulting = Equation_.Evaluate(voltage, Candidates_.At(step.FaultEnd()));
    RaiseFault(faulting.Fault);
  }
  return std::nullopt;
}

}  // namespace ketrano
