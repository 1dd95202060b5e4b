/*
 * Checks how a separator setting is reduced to its first character and how Localize puts that
 * character in place of the points in a number's text. Characters are UTF-8, so a separator may
 * take up to four bytes, and the tests compare bytes.
 */
#include "core/decimal_separator.h"

#include <gtest/gtest.h>

#include <string>

namespace ketrano {
namespace {

struct TSettingRow {
  const char* Name;
  std::string Setting;
  std::string Expected;
};

class SeparatorFromSetting : public testing::TestWithParam<TSettingRow> {};

TEST_P(SeparatorFromSetting, IsTheFirstCharacter) {
  const TSettingRow& row = GetParam();
  EXPECT_EQ(TDecimalSeparator(row.Setting).Text(), row.Expected);
}

// The first character is taken whole: U+FF0C is three bytes, and the point after it is dropped.
// Cutting after one byte would leave an invalid separator.
INSTANTIATE_TEST_SUITE_P(
    Settings, SeparatorFromSetting,
    testing::Values(TSettingRow{"empty_means_point", "", "."}, TSettingRow{"point", ".", "."},
                    TSettingRow{"comma", ",", ","},
                    TSettingRow{"only_the_first_of_two", ",.", ","},
                    // U+066B, the Arabic decimal separator: two bytes, one character.
                    TSettingRow{"two_byte_character", "\u066b", "\u066b"},
                    TSettingRow{"two_byte_then_more", "\u066b\u066c", "\u066b"},
                    TSettingRow{"three_byte_character", "\uff0c.", "\uff0c"},
                    TSettingRow{"four_byte_character", "\U0001d7ce,", "\U0001d7ce"},
                    // A stray continuation byte or a truncated character still gives a
                    // separator, never an empty one or bytes beyond the setting.
                    TSettingRow{"stray_continuation_byte", "\x80,", "\x80"},
                    TSettingRow{"truncated_character", "\xd9", "\xd9"}),
    [](const testing::TestParamInfo<TSettingRow>& info) { return info.param.Name; });

TEST(DecimalSeparator, DefaultIsPoint) { EXPECT_EQ(TDecimalSeparator().Text(), "."); }

TEST(DecimalSeparator, LocalizeReplacesEveryPoint) {
  struct TRow {
    const char* Name;
    TDecimalSeparator Separator;
    std::string Dotted;
    std::string Expected;
  };
  // Localize works on the text alone and does not check that it is a number, so 1.2.3 has both
  // points replaced. A two-byte separator makes the text longer: 0.5 grows from three bytes to
  // four.
  const TRow rows[] = {
      {"point_keeps_the_text", ".", "-0.00500304", "-0.00500304"},
      {"comma", ",", "-0.00500304", "-0,00500304"},
      {"exponent_form", ",", "1.5e-05", "1,5e-05"},
      {"no_point", ",", "50000", "50000"},
      {"empty", ",", "", ""},
      {"every_point", ",", "1.2.3", "1,2,3"},
      {"two_byte_separator", "\u066b", "0.5", "0\u066b5"},
  };
  for (const TRow& row : rows) {
    // The rows share one test, so the name in the message tells which one failed, and the
    // remaining rows still run.
    EXPECT_EQ(row.Separator.Localize(row.Dotted), row.Expected) << row.Name;
  }
}

}  // namespace
}  // namespace ketrano
