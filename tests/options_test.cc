#include "cli/options.h"

#include <gtest/gtest.h>

#include <vector>

namespace ketrano {
namespace {

struct TSizeCase {
  const char* Name;
  const char* Text;
  std::optional<TPixelSize> Size;
};

class PixelSize : public testing::TestWithParam<TSizeCase> {};

TEST_P(PixelSize, ParsedStrictly) { EXPECT_EQ(ParsePixelSize(GetParam().Text), GetParam().Size); }

INSTANTIATE_TEST_SUITE_P(
    Accepted, PixelSize,
    testing::Values(TSizeCase{"default", "400x321", TPixelSize{400, 321}},
                    TSizeCase{"smallest", "1x1", TPixelSize{1, 1}},
                    TSizeCase{"largest", "16384x16384", TPixelSize{16384, 16384}},
                    TSizeCase{"leading_zeros", "0800x0642", TPixelSize{800, 642}}),
    [](const testing::TestParamInfo<TSizeCase>& info) { return info.param.Name; });

INSTANTIATE_TEST_SUITE_P(
    Rejected, PixelSize,
    testing::Values(TSizeCase{"wraps_to_400_in_32_bits", "4294967696x400", std::nullopt},
                    TSizeCase{"beyond_long", "99999999999999999999x400", std::nullopt},
                    TSizeCase{"one_too_wide", "16385x400", std::nullopt},
                    TSizeCase{"zero", "0x400", std::nullopt},
                    TSizeCase{"sign", "+400x321", std::nullopt},
                    TSizeCase{"negative", "400x-321", std::nullopt},
                    TSizeCase{"blank", "400 x321", std::nullopt},
                    TSizeCase{"trailing_text", "400x321px", std::nullopt},
                    TSizeCase{"capital_x", "400X321", std::nullopt},
                    TSizeCase{"two_x", "400x321x5", std::nullopt},
                    TSizeCase{"no_height", "400x", std::nullopt},
                    TSizeCase{"empty", "", std::nullopt}),
    [](const testing::TestParamInfo<TSizeCase>& info) { return info.param.Name; });

TParsedArguments Parse(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "ketrano-cli");
  return ParseArguments(static_cast<int>(arguments.size()), arguments.data());
}

struct TUsageCase {
  const char* Name;
  std::vector<const char*> Arguments;
  std::string Message;
};

class Usage : public testing::TestWithParam<TUsageCase> {};

TEST_P(Usage, IsAnErrorWithThisMessage) {
  const TParsedArguments parsed = Parse(GetParam().Arguments);
  const auto* error = std::get_if<TUsageError>(&parsed);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->Message, GetParam().Message);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, Usage,
    testing::Values(
        TUsageCase{"unknown_option_in_order",
                   {"--bogus", "1", "--other"},
                   "not expected: --bogus 1 --other"},
        TUsageCase{
            "empty_batch", {"--batch", ""}, "--batch wants a file name (- for standard input)"},
        TUsageCase{"empty_png", {"--png", ""}, "--png wants a file name (- for standard output)"},
        TUsageCase{"png_and_json_on_standard_output",
                   {"--png", "-", "--json"},
                   "--png - and --json cannot both write to standard output"},
        TUsageCase{
            "size_overflow",
            {"--png", "a.png", "--size", "4294967696x400"},
            "--size wants WxH in digits, each side 1 to 16384 pixels, not '4294967696x400'"},
        // Arguments are echoed as one clean line.
        TUsageCase{"unknown_argument_with_a_line_break",
                   {"--bogus", "a\nb"},
                   "not expected: --bogus a\\nb"},
        TUsageCase{"size_with_an_escape",
                   {"--png", "a.png", "--size", "1x\x1B[2J"},
                   "--size wants WxH in digits, each side 1 to 16384 pixels, not '1x\\x1b[2J'"}),
    [](const testing::TestParamInfo<TUsageCase>& info) { return info.param.Name; });

TEST(Arguments, CommandWithItsValues) {
  const TParsedArguments parsed =
      Parse({"--S", "243", "--png", "-", "--size", "800x642", "--T", " 350 "});
  const auto* command = std::get_if<TCommand>(&parsed);
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->Texts[0], "243");
  EXPECT_EQ(command->Texts[1], "1e-13");  // the window's start text
  EXPECT_EQ(command->Texts[6], " 350 ");  // untrimmed: the conversion decides
  EXPECT_EQ(command->Png, "-");
  EXPECT_EQ(command->Size, (TPixelSize{800, 642}));
  EXPECT_EQ(command->Mode, TOutputMode::Summary);
  EXPECT_FALSE(command->Batch.has_value());
}

TEST(Arguments, HelpIsInformation) {
  const TParsedArguments parsed = Parse({"--help"});
  const auto* information = std::get_if<TInformation>(&parsed);
  ASSERT_NE(information, nullptr);
  EXPECT_NE(information->Text.find("--batch FILE"), std::string::npos);
  EXPECT_NE(information->Text.find("Exit status"), std::string::npos);
}

}  // namespace
}  // namespace ketrano
