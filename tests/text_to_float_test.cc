#include "core/text_to_float.h"

#include <gtest/gtest.h>

#include <locale.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "core/float_faults.h"

namespace ketrano {
namespace {

struct TAccepted {
  const char* Name;
  std::string Text;
  double Expected;
  std::string Separator = ".";
};

class AcceptedText : public testing::TestWithParam<TAccepted> {};

TEST_P(AcceptedText, ConvertsToExpectedDouble) {
  const TAccepted& c = GetParam();
  const TConversion result = TryTextToFloat(c.Text, c.Separator);
  ASSERT_EQ(result.Status, TConversionStatus::Ok) << "'" << c.Text << "'";
  // Bitwise, so that the sign of zero and the last bit count.
  EXPECT_EQ(std::signbit(result.Value), std::signbit(c.Expected));
  EXPECT_EQ(result.Value, c.Expected) << std::hexfloat << result.Value << " vs " << c.Expected;
  EXPECT_EQ(TextToFloat(c.Text, c.Separator), result.Value);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, AcceptedText,
    testing::Values(
        TAccepted{"plain", "0.5", 0.5}, TAccepted{"integer", "50000", 50000.0},
        TAccepted{"exponent", "1e-13", 1e-13}, TAccepted{"capital_exponent", "2E3", 2000.0},
        TAccepted{"spaces_around", "  0.5   ", 0.5}, TAccepted{"plus_sign", "+7", 7.0},
        TAccepted{"minus_sign", "-0.25", -0.25},
        TAccepted{"separator_alone", ".", 0.0}, TAccepted{"minus_separator_alone", "-.", -0.0},
        TAccepted{"minus_zero", "-0", -0.0},
        TAccepted{"leading_separator", ".5", 0.5}, TAccepted{"trailing_separator", "5.", 5.0},
        TAccepted{"exponent_letter_alone", "1e", 1.0},
        TAccepted{"exponent_sign_alone", "1e+", 1.0},
        TAccepted{"separator_then_exponent", ".e7", 0.0},
        TAccepted{"minus_separator_empty_exponent", "-.e+", -0.0},
        TAccepted{"exponent_with_plus", "1.5e+2", 150.0},
        TAccepted{"exponent_leading_zeros", "1e0000000000002", 100.0},
        TAccepted{"exponent_499_then_digit", "1e-4990", 0.0},
        TAccepted{"exponent_500_exactly", "1e-500", 0.0},
        TAccepted{"many_fraction_zeros", "0.0000000000000000000000000000001", 1e-31},
        TAccepted{"long_mantissa", "123456789012345678901234567890", 1.2345678901234568e29},
        TAccepted{"denormal", "4.9e-324", 4.9406564584124654e-324},
        TAccepted{"below_double_range", "1e-400", 0.0},
        TAccepted{"below_extended_range", "1e-4999", 0.0},
        TAccepted{"negative_below_range", "-1e-400", -0.0},
        TAccepted{"double_max", "1.7976931348623157e308", 1.7976931348623157e308},
        // Between DBL_MAX and the midpoint DBL_MAX + ulp/2 = 1.7976931348623158079372...e308:
        // finite after rounding, so no overflow, with either sign.
        TAccepted{"below_overflow_midpoint", "1.7976931348623158e308", 1.7976931348623157e308},
        TAccepted{"below_overflow_midpoint_negative", "-1.7976931348623158e308",
                  -1.7976931348623157e308},
        // Just below the tie between the midpoint and its extended neighbour below (the midpoint
        // minus 2^959 = 1.79769313486231580788856...e308): extended rounding lands below the
        // midpoint, double rounding on DBL_MAX.
        TAccepted{"below_extended_tie_under_midpoint", "1.797693134862315807888e308",
                  1.7976931348623157e308},
        TAccepted{"comma_separator", "0,5", 0.5, ","},
        TAccepted{"comma_separator_exponent", " -1,25E-1 ", -0.125, ","},
        // The value is rounded to extended precision first and then to double; these two differ
        // from a single correct rounding to double by one unit in the last place.
        TAccepted{"double_rounding_up", "89255e-22", 0x1.494af6ce5222p-57},
        TAccepted{"double_rounding_tie_to_even", "9007199254740993.0001", 9007199254740992.0}),
    [](const testing::TestParamInfo<TAccepted>& info) { return info.param.Name; });

struct TRejected {
  const char* Name;
  std::string Text;
  std::string Separator = ".";
};

class RejectedText : public testing::TestWithParam<TRejected> {};

TEST_P(RejectedText, RaisesConversionErrorQuotingWholeText) {
  const TRejected& c = GetParam();
  EXPECT_EQ(TryTextToFloat(c.Text, c.Separator).Status, TConversionStatus::NotANumber);
  try {
    TextToFloat(c.Text, c.Separator);
    FAIL() << "accepted '" << c.Text << "'";
  } catch (const EConvertError& error) {
    EXPECT_EQ(std::string(error.what()), "'" + c.Text + "' は浮動小数点数ではありません");
    EXPECT_EQ(error.Text(), c.Text);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, RejectedText,
    testing::Values(
        TRejected{"empty", ""}, TRejected{"only_spaces", "   "}, TRejected{"lone_minus", "-"},
        TRejected{"lone_plus", "+"}, TRejected{"starts_with_exponent", "e5"},
        TRejected{"sign_then_exponent", "-e5"}, TRejected{"blank_after_sign", "- 5"},
        TRejected{"tab_before", "\t0.5"}, TRejected{"tab_after", "0.5\t"},
        TRejected{"ideographic_space_after", "0.5　"}, TRejected{"comma_with_dot_locale", "1,5"},
        TRejected{"dot_with_comma_locale", "1.5", ","}, TRejected{"letter_after", "0.5a"},
        TRejected{"second_separator", "1.2.3"}, TRejected{"thousands_separator", "1,000"},
        TRejected{"space_inside", "1 000"}, TRejected{"two_signs", "+-1"},
        TRejected{"exponent_digit_left_over", "1e5000"},
        TRejected{"exponent_digit_left_over_negative", "1e-00005000"},
        TRejected{"beyond_extended_range", "1e4999"},
        TRejected{"beyond_extended_range_negative", "-1e4933"},
        TRejected{"hex", "0x10"}, TRejected{"infinity_word", "inf"}, TRejected{"nan_word", "nan"},
        TRejected{"fullwidth_digit", "１"}),
    [](const testing::TestParamInfo<TRejected>& info) { return info.param.Name; });

struct TOverflowing {
  const char* Name;
  std::string Text;
};

class OverflowingText : public testing::TestWithParam<TOverflowing> {};

TEST_P(OverflowingText, RaisesOverflowFault) {
  const std::string& text = GetParam().Text;
  EXPECT_EQ(TryTextToFloat(text, ".").Status, TConversionStatus::Overflow);
  try {
    TextToFloat(text, ".");
    FAIL() << "accepted '" << text << "'";
  } catch (const EMathError& error) {
    EXPECT_EQ(error.Kind(), TFaultKind::Overflow);
    EXPECT_STREQ(error.what(), "浮動小数点数のオーバーフロー");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, OverflowingText,
    testing::Values(TOverflowing{"just_above_double", "1e309"},
                    TOverflowing{"negative", "-1e309"},
                    TOverflowing{"exponent_500", "1e500"},
                    TOverflowing{"extended_max", "1.18e4932"},
                    // Above DBL_MAX by more than half an ulp: rounds to infinity.
                    TOverflowing{"rounds_to_infinity", "1.7976931348623159e308"},
                    TOverflowing{"rounds_to_infinity_negative", "-1.7976931348623159e308"},
                    TOverflowing{"overflow_midpoint", "1.797693134862315807937289714053e308"},
                    TOverflowing{"overflow_midpoint_negative",
                                 "-1.797693134862315807937289714053e308"},
                    // Below the midpoint, but extended rounding takes it onto the midpoint,
                    // which then rounds to infinity: the value is rounded to extended first.
                    TOverflowing{"rounds_onto_midpoint_in_extended",
                                 "1.797693134862315807889e308"}),
    [](const testing::TestParamInfo<TOverflowing>& info) { return info.param.Name; });


// Texts of at most 19 significant digits with a decimal exponent within 27 are read by one
// extended multiplication or division; every other text by the C library's correctly rounded
// reading. Both roads must give the same double, including where rounding to extended and then to
// double differs from rounding once: texts made around the halfway points between doubles catch
// a road that rounds twice differently, and random texts a wrong power of ten.
TEST(TextToFloat, EveryTextOfTheShortRoadReadsAsTheCLibraryReadsIt) {
  const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  ASSERT_NE(c, static_cast<locale_t>(nullptr));
  std::mt19937_64 random(20261216);
  const auto check = [&](const std::string& text) {
    const TConversion read = TryTextToFloat(text, ".");
    ASSERT_EQ(read.Status, TConversionStatus::Ok) << text;
    const double expected = static_cast<double>(strtold_l(text.c_str(), nullptr, c));
    ASSERT_EQ(std::bit_cast<std::uint64_t>(read.Value), std::bit_cast<std::uint64_t>(expected))
        << text;
  };
  char buffer[64];
  for (int k = 0; k < 200'000; ++k) {
    // Random digits, 1 to 20 of them (20 takes the library's road), the point anywhere.
    // Built a character at a time: GCC 12 at -O3 warns falsely (-Wrestrict) on inserting into
    // a string and on "e" + a temporary.
    const int digits = 1 + static_cast<int>(random() % 20);
    const int pointAt = static_cast<int>(random() % static_cast<unsigned>(digits + 1));
    std::string text;
    for (int d = 0; d <= digits; ++d) {
      if (d == pointAt) text += '.';
      if (d < digits) text += static_cast<char>('0' + random() % 10);
    }
    text += 'e';
    text += std::to_string(static_cast<int>(random() % 61) - 30);
    check(text);
    // A double's shortest text and the exact midpoints next to it, to 19 digits.
    const double value =
        std::ldexp(static_cast<double>(random() >> 11), -static_cast<int>(random() % 80));
    for (const double near : {value, std::nextafter(value, 0.0), std::nextafter(value, 1e300)}) {
      const long double midpoint = (static_cast<long double>(value) + near) / 2;
      // Written in the C locale: the test runs in locales whose decimal point is a comma.
      const locale_t before = uselocale(c);
      std::snprintf(buffer, sizeof buffer, "%.18Le", midpoint);
      uselocale(before);
      check(buffer);
    }
  }
  freelocale(c);
}

}  // namespace
}  // namespace ketrano
