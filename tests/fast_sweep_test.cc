// The fast sweep against the plain stepping search it must reproduce, and the rounding-error
// bound its skipping rests on.
#include <gtest/gtest.h>
#include <quadmath.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

#include "core/cell_equation.h"
#include "core/current_candidates.h"
#include "core/sweep.h"
#include "tests/support/counting_listener.h"
#include "tests/support/default_cell.h"
#include "tests/support/plain_sweep.h"
#include "tests/support/random_cells.h"
#include "tests/support/sweep_recorder.h"

namespace ketrano {
namespace {

using testing_support::DefaultCell;
using testing_support::Describe;
using testing_support::ESweepBudgetExceeded;
using testing_support::LogUniform;
using testing_support::RealisticCell;
using testing_support::Record;
using testing_support::SearchCurrentPlain;
using testing_support::StartingJustBelowTheLimit;
using testing_support::TCountingListener;
using testing_support::TSweepCounters;
using testing_support::TSweepRecord;
using testing_support::Uniform;

#ifdef KETRANO_LONG_TESTS
constexpr bool kLong = true;
#else
constexpr bool kLong = false;
#endif

// Plain runs longer than this are not compared (skipped), so that the suite ends in minutes.
constexpr std::uint64_t kPlainBudget = kLong ? 2'000'000'000 : 4'000'000;
// The edge cases are always compared; the slowest takes some 50 million evaluations.
constexpr std::uint64_t kEdgeCaseBudget = 100'000'000;

// Compares everything observable; false when the plain run would be over budget and nothing
// was compared.
bool ExpectSameAsPlain(const TCellParameters& p, std::uint64_t budget = kPlainBudget) {
  const testing_support::TPlainComparison comparison = testing_support::CompareWithPlain(
      [](const TCellParameters& q, TSweepListener& l) { RunSweep(q, l); }, p, budget);
  if (comparison.PlainOverran) {
    ADD_FAILURE() << "the plain search took more evaluations than the fast one's outcome implies: "
                  << Describe(p);
    return false;
  }
  EXPECT_EQ(comparison.Difference, "") << Describe(p);
  return comparison.Compared;
}

TCellParameters Changed(std::initializer_list<std::pair<double TCellParameters::*, double>> c) {
  TCellParameters p = DefaultCell();
  for (const auto& [member, value] : c) p.*member = value;
  return p;
}

struct TNamedCell {
  const char* Name;
  TCellParameters Parameters;
};

class FastSweepEdgeCase : public testing::TestWithParam<TNamedCell> {};

TEST_P(FastSweepEdgeCase, SameAsPlainSearch) {
  EXPECT_TRUE(ExpectSameAsPlain(GetParam().Parameters, kEdgeCaseBudget))
      << "plain search over budget";
}

using P = TCellParameters;
INSTANTIATE_TEST_SUITE_P(
    Cells, FastSweepEdgeCase,
    testing::Values(
        TNamedCell{"default", DefaultCell()},
        TNamedCell{"small_shunt", Changed({{&P::Rsh, 100}})},
        TNamedCell{"huge_shunt", Changed({{&P::Rsh, 1e12}})},
        TNamedCell{"cold_range_error", Changed({{&P::T, 10}})},
        TNamedCell{"cold_zero_saturation_invalid", Changed({{&P::T, 10}, {&P::Jo, 0}})},
        TNamedCell{"steep_steps_skipped", Changed({{&P::S, 1}, {&P::Jph, 0.03}})},
        TNamedCell{"dark_cell", Changed({{&P::Jph, 0}})},
        // Cells whose searches start just below the current limit (Jph*S = -0.0099 A), so that
        // the plain search's climbs stay short.
        TNamedCell{"negative_saturation", Changed({{&P::Jo, -1e-13}, {&P::Jph, -0.0198}})},
        TNamedCell{"negative_saturation_steep",
                   Changed({{&P::Jo, -1e-9}, {&P::Rs, 1}, {&P::Jph, -0.0198}})},
        TNamedCell{"negative_saturation_no_series",
                   Changed({{&P::Jo, -1e-9}, {&P::Rs, 0}, {&P::Jph, -0.0198}})},
        TNamedCell{"large_series_resistance", Changed({{&P::Rs, 1000}, {&P::Jph, -0.0198}})},
        TNamedCell{"very_cold", Changed({{&P::T, 1}, {&P::Jph, -0.0198}})},
        TNamedCell{"zero_saturation", Changed({{&P::Jo, 0}})},
        TNamedCell{"no_series_resistance", Changed({{&P::Rs, 0}})},
        TNamedCell{"start_at_limit", Changed({{&P::Jph, -0.0202}})},
        TNamedCell{"stalled_search", Changed({{&P::Jph, 1e9}, {&P::S, 1}})},
        TNamedCell{"tiny_shunt_overflow", Changed({{&P::Rsh, 1e-320}})},
        TNamedCell{"tiny_temperature_overflow", Changed({{&P::T, 1e-320}})},
        TNamedCell{"huge_series_overflow", Changed({{&P::Rs, 1e308}, {&P::T, 1}})},
        TNamedCell{"huge_photocurrent_overflow", Changed({{&P::Jph, 1e308}, {&P::S, 10}})},
        // The shunt term overflows only at the large currents near the limit: a fault suffix.
        TNamedCell{"shunt_overflow_suffix", Changed({{&P::Rs, 1e306}, {&P::Rsh, 1e-5}})},
        TNamedCell{"huge_saturation_overflow",
                   Changed({{&P::Jo, 1e300}, {&P::S, 1e10}, {&P::Jph, 0}})},
        TNamedCell{"ideality_two_hot", Changed({{&P::n, 2}, {&P::T, 400}})},
        TNamedCell{"tiny_area", Changed({{&P::S, 1e-300}})}),
    [](const testing::TestParamInfo<TNamedCell>& info) { return info.param.Name; });

// Parameters so extreme that the error bound cannot tell candidates apart over long stretches
// (found by random searches over the whole double range), which once ran into the work limit or
// took seconds: each search now ends in a few dozen evaluations, by bounds on the computed
// residual itself. The last is the slowest set of a grid of extremes before that.
TEST(FastSweep, pathological_saturation_ends_early) {
  const TCellParameters cells[] = {
      {0x1.986d5c931516fp-1, -0x1.cb527fead130dp+342, 0x1.ab77db99efdfbp-31, 0x1.47244f7efc5a5p+0,
       0x1.d8cbe9f65b1fap-136, 0x1.5a6b03eb64c06p+0, 0x1.3bd0db11094a2p+160},
      {0x1.22ca36c33de07p+4, 0x1.cadff7f489153p+789, 0x1.e5b5c2ed838f8p+0, 0x1.d5772c13ecb44p+199,
       0x1.bd34baaacaacep-88, 0x1.dec877e7c83dcp+0, 0x1.610803708f5f9p+316},
      {6.5e+235, -1.77e+218, 0, 3.16e-140, 2.96e-89, 1, 1.39e+86}};
  for (const TCellParameters& p : cells) {
    const TSweepRecord record =
        Record([](const TCellParameters& q, TSweepListener& l) { RunSweep(q, l); }, p);
    EXPECT_TRUE(record.Fault.has_value() || record.Progress.size() == 180u) << Describe(p);
    EXPECT_TRUE(record.WorkLimitAfterPoints.empty()) << Describe(p);
  }
}

// A set whose computed residual lies within its own rounding of the band over millions of
// candidates at every voltage: the sweep spends its work limit in the first search, says so
// once, and goes on through every voltage step without a point.
TEST(FastSweep, work_limit_is_reported_once_and_ends_every_search) {
  const TCellParameters p{9.7e-213, -1.76e261, 9.04e217, 6.81e159, 7.82e281, 1.33, 5.84e184};
  const TSweepRecord record =
      Record([](const TCellParameters& q, TSweepListener& l) { RunSweep(q, l); }, p);
  EXPECT_EQ(record.WorkLimitAfterPoints, std::vector<std::size_t>{0});
  EXPECT_TRUE(record.Points.empty());
  EXPECT_FALSE(record.Fault.has_value());
  EXPECT_EQ(record.Progress.size(), 180u);
}

TCellParameters WildCell(std::mt19937_64& random) {
  TCellParameters p = RealisticCell(random);
  switch (random() % 8) {
    case 0: p.Jo = -LogUniform(random, 1e-15, 1e-3); break;
    case 1: p.Jph = 0; break;
    case 2: p.T = LogUniform(random, 1e-3, 50); break;
    case 3: p.Rsh = LogUniform(random, 1e-6, 1); break;
    case 4: p.S = LogUniform(random, 1e3, 1e12); break;
    case 5: p.Jo = 0; p.T = LogUniform(random, 1, 30); break;
    case 6: p.Jph = -LogUniform(random, 1e-6, 0.1); break;
    default: p.Rs = LogUniform(random, 50, 1e6); break;
  }
  return p;
}

// Any double of a range, spread over its decades: the extremes Covers must turn away.
double AnyMagnitude(std::mt19937_64& random) { return std::pow(10.0, Uniform(random, -300, 300)); }

TCellParameters ExtremeCell(std::mt19937_64& random) {
  TCellParameters p = WildCell(random);
  switch (random() % 6) {
    case 0: p.S = AnyMagnitude(random); break;
    case 1: p.Jo = AnyMagnitude(random); break;
    case 2: p.Rs = AnyMagnitude(random); break;
    case 3: p.Rsh = AnyMagnitude(random); break;
    case 4: p.T = AnyMagnitude(random); break;
    default: p.Jph = random() % 2 ? AnyMagnitude(random) : -AnyMagnitude(random); break;
  }
  return p;
}

// Extreme cells whose searches start a little below the current limit, so that nearly every one
// is compared.
TCellParameters ExtremeShortCell(std::mt19937_64& random) {
  TCellParameters p = ExtremeCell(random);
  if (random() % 2) {
    const TCellParameters q = ExtremeCell(random);
    p.Rs = q.Rs;
    p.T = q.T;
  }
  return StartingJustBelowTheLimit(p, random);
}

struct TRandomCells {
  const char* Name;
  TCellParameters (*Draw)(std::mt19937_64&);
  std::uint64_t Seed;
  int Cells;
  int LongCells;  // with KETRANO_LONG_TESTS
  // Most cells are over the plain search's budget (a step without a point climbs to 0.01 A);
  // at least this share of them must be compared for the test to mean something.
  int MinimumComparedOneIn;
};

// The long tests' cells of each kind, or the first KETRANO_LONG_TEST_CELLS of them when that
// is set: the realistic kind alone takes days whole, a compared cell costing the stepping search
// up to about a minute.
int LongSample(int cells) {
  const char* sample = std::getenv("KETRANO_LONG_TEST_CELLS");
  if (sample == nullptr || *sample == '\0') return cells;
  return std::clamp(std::atoi(sample), 1, cells);
}

class RandomCells : public testing::TestWithParam<TRandomCells> {};

TEST_P(RandomCells, SameAsPlainSearch) {
  const TRandomCells& c = GetParam();
  std::mt19937_64 random(c.Seed);
  const int cells = kLong ? LongSample(c.LongCells) : c.Cells;
  int compared = 0;
  for (int i = 0; i < cells; ++i) compared += ExpectSameAsPlain(c.Draw(random));
  EXPECT_GT(compared, cells / c.MinimumComparedOneIn);
  std::printf("compared %d of %d %s cells\n", compared, cells, c.Name);
}

INSTANTIATE_TEST_SUITE_P(
    FastSweep, RandomCells,
    testing::Values(TRandomCells{"realistic", RealisticCell, 20261215, 3000, 20000, 60},
                    TRandomCells{"wild", WildCell, 42, 1500, 10000, 10},
                    TRandomCells{"extreme_short", ExtremeShortCell, 77, 300, 3000, 2}),
    [](const testing::TestParamInfo<TRandomCells>& info) { return info.param.Name; });

// Large cells, whose whole plain sweep takes minutes: single searches that start a little
// below, at or above the solution, where the plain search's climb is short.
TEST(FastSweep, SingleSearchesOfLargeCellsSameAsPlainSearch) {
  std::mt19937_64 random(5);
  int compared = 0;
  for (int i = 0; i < (kLong ? 20000 : 2000); ++i) {
    TCellParameters p = RealisticCell(random);
    p.S = LogUniform(random, 10, 250);
    if (i % 4 == 0) p.Jo = -p.Jo;
    const double voltage = -0.2 + 0.01 * static_cast<double>(random() % 180);
    // Starts a short climb below the accepted current (or the limit), and a little above it.
    double start = -p.Jph * p.S - 1e-4;
    try {
      TCountingListener ignore;
      const std::optional<double> far = SearchCurrent(p, voltage, start, ignore);
      const double target = far ? *far : kCurrentLimit;
      start = i % 5 == 0 ? target + Uniform(random, 0, 2e-6) : target - Uniform(random, 0, 1e-3);
    } catch (const EMathError&) {
    }
    TCountingListener plainListener, fastListener;
    std::optional<double> plain, fast;
    std::string plainFault, fastFault;
    TSweepCounters counters;
    counters.Budget = 200'000;
    try {
      plain = SearchCurrentPlain(p, voltage, start, plainListener, &counters);
    } catch (const ESweepBudgetExceeded&) {
      continue;
    } catch (const EMathError& e) {
      plainFault = e.what();
    }
    try {
      fast = SearchCurrent(p, voltage, start, fastListener);
    } catch (const EMathError& e) {
      fastFault = e.what();
    }
    ++compared;
    SCOPED_TRACE(Describe(p) + " V=" + std::to_string(voltage) + " start=" + std::to_string(start));
    EXPECT_EQ(fast, plain);
    EXPECT_EQ(fastFault, plainFault);
    EXPECT_EQ(fastListener.RangeErrors, plainListener.RangeErrors);
  }
  EXPECT_GT(compared, 500 * (kLong ? 10 : 1));
}

// The residual of an evaluation computed again in quad precision from the same doubles.
__float128 QuadResidual(const TCellParameters& p, double voltage, double current) {
  const __float128 drop = static_cast<__float128>(voltage) - static_cast<__float128>(p.Rs) * current;
  const __float128 x = drop * static_cast<__float128>(kElementaryCharge) /
                       (static_cast<__float128>(p.n) * p.T * static_cast<__float128>(kBoltzmannConstant));
  const __float128 e = expq(x) - 1;
  return current - (static_cast<__float128>(p.Jo) * p.S * e + drop / p.Rsh -
                    static_cast<__float128>(p.Jph) * p.S);
}

TEST(ErrorBound, HoldsAgainstQuadPrecision) {
  std::mt19937_64 random(99);
  int checked = 0;
  long double worstRatio = 0;
  for (int i = 0; i < 200'000; ++i) {
    const TCellParameters p = i % 2 ? RealisticCell(random) : WildCell(random);
    const double voltage = -0.2 + 0.01 * static_cast<double>(random() % 180);
    // Currents near the solution (where it matters) and anywhere in the search's range.
    const double current = i % 3 == 0 ? Uniform(random, -p.Jph * p.S - 1e-4, 0.01)
                                       : -p.Jph * p.S + Uniform(random, -1e-3, 1e-3);
    const TCellEquation equation(p);
    const TEvaluation ev = equation.Evaluate(voltage, current);
    if (ev.Faulted || ev.RangeError) continue;
    long double bound = 0;
    for (long double term : equation.ErrorTerms(voltage, current, ev).Terms) bound += term;
    const __float128 error = static_cast<__float128>(ev.R) - QuadResidual(p, voltage, current);
    const long double magnitude = static_cast<long double>(error < 0 ? -error : error);
    ASSERT_LE(magnitude, bound) << Describe(p) << " V=" << voltage << " I=" << current;
    if (bound > 0) worstRatio = std::max(worstRatio, magnitude / bound);
    ++checked;
  }
  EXPECT_GT(checked, 100'000);
  // The bound is generous: the error seen stays far below it.
  EXPECT_LT(worstRatio, 0.1L);
}

long double Magnitude(__float128 value) {
  return static_cast<long double>(value < 0 ? -value : value);
}

long double ExtendedBound(const TCellEquation& equation, double voltage, double current,
                          const TEvaluation& ev) {
  long double bound = 0;
  for (long double term : equation.ErrorTerms(voltage, current, ev).Terms) bound += term;
  return bound;
}

// The double evaluation's bound W, against quad precision, as the monotone search uses it:
// W >= |r_d - r| + 3 B and W >= 4 B wherever Covers holds.
TEST(DoubleBound, CoversItsOwnErrorAndThreeExtendedBounds) {
  std::mt19937_64 random(31);
  int checked = 0;
  long double worstRatio = 0;
  for (int i = 0; i < 300'000; ++i) {
    const TCellParameters p =
        i % 3 == 0 ? RealisticCell(random) : i % 3 == 1 ? WildCell(random) : ExtremeCell(random);
    const double voltage = -0.2 + 0.01 * static_cast<double>(random() % 180);
    const double current = i % 2 ? Uniform(random, -p.Jph * p.S - 1e-4, 0.01)
                                 : -p.Jph * p.S + Uniform(random, -1e-3, 1e-3);
    const TDoubleEquation quick(p);
    if (!quick.Covers(voltage, voltage, current, current)) continue;
    const TCellEquation equation(p);
    const TEvaluation ev = equation.Evaluate(voltage, current);
    const std::string where = Describe(p) + " V=" + std::to_string(voltage) +
                              " I=" + std::to_string(current);
    ASSERT_FALSE(ev.Faulted || ev.RangeError) << where;
    const TDoubleEvaluation d = quick.Evaluate(voltage, current);
    const long double extended = ExtendedBound(equation, voltage, current, ev);
    const long double error =
        Magnitude(static_cast<__float128>(d.R) - QuadResidual(p, voltage, current));
    ASSERT_LE(error + 3 * extended, d.Bound) << where;
    ASSERT_LE(4 * extended, d.Bound) << where;
    worstRatio = std::max(worstRatio, (error + 3 * extended) / d.Bound);
    ++checked;
  }
  EXPECT_GT(checked, 150'000);
  // The bound keeps a margin of about ten over what the analysis allows for.
  EXPECT_LT(worstRatio, 0.25L);
}

// One look proves the candidates before it rejected: the computed residual r^ (the stepping
// search's) at every earlier candidate of a search lies at or below
// TDoubleEquation::EarlierResidualBound. Half the looks are at the candidate a search accepts,
// where the bound is what decides it alone. The share of a step's rise the bound counts on (0.98
// of 1e-8 times the slope) is nearly all the residual really rises by, so the bound is tight.
TEST(DoubleBound, EarlierResidualBoundHoldsAtEveryEarlierCandidate) {
  std::mt19937_64 random(71);
  TCurrentCandidates candidates;
  int checked = 0, decisive = 0;
  double leastRise = HUGE_VAL;  // (r_d(c_q) - r^(c_{q-1})) / (1e-8 Slope) at c_q
  for (int i = 0; i < 60'000; ++i) {
    TCellParameters p = i % 2 ? RealisticCell(random) : WildCell(random);
    p.Jo = std::fabs(p.Jo);
    const double voltage = -0.2 + 0.01 * static_cast<double>(random() % 180);
    const double start = -p.Jph * p.S - Uniform(random, 0, 2e-4);
    candidates.Reset(start, kCurrentLimit);
    const std::int64_t count = candidates.Count();
    if (count < 2) continue;
    std::int64_t q = 1 + static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(count - 1));
    if (i % 4 < 2) {
      TCountingListener ignore;
      std::optional<double> accepted;
      try {
        accepted = SearchCurrent(p, voltage, start, ignore);
      } catch (const EMathError&) {
      }
      if (!accepted || *accepted == start) continue;
      q = candidates.FirstAtOrAbove(*accepted);
    }
    const std::int64_t distance = i % 3 ? 1 : std::int64_t{1} << (random() % 20);
    const std::int64_t k = std::max<std::int64_t>(0, q - distance);
    const TDoubleEquation quick(p);
    if (!quick.Covers(voltage, voltage, candidates.At(k), candidates.At(q))) continue;
    const TDoubleEvaluation atQ = quick.Evaluate(voltage, candidates.At(q));
    const double bound = TDoubleEquation::EarlierResidualBound(atQ, candidates.At(q));
    const TEvaluation atK = TCellEquation(p).Evaluate(voltage, candidates.At(k));
    const std::string where = Describe(p) + " V=" + std::to_string(voltage) +
                              " k=" + std::to_string(k) + " q=" + std::to_string(q);
    ASSERT_FALSE(atK.Faulted || atK.RangeError) << where;
    ASSERT_LE(atK.R, bound) << where;
    ++checked;
    if (bound < -kTolerance && !(atQ.R < -kTolerance)) ++decisive;
    // The rise, where the rounding bound is small beside it.
    if (k == q - 1 && atQ.Bound < 1e-3 * kCurrentStep * atQ.Slope) {
      leastRise = std::min(leastRise, (atQ.R - atK.R) / (kCurrentStep * atQ.Slope));
    }
  }
  std::printf("checked %d candidates, %d where the bound decides; least rise %.6f\n", checked,
              decisive, leastRise);
  EXPECT_GT(checked, 25'000);
  EXPECT_GT(decisive, 5'000);
  EXPECT_GE(leastRise, TDoubleEquation::kEarlierRiseShare);
  EXPECT_LT(leastRise, 1.001);
}

// A box that Covers accepts holds no candidate that faults or meets the range error: its corners
// and points inside, for cells across the whole double range.
TEST(DoubleBound, CoveredBoxesNeitherFaultNorMeetTheRangeError) {
  std::mt19937_64 random(47);
  int covered = 0;
  for (int i = 0; i < 40'000; ++i) {
    const TCellParameters p = i % 2 ? WildCell(random) : ExtremeCell(random);
    const double start = -p.Jph * p.S - 1e-4;
    const double voltageLow = i % 3 ? kFirstVoltage : Uniform(random, -0.2, 1.6);
    const double voltageHigh = i % 3 ? kVoltageLimit : voltageLow;
    const TDoubleEquation quick(p);
    if (!quick.Covers(voltageLow, voltageHigh, start, kCurrentLimit)) continue;
    ++covered;
    const TCellEquation equation(p);
    for (int j = 0; j < 20; ++j) {
      const double voltage =
          j < 2 ? (j ? voltageHigh : voltageLow) : Uniform(random, voltageLow, voltageHigh);
      const double current = j % 4 == 0   ? start
                             : j % 4 == 1 ? kCurrentLimit
                                          : Uniform(random, start, kCurrentLimit);
      const TEvaluation ev = equation.Evaluate(voltage, current);
      ASSERT_FALSE(ev.Faulted || ev.RangeError)
          << Describe(p) << " V=" << voltage << " I=" << current;
      const TDoubleEvaluation d = quick.Evaluate(voltage, current);
      ASSERT_TRUE(std::isfinite(d.R) && std::isfinite(d.Bound)) << Describe(p);
    }
  }
  EXPECT_GT(covered, 10'000);
}

// The bounds that carry one end of a stretch only: with Jo*S >= 0, for candidates i < q,
// r^_i <= r_q + 2 B(c_q), and for i > q, r^_i >= r_q - 2 B(c_q), at distances from one candidate
// to millions.
TEST(StretchBound, OneEndBoundsEveryCandidateBeforeAndAfterIt) {
  std::mt19937_64 random(53);
  TCurrentCandidates candidates;
  int checked = 0;
  for (int i = 0; i < 20'000; ++i) {
    TCellParameters p = i % 2 ? RealisticCell(random) : WildCell(random);
    p.Jo = std::fabs(p.Jo);
    const double voltage = -0.2 + 0.01 * static_cast<double>(random() % 180);
    candidates.Reset(-p.Jph * p.S - Uniform(random, 0, 1e-3), kCurrentLimit);
    const std::int64_t count = candidates.Count();
    if (count < 2) continue;
    const std::int64_t q = static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(count));
    const std::int64_t distance = std::int64_t{1} << (random() % 24);
    const std::int64_t k = i % 4 < 2 ? std::max<std::int64_t>(0, q - distance)
                                     : std::min(count - 1, q + distance);
    if (k == q) continue;
    const TCellEquation equation(p);
    const TEvaluation atQ = equation.Evaluate(voltage, candidates.At(q));
    const TEvaluation atK = equation.Evaluate(voltage, candidates.At(k));
    if (atQ.Faulted || atQ.RangeError || atK.Faulted || atK.RangeError) continue;
    if (equation.ErrorTerms(voltage, candidates.At(std::min(k, q)), atK).X >= 0x1p40L) continue;
    const long double bound = ExtendedBound(equation, voltage, candidates.At(q), atQ);
    const long double exactQ = static_cast<long double>(QuadResidual(p, voltage, candidates.At(q)));
    const std::string where =
        Describe(p) + " V=" + std::to_string(voltage) + " k=" + std::to_string(k) +
        " q=" + std::to_string(q);
    if (k < q) {
      ASSERT_LE(atK.R, exactQ + 2 * bound) << where;
    } else {
      ASSERT_GE(atK.R, exactQ - 2 * bound) << where;
    }
    ++checked;
  }
  EXPECT_GT(checked, 10'000);
}

// The bounds on the computed residual over a stretch, from its two ends, hold at the candidates
// between, for cells across the whole double range: exp faithful, every rounding monotone.
TEST(ResidualRange, HoldsAtEveryCandidateBetweenTheEnds) {
  std::mt19937_64 random(61);
  TCurrentCandidates candidates;
  int checked = 0, outsideTheBand = 0;
  for (int i = 0; i < 40'000; ++i) {
    const TCellParameters p =
        i % 3 == 0 ? RealisticCell(random) : i % 3 == 1 ? WildCell(random) : ExtremeCell(random);
    const double voltage = -0.2 + 0.01 * static_cast<double>(random() % 180);
    candidates.Reset(-p.Jph * p.S - Uniform(random, 0, 1e-3), kCurrentLimit);
    const std::int64_t count = candidates.Count();
    if (count < 2) continue;
    const std::int64_t low =
        static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(count));
    const std::int64_t high = std::min(count - 1, low + (std::int64_t{1} << (random() % 26)));
    const TCellEquation equation(p);
    const TEvaluation atLow = equation.Evaluate(voltage, candidates.At(low));
    const TEvaluation atHigh = equation.Evaluate(voltage, candidates.At(high));
    if (atLow.Faulted || atLow.RangeError || atHigh.Faulted || atHigh.RangeError) continue;
    const TCellEquation::TResidualRange range =
        equation.ResidualRange(candidates.At(low), atLow, candidates.At(high), atHigh);
    const bool finite = std::isfinite(range.Low) && std::isfinite(range.High);
    for (int j = 0; j < 20; ++j) {
      const std::int64_t k =
          low + static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(high - low + 1));
      const TEvaluation ev = equation.Evaluate(voltage, candidates.At(k));
      const std::string where = Describe(p) + " V=" + std::to_string(voltage) +
                                " k=" + std::to_string(k);
      // Where the bounds leave the double range, the residual itself may overflow in between.
      if (ev.Faulted && !finite) continue;
      ASSERT_FALSE(ev.Faulted || ev.RangeError) << where;
      ASSERT_GE(ev.R, range.Low) << where;
      ASSERT_LE(ev.R, range.High) << where;
    }
    outsideTheBand += range.High < -kTolerance || range.Low > kTolerance;
    ++checked;
  }
  EXPECT_GT(checked, 20'000);
  EXPECT_GT(outsideTheBand, checked / 4);  // bounds tight enough to decide most stretches
}

// exp of any double below 2^-54 in magnitude is exactly 1, so that e = exp(x) - 1 is exactly 0
// there: the general search relies on it where x is that small at both ends of a stretch.
TEST(FloatingPointFacts, ExpOfTinyArgumentsIsExactlyOne) {
  std::mt19937_64 random(67);
  std::vector<double> arguments = {0.0,     -0.0,     DBL_TRUE_MIN,
                                   -DBL_TRUE_MIN, DBL_MIN, -DBL_MIN,
                                   std::nextafter(0x1p-54, 0.0), -std::nextafter(0x1p-54, 0.0)};
  for (int i = 0; i < 1'000'000; ++i) {
    // Every binade below 2^-54, with random significands.
    const int exponent = -55 - static_cast<int>(random() % 1019);
    const double x = std::ldexp(1 + Uniform(random, 0, 1), exponent);
    arguments.push_back(random() % 2 ? x : -x);
  }
  for (double x : arguments) ASSERT_EQ(std::exp(x), 1.0) << std::hexfloat << x;
}

}  // namespace
}  // namespace ketrano
