// The fast sweep against the plain stepping search it must reproduce, and the rounding-error
// bound its skipping rests on.
#include <gtest/gtest.h>
#include <quadmath.h>

#include <cmath>
#include <random>
#include <string>

#include "core/cell_equation.h"
#include "core/sweep.h"
#include "sweep_recorder.h"

namespace ketrano {
namespace {

using testing_support::DefaultCell;
using testing_support::Record;
using testing_support::TSweepRecord;

#ifdef KETRANO_LONG_TESTS
constexpr bool kLong = true;
#else
constexpr bool kLong = false;
#endif

// Plain runs longer than this are not compared (skipped), so that the suite ends in minutes.
constexpr std::uint64_t kPlainBudget = kLong ? 2'000'000'000 : 4'000'000;
// The edge cases are always compared; the slowest takes some 50 million evaluations.
constexpr std::uint64_t kEdgeCaseBudget = 100'000'000;

std::string Describe(const TCellParameters& p) {
  char text[256];
  std::snprintf(text, sizeof text, "S=%.17g Jo=%.17g Jph=%.17g Rs=%.17g Rsh=%.17g n=%.17g T=%.17g",
                p.S, p.Jo, p.Jph, p.Rs, p.Rsh, p.n, p.T);
  return text;
}

// Compares everything observable; false when the plain run would be over budget and nothing
// was compared.
bool ExpectSameAsPlain(const TCellParameters& p, std::uint64_t budget = kPlainBudget) {
  const TSweepRecord fast =
      Record([](const TCellParameters& q, TSweepListener& l) { RunSweep(q, l); }, p);
  if (testing_support::PredictedPlainEvaluations(p, fast) > budget) return false;
  TSweepRecord plain;
  try {
    TSweepCounters counters;
    counters.Budget = budget + 1000;  // the prediction may be a little off where they differ
    plain = Record(
        [&](const TCellParameters& q, TSweepListener& l) { RunPlainSweep(q, l, &counters); }, p);
  } catch (const ESweepBudgetExceeded&) {
    ADD_FAILURE() << "the plain search took more evaluations than the fast one's outcome implies: "
                  << Describe(p);
    return false;
  }
  EXPECT_EQ(testing_support::FirstDifference(plain, fast), "") << Describe(p);
  return true;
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
// (found by a random search over the whole double range): the sweep must still end, within its
// work limit, with every voltage step reported.
TEST(FastSweep, pathological_saturation_ends_within_the_work_limit) {
  const TCellParameters cells[] = {
      {0x1.986d5c931516fp-1, -0x1.cb527fead130dp+342, 0x1.ab77db99efdfbp-31, 0x1.47244f7efc5a5p+0,
       0x1.d8cbe9f65b1fap-136, 0x1.5a6b03eb64c06p+0, 0x1.3bd0db11094a2p+160},
      {0x1.22ca36c33de07p+4, 0x1.cadff7f489153p+789, 0x1.e5b5c2ed838f8p+0, 0x1.d5772c13ecb44p+199,
       0x1.bd34baaacaacep-88, 0x1.dec877e7c83dcp+0, 0x1.610803708f5f9p+316}};
  for (const TCellParameters& p : cells) {
    const TSweepRecord record =
        Record([](const TCellParameters& q, TSweepListener& l) { RunSweep(q, l); }, p);
    EXPECT_TRUE(record.Fault.has_value() || record.Progress.size() == 180u) << Describe(p);
  }
}

double LogUniform(std::mt19937_64& random, double lo, double hi) {
  return std::exp(std::uniform_real_distribution<double>(std::log(lo), std::log(hi))(random));
}

double Uniform(std::mt19937_64& random, double lo, double hi) {
  return std::uniform_real_distribution<double>(lo, hi)(random);
}

TCellParameters RealisticCell(std::mt19937_64& random) {
  return {LogUniform(random, 0.1, 250), LogUniform(random, 1e-15, 1e-8),
          Uniform(random, 0.005, 0.045), random() % 8 == 0 ? 0.0 : LogUniform(random, 1e-3, 50),
          LogUniform(random, 10, 1e7),    Uniform(random, 1, 2),
          Uniform(random, 200, 400)};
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

class RandomCells : public testing::TestWithParam<TRandomCells> {};

TEST_P(RandomCells, SameAsPlainSearch) {
  const TRandomCells& c = GetParam();
  std::mt19937_64 random(c.Seed);
  const int cells = kLong ? c.LongCells : c.Cells;
  int compared = 0;
  for (int i = 0; i < cells; ++i) compared += ExpectSameAsPlain(c.Draw(random));
  EXPECT_GT(compared, cells / c.MinimumComparedOneIn);
  std::printf("compared %d of %d %s cells\n", compared, cells, c.Name);
}

INSTANTIATE_TEST_SUITE_P(
    FastSweep, RandomCells,
    testing::Values(TRandomCells{"realistic", RealisticCell, 20261215, 3000, 20000, 60},
                    TRandomCells{"wild", WildCell, 42, 1500, 10000, 10}),
    [](const testing::TestParamInfo<TRandomCells>& info) { return info.param.Name; });

// Large cells, whose whole plain sweep takes minutes: single searches that start a little
// below, at or above the solution, where the plain search's climb is short.
TEST(FastSweep, SingleSearchesOfLargeCellsSameAsPlainSearch) {
  std::mt19937_64 random(5);
  struct TIgnore final : TSweepListener {
    int RangeErrors = 0;
    void OnProgress(int) override {}
    void OnPoint(const TIVPoint&) override {}
    void OnMathError(std::string_view, std::string_view) override { ++RangeErrors; }
  };
  int compared = 0;
  for (int i = 0; i < (kLong ? 20000 : 2000); ++i) {
    TCellParameters p = RealisticCell(random);
    p.S = LogUniform(random, 10, 250);
    if (i % 4 == 0) p.Jo = -p.Jo;
    const double voltage = -0.2 + 0.01 * static_cast<double>(random() % 180);
    // Starts a short climb below the accepted current (or the limit), and a little above it.
    double start = -p.Jph * p.S - 1e-4;
    try {
      TIgnore ignore;
      const std::optional<double> far = SearchCurrent(p, voltage, start, ignore);
      const double target = far ? *far : kCurrentLimit;
      start = i % 5 == 0 ? target + Uniform(random, 0, 2e-6) : target - Uniform(random, 0, 1e-3);
    } catch (const EMathError&) {
    }
    TIgnore plainListener, fastListener;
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
  const __float128 x = drop * static_cast<__float128>(ELEMENTARY_CHARGE) /
                       (static_cast<__float128>(p.n) * p.T * static_cast<__float128>(BOLTZMANN_CONSTANT));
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

}  // namespace
}  // namespace ketrano
