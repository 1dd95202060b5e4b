// The monotone search alone, over whole sweeps, against the plain stepping search, on cells it
// covers; and which cells it covers.
#include "core/monotone_search.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "core/sweep_loop.h"
#include "core/work_limit.h"
#include "tests/support/counting_listener.h"
#include "tests/support/default_cell.h"
#include "tests/support/random_cells.h"
#include "tests/support/sweep_recorder.h"

namespace ketrano {
namespace {

using testing_support::CompareWithPlain;
using testing_support::DefaultCell;
using testing_support::Describe;
using testing_support::TPlainComparison;

// Plain runs longer than this are not compared; the named cells all fit.
constexpr std::uint64_t kBudget = 10'000'000;

// The sweep by the monotone search alone; a search it leaves undecided fails the test.
void RunMonotoneSweep(const TCellParameters& p, TSweepListener& listener) {
  TWorkLimit limit(listener);
  TMonotoneSearch search(p, limit);
  ASSERT_TRUE(search.Covers(kFirstVoltage, kVoltageLimit, FirstStartCurrent(p))) << Describe(p);
  WalkVoltages(p, listener, [&](double voltage, double start) {
    const TMonotoneSearch::TOutcome outcome = search.Search(voltage, start);
    EXPECT_TRUE(outcome.Decided()) << "V=" << voltage << " " << Describe(p);
    return outcome.Accepted();
  });
}

TPlainComparison CompareMonotone(const TCellParameters& p) {
  return CompareWithPlain(RunMonotoneSweep, p, kBudget);
}

struct TNamedCell {
  const char* Name;
  TCellParameters Parameters;
  bool Covered;
};

TCellParameters Changed(double TCellParameters::*member, double value) {
  TCellParameters p = DefaultCell();
  p.*member = value;
  return p;
}

class MonotoneSearchCell : public testing::TestWithParam<TNamedCell> {};

// The search covers a cell's sweep exactly where the residual rises with the current and no
// candidate can fault or meet the range error, and a covered sweep is the plain search's.
TEST_P(MonotoneSearchCell, CoversTheSafeCellsAndMatchesThePlainSearchThere) {
  const TNamedCell& c = GetParam();
  testing_support::TCountingListener listener;
  TWorkLimit limit(listener);
  const TMonotoneSearch search(c.Parameters, limit);
  ASSERT_EQ(search.Covers(kFirstVoltage, kVoltageLimit, FirstStartCurrent(c.Parameters)),
            c.Covered);
  if (!c.Covered) return;
  const TPlainComparison comparison = CompareMonotone(c.Parameters);
  EXPECT_TRUE(comparison.Compared) << "plain search over budget";
  EXPECT_FALSE(comparison.PlainOverran);
  EXPECT_EQ(comparison.Difference, "");
}

using P = TCellParameters;
INSTANTIATE_TEST_SUITE_P(
    Cells, MonotoneSearchCell,
    testing::Values(TNamedCell{"default", DefaultCell(), true},
                    TNamedCell{"huge_shunt", Changed(&P::Rsh, 1e12), true},
                    TNamedCell{"dark_cell", Changed(&P::Jph, 0), true},
                    TNamedCell{"zero_saturation", Changed(&P::Jo, 0), true},
                    // The residual falls with the current where the diode term dominates.
                    TNamedCell{"negative_saturation", Changed(&P::Jo, -1e-13), false},
                    // exp's range error at the higher voltages.
                    TNamedCell{"cold_cell", Changed(&P::T, 10), false},
                    // The shunt term overflows.
                    TNamedCell{"tiny_shunt", Changed(&P::Rsh, 1e-320), false}),
    [](const testing::TestParamInfo<TNamedCell>& info) { return info.param.Name; });

// Realistic cells whose searches start just below the current limit, where the plain search's
// climbs are short: every one is covered and compared.
TEST(MonotoneSearch, RealisticCellsSameAsPlainSearch) {
  std::mt19937_64 random(1617);
  for (int i = 0; i < 60; ++i) {
    const TCellParameters p =
        testing_support::StartingJustBelowTheLimit(testing_support::RealisticCell(random), random);
    const TPlainComparison comparison = CompareMonotone(p);
    ASSERT_TRUE(comparison.Compared) << Describe(p);
    EXPECT_FALSE(comparison.PlainOverran) << Describe(p);
    EXPECT_EQ(comparison.Difference, "") << Describe(p);
  }
}

// What lies below the band stays below it as the voltage rises, which lets a search end every
// later search from the same start without a look: for a Below verdict at candidate q and voltage
// V (r_d + W < -tol, or r^ + W < -tol from the extended evaluation), the computed residual r^ of
// every candidate up to q at every later voltage of the sweep lies below r_d + W and r^ + W at
// (V, q). Cells the monotone search takes, candidates from the first start to the limit.
TEST(MonotoneSearch, BelowTheBandStaysBelowAtLaterVoltages) {
  std::mt19937_64 random(1901);
  TCurrentCandidates candidates;
  int checked = 0, nearlyEqual = 0;
  for (int i = 0; i < 40'000; ++i) {
    TCellParameters p = testing_support::RealisticCell(random);
    if (i % 3 == 1) p.Rsh = testing_support::LogUniform(random, 1e9, 1e12);  // little fall
    const double start = FirstStartCurrent(p);
    const TDoubleEquation quick(p);
    if (!quick.Covers(kFirstVoltage, kVoltageLimit, start, kCurrentLimit)) continue;
    candidates.Reset(start, kCurrentLimit);
    const std::int64_t count = candidates.Count();
    if (count < 1) continue;
    const auto steps = static_cast<std::uint64_t>(kVoltageGrid.size());
    const std::size_t step = random() % (steps - 1);
    const std::size_t later = step + 1 + (i % 2 ? 0 : random() % (steps - 1 - step));
    const std::int64_t q =
        i % 2 ? count - 1 : static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(count));
    const std::int64_t k =
        i % 3 ? q : static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(q + 1));
    const double voltage = kVoltageGrid[step].Voltage;
    const TCellEquation equation(p);
    const TDoubleEvaluation atQ = quick.Evaluate(voltage, candidates.At(q));
    const double exactAtQ = equation.Evaluate(voltage, candidates.At(q)).R;
    const TEvaluation laterAtK = equation.Evaluate(kVoltageGrid[later].Voltage, candidates.At(k));
    const std::string where = Describe(p) + " step=" + std::to_string(step) +
                              " later=" + std::to_string(later) + " k=" + std::to_string(k) +
                              " q=" + std::to_string(q);
    ASSERT_FALSE(laterAtK.Faulted || laterAtK.RangeError) << where;
    ASSERT_LE(laterAtK.R, atQ.R + atQ.Bound) << where;
    ASSERT_LE(laterAtK.R, exactAtQ + atQ.Bound) << where;
    ++checked;
    // Where the residual hardly falls the comparison is close: a residual that rose with the
    // voltage would fail it.
    nearlyEqual += k == q && atQ.R + atQ.Bound - laterAtK.R < 1e-3 * kTolerance;
  }
  std::printf("checked %d, %d of them within 1e-3 tol\n", checked, nearlyEqual);
  EXPECT_GT(checked, 30'000);
  EXPECT_GT(nearlyEqual, 800);
}

}  // namespace
}  // namespace ketrano
