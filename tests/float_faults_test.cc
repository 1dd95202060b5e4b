/*
 * Checks how extended-precision results are classified when they are stored as doubles, and how a
 * quotient's fault is told. The store rows sit on both sides of the value where rounding to double
 * first gives infinity, and each goes through FaultOfStore, which reports the fault, and
 * StoreFinite, which throws it. The quotient rows separate a zero divisor from a result that is
 * merely too large.
 */
#include "core/float_faults.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <optional>

namespace ketrano {
namespace {

// DBL_MAX + half an ulp of it, (2^54 - 1) * 2^970: the midpoint between DBL_MAX and 2^1024, exact
// in extended precision. Storing rounds to nearest with ties to even, so everything below it
// becomes DBL_MAX and the midpoint itself goes to infinity.
constexpr long double kOverflowMidpoint = 0x1.fffffffffffff8p+1023L;
// The extended neighbour below the midpoint (64-bit significand: one unit is 2^960 there).
const long double kBelowMidpoint = std::nextafter(kOverflowMidpoint, 0.0L);

struct TStoreRow {
  const char* Name;
  long double Value;
  std::optional<TFaultKind> Fault;
  double Stored;  // when there is no fault
};

class StoreRule : public testing::TestWithParam<TStoreRow> {};

// Runs both functions on each row so that they cannot drift apart: without a fault they must give
// the same double, and with one StoreFinite must throw the kind that FaultOfStore returned. The
// stored value is not compared after a fault, so Stored is only a filler in those rows.
TEST_P(StoreRule, FaultsExactlyWhenTheRoundedValueIsNotFinite) {
  const TStoreRow& row = GetParam();
  double stored = 0;
  EXPECT_EQ(FaultOfStore(row.Value, stored), row.Fault);
  if (!row.Fault) {
    EXPECT_EQ(stored, row.Stored);
    EXPECT_EQ(StoreFinite(row.Value), row.Stored);
  } else {
    try {
      StoreFinite(row.Value);
      FAIL() << "no fault";
    } catch (const EMathError& error) {
      EXPECT_EQ(error.Kind(), *row.Fault);
    }
  }
}

// The neighbour below the midpoint still stores as DBL_MAX, while the midpoint overflows. 2^-1100
// lies under the smallest denormal, 2^-1074, and becomes 0 without a fault.
INSTANTIATE_TEST_SUITE_P(
    Rows, StoreRule,
    testing::Values(
        TStoreRow{"double_max", DBL_MAX, std::nullopt, DBL_MAX},
        TStoreRow{"just_below_midpoint", kBelowMidpoint, std::nullopt, DBL_MAX},
        TStoreRow{"just_below_midpoint_negative", -kBelowMidpoint, std::nullopt, -DBL_MAX},
        TStoreRow{"midpoint", kOverflowMidpoint, TFaultKind::Overflow, 0},
        TStoreRow{"midpoint_negative", -kOverflowMidpoint, TFaultKind::Overflow, 0},
        TStoreRow{"above_double_range", 0x1p1024L, TFaultKind::Overflow, 0},
        TStoreRow{"below_double_range_is_quiet", 0x1p-1100L, std::nullopt, 0},
        TStoreRow{"nan_is_invalid", std::numeric_limits<long double>::quiet_NaN(),
                  TFaultKind::InvalidOp, 0}),
    [](const testing::TestParamInfo<TStoreRow>& info) { return info.param.Name; });

// The second check holds only for a 64-bit significand, where one unit just under 2^1024 is
// 2^(1023-63) = 2^960. With another long double format the rows above would not test the boundary
// they name.
TEST(StoreRule, MidpointConstantsAreWhatTheyClaim) {
  EXPECT_EQ(kOverflowMidpoint, static_cast<long double>(DBL_MAX) + 0x1p970L);
  EXPECT_EQ(kOverflowMidpoint - kBelowMidpoint, 0x1p960L);
}

struct TQuotientRow {
  const char* Name;
  long double Numerator;
  long double Denominator;
  std::optional<TFaultKind> Fault;
};

class QuotientRule : public testing::TestWithParam<TQuotientRow> {};

TEST_P(QuotientRule, TellsDivisionByZeroFromOverflow) {
  const TQuotientRow& row = GetParam();
  double out = 0;
  EXPECT_EQ(FaultOfQuotient(row.Numerator, row.Denominator, out), row.Fault);
}

// 2^1000 / 2^-100 = 2^1100 is finite in extended precision, so its overflow comes from the double
// range and not from the division. Zero over zero is an invalid operation and not a division by
// zero.
INSTANTIATE_TEST_SUITE_P(
    Rows, QuotientRule,
    testing::Values(TQuotientRow{"ordinary", 1, 4, std::nullopt},
                    TQuotientRow{"by_zero", 1, 0, TFaultKind::ZeroDivide},
                    TQuotientRow{"negative_by_zero", -1, 0, TFaultKind::ZeroDivide},
                    TQuotientRow{"zero_by_zero", 0, 0, TFaultKind::InvalidOp},
                    TQuotientRow{"rounds_below_midpoint", kBelowMidpoint, 1, std::nullopt},
                    TQuotientRow{"too_large", 0x1p1000L, 0x1p-100L, TFaultKind::Overflow}),
    [](const testing::TestParamInfo<TQuotientRow>& info) { return info.param.Name; });

}  // namespace
}  // namespace ketrano
