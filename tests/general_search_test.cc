// The general search alone, over whole sweeps, against the plain stepping search. In a sweep the
// monotone search takes every realistic cell, so that the comparisons of RunSweep never give such
// a cell to the general search; here it must give the same points, faults and reports there too.
#include "core/general_search.h"

#include <gtest/gtest.h>

#include <random>

#include "core/sweep_loop.h"
#include "core/work_limit.h"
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

void RunGeneralSweep(const TCellParameters& p, TSweepListener& listener) {
  TWorkLimit limit(listener);
  TGeneralSearch search(p, listener, limit);
  WalkVoltages(p, listener,
               [&](double voltage, double start) { return search.Search(voltage, start); });
}

TPlainComparison CompareGeneral(const TCellParameters& p) {
  return CompareWithPlain(RunGeneralSweep, p, kBudget);
}

struct TNamedCell {
  const char* Name;
  TCellParameters Parameters;
};

TCellParameters Changed(double TCellParameters::*member, double value) {
  TCellParameters p = DefaultCell();
  p.*member = value;
  return p;
}

class GeneralSearchCell : public testing::TestWithParam<TNamedCell> {};

TEST_P(GeneralSearchCell, SameAsPlainSearch) {
  const TCellParameters& p = GetParam().Parameters;
  const TPlainComparison comparison = CompareGeneral(p);
  EXPECT_TRUE(comparison.Compared) << "plain search over budget: " << Describe(p);
  EXPECT_FALSE(comparison.PlainOverran) << Describe(p);
  EXPECT_EQ(comparison.Difference, "") << Describe(p);
}

using P = TCellParameters;
INSTANTIATE_TEST_SUITE_P(
    Cells, GeneralSearchCell,
    testing::Values(TNamedCell{"default", DefaultCell()},
                    TNamedCell{"huge_shunt", Changed(&P::Rsh, 1e12)},
                    TNamedCell{"dark_cell", Changed(&P::Jph, 0)},
                    TNamedCell{"zero_saturation", Changed(&P::Jo, 0)},
                    TNamedCell{"ideality_two", Changed(&P::n, 2)}),
    [](const testing::TestParamInfo<TNamedCell>& info) { return info.param.Name; });

// Realistic cells whose searches start just below the current limit, where the plain search's
// climbs are short: every one is compared.
TEST(GeneralSearch, RealisticCellsSameAsPlainSearch) {
  std::mt19937_64 random(1616);
  for (int i = 0; i < 60; ++i) {
    const TCellParameters p =
        testing_support::StartingJustBelowTheLimit(testing_support::RealisticCell(random), random);
    const TPlainComparison comparison = CompareGeneral(p);
    ASSERT_TRUE(comparison.Compared) << Describe(p);
    EXPECT_FALSE(comparison.PlainOverran) << Describe(p);
    EXPECT_EQ(comparison.Difference, "") << Describe(p);
  }
}

}  // namespace
}  // namespace ketrano
