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

}  // namespace
}  // namespace ketrano
