/*
 * Checks that FormatFixed writes a double as decimal text and that SignificantDigits gives
 * correctly rounded digits with a decimal exponent. Table rows pin chosen cases, then a random
 * sweep compares FormatFixed with ByTheDefinition, which applies the same rule to a string of
 * digits. ByTheDefinition takes its 18 digits from SignificantDigits, so the sweep shows agreement
 * between the two roads, while the digits themselves are checked by the rows of Significant.
 */
#include "core/fixed_decimal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <limits>
#include <string>

namespace ketrano {
namespace {

struct TFixedRow {
  const char* Name;
  double Value;
  int Decimals;
  std::string Expected;
  // The defaults let a row stop after Expected. A grouped row has to spell out its separator too,
  // because Group comes last.
  std::string Separator = ".";
  std::string Group = "";
};

class FixedText : public testing::TestWithParam<TFixedRow> {};

TEST_P(FixedText, FollowsThePattern) {
  const TFixedRow& row = GetParam();
  EXPECT_EQ(FormatFixed(row.Value, row.Decimals, row.Separator, row.Group), row.Expected);
}

constexpr double kInf = std::numeric_limits<double>::infinity();

// Name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores. The row 2.5 at 0 decimals expects 3, where ties to even would give 2. Doubles near
// 123456789012345678 are 16 apart, so the text ending in 680 is the stored value itself.
INSTANTIATE_TEST_SUITE_P(
    Rows, FixedText,
    testing::Values(
        TFixedRow{"zero", 0.0, 6, "0"}, TFixedRow{"negative_zero", -0.0, 3, "0"},
        TFixedRow{"below_one", 0.005, 3, "0.005"},
        TFixedRow{"leading_fraction_zeros", 0.000012, 6, "0.000012"},
        TFixedRow{"negative_rounding_to_zero", -0.0004, 3, "0"},
        TFixedRow{"half_away_from_zero", 0.0005, 3, "0.001"},
        TFixedRow{"negative_half_away_from_zero", -0.0005, 3, "-0.001"},
        TFixedRow{"carry_through_every_digit", 999.9995, 3, "1000"},
        TFixedRow{"carry_below_one", 0.9999996, 6, "1"},
        TFixedRow{"trailing_zeros_dropped", 2.5, 6, "2.5"},
        // 0.1 + 0.2 = 0.30000000000000004: the 18 digits round the noise away.
        TFixedRow{"binary_noise_dropped", 0.1 + 0.2, 6, "0.3"},
        // The first rounding to 18 digits decides before the second: 0.0000315 is stored as
        // 3.14999999999999999...e-5, which reads 3.15000000000000000e-5 at 18 digits.
        TFixedRow{"eighteen_digits_first", 0.0000315, 6, "0.000032"},
        TFixedRow{"integer_digits_kept", 123456789012345678.0, 6, "123456789012345680"},
        TFixedRow{"no_decimals", 2.5, 0, "3"},
        TFixedRow{"grouped", 1234567.25, 3, "1,234,567.25", ".", ","},
        TFixedRow{"grouped_negative", -1234.5, 3, "-1.234,5", ",", "."},
        TFixedRow{"group_of_three_not_split", 999.0, 3, "999", ".", ","},
        TFixedRow{"comma", -12.5, 6, "-12,5", ","},
        TFixedRow{"two_byte_separator", 0.66, 6, "0\u066b66", "\u066b"},
        TFixedRow{"two_byte_group", 12345.5, 3, "12\u066c345\u066b5", "\u066b", "\u066c"},
        TFixedRow{"positive_infinity", kInf, 6, "INF"},
        TFixedRow{"negative_infinity", -kInf, 3, "-INF"},
        TFixedRow{"nan", std::numeric_limits<double>::quiet_NaN(), 6, "NAN"}),
    [](const testing::TestParamInfo<TFixedRow>& info) { return info.param.Name; });

// The pattern worked out from its definition: the 18 significant digits, then the digit after the
// last decimal decides, half away from zero. Most values take a shorter road in extended
// arithmetic; values just around the ties of that rounding (k + 0.5 units of the last decimal,
// a few doubles either side) and values across many magnitudes must read the same.
std::string ByTheDefinition(double value, int decimals) {
  const TSignificantDigits d = SignificantDigits(value, 18);
  // Zeros between the decimal point and the first significant digit: 0.005 has exponent -3 and
  // gets two, so the string starts "005". From exponent -1 upwards there are none.
  std::string digits(static_cast<std::size_t>(std::max(-(d.Exponent + 1), 0)), '0');
  digits += d.Digits;  // from the first decimal place or the first integer digit on
  const std::size_t integers = static_cast<std::size_t>(std::max(d.Exponent + 1, 0));
  // Pads before the cut below, whose resize has no fill character and would append NULs. A value
  // near 3e19 has 20 integer digits but only 18 significant ones, so the rest must be '0'.
  digits.resize(std::max(digits.size(), integers + static_cast<std::size_t>(decimals) + 1), '0');
  digits.resize(integers + static_cast<std::size_t>(decimals) + 1);
  // The one digit kept past the last decimal decides alone. The digits are those of the magnitude,
  // so rounding up here moves negative values away from zero as well.
  const bool up = digits.back() >= '5';
  digits.pop_back();
  std::string rounded = digits;
  if (up) {
    std::size_t k = rounded.size();
    while (k > 0 && rounded[k - 1] == '9') rounded[--k] = '0';
    // Every digit was a 9: "999999" has become "000000" and gains a leading 1, giving "1000000".
    if (k == 0) {
      rounded.insert(rounded.begin(), '1');
    } else {
      ++rounded[k - 1];
    }
  }
  // Splits from the right because a carry may have added an integer digit: "1000000" with 3
  // decimals gives "1000" and "000", where the earlier integer count of 3 would be wrong.
  std::string integer = rounded.substr(0, rounded.size() - static_cast<std::size_t>(decimals));
  std::string fraction = rounded.substr(integer.size());
  // With zeros only, the search returns npos and the min clears the whole string, which then
  // becomes "0". In the fraction below, npos + 1 wraps to 0 and likewise erases everything.
  integer.erase(0, std::min(integer.find_first_not_of('0'), integer.size()));
  if (integer.empty()) integer = "0";
  fraction.erase(fraction.find_last_not_of('0') + 1);
  // The sign is decided after rounding, so -0.0004 at 3 decimals reads "0" and not "-0".
  const std::string sign = value < 0 && (integer != "0" || !fraction.empty()) ? "-" : "";
  return sign + integer + (fraction.empty() ? "" : "." + fraction);
}

TEST(FixedText, ReadsAsItsDefinitionAroundEveryKindOfTie) {
  std::mt19937_64 random(20261216);
  for (int k = 0; k < 300'000; ++k) {
    const int decimals = static_cast<int>(random() % 10);
    double value = 0;
    if (k % 2 == 0) {
      // Below 10^11 the added 0.5 is exact in a double, so only the division that follows can
      // round.
      const double tie = static_cast<double>(random() % 100'000'000'000) + 0.5;
      // With no extra power the 5 lands on the deciding digit, as in 12.5 / 10^2 = 0.125 at 2
      // decimals. One or two extra powers push it further right, where it must not decide.
      value = tie / std::pow(10.0, decimals + static_cast<int>(random() % 3));
      // Moves up to three doubles away from the quotient, upwards or towards zero. The value is
      // still positive here, which is why the random sign is applied only afterwards.
      for (int step = static_cast<int>(random() % 7) - 3; step != 0; step += step > 0 ? -1 : 1) {
        value = std::nextafter(value, step > 0 ? 1e300 : 0.0);
      }
    } else {
      // Spreads values evenly over magnitudes from about 2e-9 to 3.5e19, so some round to zero and
      // others have more integer digits than the 18 taken.
      value = std::exp(std::uniform_real_distribution<double>(-20, 45)(random));
    }
    if (random() % 2 == 0) value = -value;
    ASSERT_EQ(FormatFixed(value, decimals, "."), ByTheDefinition(value, decimals))
        << std::hexfloat << value << " " << decimals;
  }
}

// Exponent is the power of ten of the first digit: 0.25 is "25" with -1, and 1e300 is "100" with
// 300.
struct TDigitsRow {
  const char* Name;
  double Value;
  int Precision;
  std::string Digits;
  int Exponent;
};

class Significant : public testing::TestWithParam<TDigitsRow> {};

TEST_P(Significant, DigitsAreCorrectlyRounded) {
  const TDigitsRow& row = GetParam();
  const TSignificantDigits d = SignificantDigits(row.Value, row.Precision);
  EXPECT_EQ(d.Digits, row.Digits);
  EXPECT_EQ(d.Exponent, row.Exponent);
}

// Ties go to even here but away from zero in FormatFixed. Asking for only the digits to be shown
// would turn 0.125 at 2 decimals into 0.12 instead of 0.13.
INSTANTIATE_TEST_SUITE_P(
    Rows, Significant,
    testing::Values(TDigitsRow{"one_digit", 7.0, 1, "7", 0},
                    TDigitsRow{"magnitude_of_negative", -0.25, 2, "25", -1},
                    // 0.125 and 0.375 are exact in binary: true ties go to the even digit.
                    TDigitsRow{"exact_tie_to_even_down", 0.125, 2, "12", -1},
                    TDigitsRow{"exact_tie_to_even_up", 0.375, 2, "38", -1},
                    TDigitsRow{"eighteen_digits", 1.0 / 3, 18, "333333333333333315", -1},
                    TDigitsRow{"three_digit_exponent", 1e300, 3, "100", 300},
                    TDigitsRow{"smallest_denormal", 4.9406564584124654e-324, 2, "49", -324}),
    [](const testing::TestParamInfo<TDigitsRow>& info) { return info.param.Name; });

}  // namespace
}  // namespace ketrano
