/*
 * Checks the text FormatResult gives for a double: at most six decimals below 1e18 in magnitude,
 * and scientific form with up to 15 significant digits from there on. A single table drives one
 * parameterized test, with a point as separator unless the row names another. The rows cluster
 * where the text could easily change: ties at the seventh decimal, carries, signs on values that
 * round to zero, and the switch between the two forms.
 */
#include "core/format_result.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace ketrano {
namespace {

struct TFormatCase {
  const char* Name;
  double Value;
  std::string Expected;
  std::string Separator = ".";
};

class Format : public testing::TestWithParam<TFormatCase> {};

TEST_P(Format, GivesDisplayText) {
  const TFormatCase& c = GetParam();
  EXPECT_EQ(FormatResult(c.Value, c.Separator), c.Expected);
}

constexpr double kInf = std::numeric_limits<double>::infinity();
// Doubles just below 1e18 are 128 apart, so this literal is nearest to 1e18 itself. The assertion
// stops the build if the compiler reads it otherwise, since the row of nines below relies on it.
static_assert(999999999999999999.9 == 1e18);

// 1/128 is exactly 0.0078125, so its seventh decimal is a true 5 and gives 0.007813. Large values
// show what the double holds and not what the source says: near 123456789012345.67 doubles are
// 1/64 apart, the stored value ends in .671875, and 18 significant digits leave three decimals,
// .672. The separator rows repeat in scientific form because the mantissa has to use the same
// separator.
INSTANTIATE_TEST_SUITE_P(
    Pattern, Format,
    testing::Values(
        TFormatCase{"whole_number", 2.0, "2"}, TFormatCase{"half", 0.5, "0.5"},
        TFormatCase{"negative", -0.25, "-0.25"}, TFormatCase{"zero", 0.0, "0"},
        TFormatCase{"negative_zero", -0.0, "0"},
        TFormatCase{"negative_rounding_to_zero", -2e-7, "0"},
        TFormatCase{"small_rounding_to_zero", 2e-7, "0"},
        TFormatCase{"seventh_decimal_below_half_rounds_down", 0.0049994, "0.004999"},
        TFormatCase{"sixth_decimal_kept", 0.000001, "0.000001"},
        TFormatCase{"exact_half_rounds_away", 1.0 / 128, "0.007813"},
        TFormatCase{"negative_exact_half_rounds_away", -1.0 / 128, "-0.007813"},
        // 5e-7 is stored as 4.99999999999999977e-7: its 18 digits decide, not a decimal 5.
        TFormatCase{"below_half_after_18_digits", 5e-7, "0"},
        // 0.0000315 is stored as 0.00003149999999999999995...; at 18 significant digits it reads
        // 0.0000315000000000000000, whose seventh decimal 5 rounds up.
        TFormatCase{"eighteen_digits_first", 0.0000315, "0.000032"},
        TFormatCase{"carry_into_integer", 9.9999996, "10"},
        TFormatCase{"carry_negative", -0.9999999, "-1"},
        TFormatCase{"trailing_zeros_dropped", 1.5000001, "1.5"},
        TFormatCase{"voc", 0.66000000000000003, "0.66"},
        TFormatCase{"large_with_decimals", 1234567.123456789, "1234567.123457"},
        TFormatCase{"twelve_integer_digits", 123456789012.123456, "123456789012.123459"},
        TFormatCase{"fifteen_integer_digits", 123456789012345.67, "123456789012345.672"},
        TFormatCase{"eighteen_integer_digits", 123456789012345678.0, "123456789012345680"},
        TFormatCase{"scientific_from_1e18", 1e18, "1E18"},
        TFormatCase{"scientific_negative", -1.5e20, "-1.5E20"},
        TFormatCase{"scientific_rounded_to_15", 1.23456789012345678e25, "1.23456789012346E25"},
        // No double below 1e18 rounds up into the scientific form (the row after this one is the
        // largest); a decimal text of nines just below 1e18 is the double 1e18 itself.
        TFormatCase{"nines_just_below_1e18_are_the_double_1e18", 999999999999999999.9, "1E18"},
        TFormatCase{"largest_double_below_1e18_stays_fixed", 999999999999999872.0,
                    "999999999999999872"},
        TFormatCase{"double_max", 1.7976931348623157e308, "1.79769313486232E308"},
        TFormatCase{"denormal", 4.9406564584124654e-324, "0"},
        TFormatCase{"positive_infinity", kInf, "INF"},
        TFormatCase{"negative_infinity", -kInf, "-INF"},
        TFormatCase{"nan", std::numeric_limits<double>::quiet_NaN(), "NAN"},
        TFormatCase{"comma_separator", -12.5, "-12,5", ","},
        TFormatCase{"comma_scientific", 2.5e19, "2,5E19", ","},
        TFormatCase{"two_byte_separator", 5.0244, "5\u066b0244", "\u066b"},
        TFormatCase{"two_byte_separator_scientific", -2.5e19, "-2\u066b5E19", "\u066b"}),
    [](const testing::TestParamInfo<TFormatCase>& info) { return info.param.Name; });

}  // namespace
}  // namespace ketrano
