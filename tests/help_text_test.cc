#include "cli/help_text.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace ketrano {
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct TWrapCase {
  const char* Name;
  const char* Text;
  std::size_t Width;
  const char* Wrapped;
};

class WrappedText : public testing::TestWithParam<TWrapCase> {};

TEST_P(WrappedText, BreaksBeforeTheWordThatPassesTheWidth) {
  EXPECT_EQ(Wrapped(GetParam().Text, GetParam().Width, ".."), GetParam().Wrapped);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WrappedText,
    testing::Values(TWrapCase{"fits", "ab cd", 5, "ab cd"},
                    TWrapCase{"one_past_the_width", "ab cde", 5, "ab\n..cde"},
                    TWrapCase{"indent_not_counted", "ab cd ef gh", 5, "ab cd\n..ef gh"},
                    TWrapCase{"long_word_on_its_own_line", "a bcdefg h", 3, "a\n..bcdefg\n..h"},
                    TWrapCase{"line_break_kept", "ab\ncd ef", 9, "ab\n..cd ef"},
                    TWrapCase{"line_break_after_a_wrap", "ab cd\nef", 4, "ab\n..cd\n..ef"},
                    TWrapCase{"empty", "", 5, ""}),
    [](const testing::TestParamInfo<TWrapCase>& info) { return info.param.Name; });

// Each parameter's option says what it is, its symbol and its unit, byte for byte as before the
// table; a parameter without a unit has no brackets.
TEST(ParameterOptionHelp, DescriptionSymbolAndUnit) {
  const struct {
    TParameterId Id;
    const char* Help;
  } cases[] = {
      {TParameterId::S, "cell area S [cm^2]"},
      {TParameterId::Jo, "saturation current density Jo [A/cm^2]"},
      {TParameterId::Jph, "photocurrent density Jph [A/cm^2]"},
      {TParameterId::Rs, "series resistance Rs [ohm]"},
      {TParameterId::Rsh, "shunt resistance Rsh [ohm]"},
      {TParameterId::n, "ideality factor n"},
      {TParameterId::T, "temperature T [K]"},
  };
  ASSERT_EQ(std::size(cases), kFormParameters.size());
  for (const auto& c : cases) EXPECT_EQ(ParameterOptionHelp(ParameterRow(c.Id)), c.Help);
}

// The description's lines hold at most 88 characters; each example's effect starts in column 47
// (on the command's line, or below a long command) and its lines reach at most column 93.
TEST(Help, DescriptionAndExamplesKeepTheirColumns) {
  const std::vector<std::string> description = Lines(HelpDescription());
  ASSERT_GE(description.size(), 2u);
  for (const std::string& line : description) EXPECT_LE(line.size(), 88u) << line;
  const std::vector<std::string> footer = Lines(HelpFooter());
  ASSERT_GE(footer.size(), 3u);
  EXPECT_EQ(footer[1], "Examples:");
  std::size_t examples = 0;
  for (std::size_t i = 2; i < footer.size() && !footer[i].empty(); ++i) {
    const std::string& line = footer[i];
    EXPECT_LE(line.size(), 93u) << line;
    examples += line.starts_with("  ketrano-cli ");
    // A command that reaches the effect's column has its line to itself.
    if (line.find("  ", 2) == std::string::npos) continue;
    ASSERT_GT(line.size(), 47u) << line;
    EXPECT_NE(line[47], ' ') << line;
    EXPECT_EQ(line[46], ' ') << line;
  }
  EXPECT_EQ(examples, 18u);
}

}  // namespace
}  // namespace ketrano
