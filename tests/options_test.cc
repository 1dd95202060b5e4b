/*
 * Feeds argument lists to the command-line parser and checks which of three outcomes comes back: a
 * command to run, a usage error with its message, or information to print. Tests pick the expected
 * alternative out of the result with std::get_if and stop at a null pointer before reading its
 * members. Values for the cell's parameters stay text in the command, indexed by parameter id,
 * while sizes, columns, units and curve ranges are already parsed. The small parsers for pixel
 * sizes and fixed parameters are also called directly.
 */
#include "cli/options.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <vector>

#include "formats/curve_headings.h"
#include "formats/curve_units.h"

namespace ketrano {
namespace {

struct TSizeCase {
  const char* Name;
  const char* Text;
  // Empty where the text must be refused.
  std::optional<TPixelSize> Size;
};

class PixelSize : public testing::TestWithParam<TSizeCase> {};

// Comparing the optionals whole checks refusal and both sides at once: two empty ones are equal,
// and an empty one never equals a size.
TEST_P(PixelSize, ParsedStrictly) { EXPECT_EQ(ParsePixelSize(GetParam().Text), GetParam().Size); }

// Both ends of the range, 1 and 16384, are accepted. Leading zeros do not switch to octal: 0800 is
// 800, though 8 is no octal digit.
INSTANTIATE_TEST_SUITE_P(
    Accepted, PixelSize,
    testing::Values(TSizeCase{"default", "400x321", TPixelSize{400, 321}},
                    TSizeCase{"smallest", "1x1", TPixelSize{1, 1}},
                    TSizeCase{"largest", "16384x16384", TPixelSize{16384, 16384}},
                    TSizeCase{"leading_zeros", "0800x0642", TPixelSize{800, 642}}),
    [](const testing::TestParamInfo<TSizeCase>& info) { return info.param.Name; });

// 4294967696 is 2^32 + 400, so a parser that narrowed to 32 bits would take it for a valid 400.
// The twenty nines exceed even an unsigned 64-bit integer, so the conversion itself must notice
// the overflow. The other rows hold the form to digits, one small x and digits, with nothing
// before, between or after.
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

// Puts a program name in front, in the place of argv[0], so that tests list just the arguments
// proper. The array ends with the last argument, without the null pointer that follows main's
// argv, so the count is its one bound.
TParsedArguments Parse(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "ketrano-cli");
  return ParseArguments(static_cast<int>(arguments.size()), arguments.data());
}

struct TUsageCase {
  const char* Name;
  std::vector<const char*> Arguments;
  // The whole message, compared exactly: rewording one in the parser means changing its row here.
  std::string Message;
};

class Usage : public testing::TestWithParam<TUsageCase> {};

TEST_P(Usage, IsAnErrorWithThisMessage) {
  const TParsedArguments parsed = Parse(GetParam().Arguments);
  const auto* error = std::get_if<TUsageError>(&parsed);
  // An assertion that ends the test, since the next line reads through the pointer.
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->Message, GetParam().Message);
}

// An option with an empty value is refused like a wrong one, and a pair of options that exclude
// each other is reported in one fixed wording, whichever came first on the line. The range
// 0:1:1e-8 would need about 100000000 steps, past the limit of 10000000 voltages. In the last row
// the hex escape ends at the bracket, which is no hex digit, so the argument holds one escape
// character, and the message must show it as four printable ones.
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
        TUsageCase{"empty_fit", {"--fit", ""}, "--fit wants a file name (- for standard input)"},
        TUsageCase{"fix_not_a_fitted_parameter",
                   {"--fit", "a.txt", "--fix", "S=1"},
                   "--fix wants NAME=VALUE with NAME one of Jo, Jph, Rs, Rsh, n, J02, n2, not "
                   "'S=1'"},
        TUsageCase{"fix_without_value",
                   {"--fit", "a.txt", "--fix", "Rs"},
                   "--fix wants NAME=VALUE with NAME one of Jo, Jph, Rs, Rsh, n, J02, n2, not "
                   "'Rs'"},
        TUsageCase{"fix_twice",
                   {"--fit", "a.txt", "--fix", "Rs=0", "--fix", "n=1", "--fix", "Rs=1"},
                   "--fix Rs is given twice"},
        TUsageCase{"fix_without_fit", {"--fix", "Rs=0"}, "--fix requires --fit"},
        TUsageCase{"fit_with_a_fitted_parameter",
                   {"--fit", "a.txt", "--Rs", "1"},
                   "--Rs excludes --fit"},
        TUsageCase{"fit_with_batch", {"--fit", "a.txt", "--batch", "b.csv"}, "--batch excludes --fit"},
        TUsageCase{"fit_with_exact", {"--fit", "a.txt", "--exact"}, "--exact excludes --fit"},
        TUsageCase{"exact_with_csv", {"--exact", "--csv"}, "--csv excludes --exact"},
        TUsageCase{"standard_input_twice",
                   {"--fit", "-", "a.txt", "-"},
                   "--fit reads standard input (-) once only"},
        TUsageCase{"columns_without_fit", {"--columns", "1,2"}, "--columns requires --fit"},
        TUsageCase{"curve_column_without_fit",
                   {"--curve-column", "curve"},
                   "--curve-column requires --fit"},
        TUsageCase{"exact_only_without_batch", {"--exact-only"}, "--exact-only requires --batch"},
        TUsageCase{"exact_only_with_exact",
                   {"--batch", "b.csv", "--exact-only", "--exact"},
                   "--exact excludes --exact-only"},
        TUsageCase{"curve_of_two_numbers",
                   {"--curve", "0:1"},
                   "--curve wants START:STOP:STEP, three finite numbers in volts, not '0:1'"},
        TUsageCase{"curve_with_a_step_of_0", {"--curve", "0:1:0"}, "--curve: the step must not be 0"},
        TUsageCase{"curve_stepping_away",
                   {"--curve", "1:0:0.1"},
                   "--curve: the step 0.1 leads away from 0"},
        TUsageCase{"curve_of_too_many_voltages",
                   {"--curve", "0:1:1e-8"},
                   "--curve: more than 10000000 voltages"},
        TUsageCase{"curve_with_a_batch",
                   {"--curve", "0:1:0.1", "--batch", "b.csv"},
                   "--batch excludes --curve"},
        TUsageCase{"empty_curve_file",
                   {"--curve-file", ""},
                   "--curve-file wants a file name (- for standard input)"},
        // Arguments are echoed as one clean line.
        TUsageCase{"unknown_argument_with_a_line_break",
                   {"--bogus", "a\nb"},
                   "not expected: --bogus a\\nb"},
        TUsageCase{"size_with_an_escape",
                   {"--png", "a.png", "--size", "1x\x1B[2J"},
                   "--size wants WxH in digits, each side 1 to 16384 pixels, not '1x\\x1b[2J'"}),
    [](const testing::TestParamInfo<TUsageCase>& info) { return info.param.Name; });

TEST(Arguments, CommandWithItsValues) {
  // The value of --png is a lone dash, which must be taken as a file name and not as the start of
  // another option.
  const TParsedArguments parsed =
      Parse({"--S", "243", "--png", "-", "--size", "800x642", "--T", " 350 "});
  const auto* command = std::get_if<TCommand>(&parsed);
  ASSERT_NE(command, nullptr);
  // There is a text for a parameter whether or not it was given: slot 0 is S, slot 6 is T, and
  // slot 1 was left at its default.
  EXPECT_EQ(command->Texts[0], "243");
  EXPECT_EQ(command->Texts[1], "1e-13");  // the window's start text
  EXPECT_EQ(command->Texts[6], " 350 ");  // untrimmed: the conversion decides
  EXPECT_EQ(command->Png, "-");
  // The extra parentheses keep the preprocessor from splitting the macro's arguments at the comma
  // inside the braces.
  EXPECT_EQ(command->Size, (TPixelSize{800, 642}));
  // Asking for a picture leaves the text output at its default mode; the two are separate
  // settings.
  EXPECT_EQ(command->Mode, TOutputMode::Summary);
  EXPECT_FALSE(command->Batch.has_value());
}

TEST(Arguments, FitWithItsFixedParameters) {
  // The two --fix options stand apart, with --json between them, so repeats must be gathered from
  // the whole line.
  const TParsedArguments parsed = Parse(
      {"--fit", "curve.txt", "--S", "4", "--fix", "Rs=0", "--json", "--fix", "n= 1.5 "});
  const auto* command = std::get_if<TCommand>(&parsed);
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->Fit, "curve.txt");
  EXPECT_EQ(command->Texts[0], "4");
  EXPECT_EQ(command->Texts[6], "300");  // T: the window's start text
  // Kept in the order given. The text splits at the equals sign and the blanks around 1.5 survive,
  // leaving the number for a later conversion to judge.
  EXPECT_EQ(command->Fixed, (std::vector<TFixedText>{{TFitParameter::Rs, "0"},
                                                     {TFitParameter::n, " 1.5 "}}));
  EXPECT_EQ(command->Mode, TOutputMode::Json);
  EXPECT_FALSE(command->Exact);
}

// The reader's options reach the command as the reader's own parsers read them; their refusals
// are usage errors.
TEST(Arguments, FitWithTheReadersOptions) {
  // One --fit takes both files, and the next option ends its list.
  const TParsedArguments parsed =
      Parse({"--fit", "a.csv", "b.csv", "--columns", "1,3", "--units", "mV,mA/cm2",
             "--decimal-comma", "--curve-column", "curve", "--free", "Jph"});
  const auto* command = std::get_if<TCommand>(&parsed);
  ASSERT_NE(command, nullptr);
  // The first file goes to Fit and the rest to MoreFits, so code that handles several curves has
  // to read both members.
  EXPECT_EQ(command->Fit, "a.csv");
  EXPECT_EQ(command->MoreFits, (std::vector<std::string>{"b.csv"}));
  EXPECT_TRUE(FitsMany(*command));
  const TCurveReadOptions& r = command->Reading;
  ASSERT_TRUE(r.Columns);
  // Columns given by number keep the number as typed, with an empty name; the curve column below
  // is given by name instead.
  EXPECT_EQ(r.Columns->Voltage, (TColumnRef{1, ""}));
  EXPECT_EQ(r.Columns->Current, (TColumnRef{3, ""}));
  // Compared with what the units parser returns for the same text, so this pins the handing over
  // and not the meaning of the units.
  EXPECT_EQ(r.VoltageUnit, ParseUnitChoice("mV,mA/cm2").Voltage);
  EXPECT_EQ(r.CurrentUnit, ParseUnitChoice("mV,mA/cm2").Current);
  EXPECT_TRUE(r.DecimalComma);
  ASSERT_TRUE(r.CurveColumn);
  EXPECT_EQ(r.CurveColumn->Name, "curve");
  // Freed is indexed by the fitted parameter, unlike Texts, which goes by parameter id.
  EXPECT_TRUE(command->Freed[static_cast<std::size_t>(TFitParameter::Jph)]);

  const TParsedArguments single = Parse({"--fit", "a.csv"});
  const auto* one = std::get_if<TCommand>(&single);
  ASSERT_NE(one, nullptr);
  // A single file is not many: it lies in Fit alone.
  EXPECT_FALSE(FitsMany(*one));

  // The text x is valid neither as a column pair nor as a unit pair. The check stops at a message
  // being there, so its wording is free to change.
  for (const char* bad : {"--columns", "--units"}) {
    const TParsedArguments refused = Parse({"--fit", "a.csv", bad, "x"});
    const auto* usage = std::get_if<TUsageError>(&refused);
    ASSERT_NE(usage, nullptr) << bad;
    EXPECT_FALSE(usage->Message.empty());
  }
}

TEST(Arguments, CurveWithTheExactRoadsRows) {
  // The range begins with a minus sign and must still be read as the value of --curve.
  const TParsedArguments parsed = Parse({"--curve", "-0.2:0.8:0.01", "--Ns", "36", "--S", "2"});
  const auto* command = std::get_if<TCommand>(&parsed);
  ASSERT_NE(command, nullptr);
  ASSERT_TRUE(command->Curve.has_value());
  // From -0.2 to 0.8 is 1.0 V, which makes 100 steps of 0.01 and 101 voltages with both ends
  // counted. Steps of 0.01 are not exact in binary, so a count that merely cut off the quotient
  // could lose the last voltage.
  EXPECT_EQ(command->Curve->Count, 101u);
  EXPECT_EQ(command->Texts[0], "2");
  // Looks texts up by id, so these checks do not depend on where the rows stand.
  const auto row = [&](TParameterId id) { return command->Texts[static_cast<std::size_t>(id)]; };
  EXPECT_EQ(row(TParameterId::Ns), "36");
  EXPECT_EQ(row(TParameterId::J02), "0");  // the table's start text
  // A range and a file of voltages are separate members; giving one leaves the other empty.
  EXPECT_FALSE(command->CurveFile.has_value());
}

TEST(Arguments, ExactOnARunAndABatch) {
  // The flag stands before the other option in one list and after it in the other, so its position
  // must not matter.
  for (const auto& arguments : {std::vector<const char*>{"--exact", "--S", "243"},
                                std::vector<const char*>{"--batch", "cells.csv", "--exact"}}) {
    const TParsedArguments parsed = Parse(arguments);
    const auto* command = std::get_if<TCommand>(&parsed);
    ASSERT_NE(command, nullptr);
    EXPECT_TRUE(command->Exact);
    EXPECT_FALSE(command->Fit.has_value());
  }
}

// The split falls at the first equals sign: n==2 gives the value "=2", and an empty value passes
// too. Names must match exactly, in case and without blanks, so rs and a leading space are
// refused. S and T are refused because they are not among the fitted parameters, though both are
// options of the command line.
TEST(Arguments, FixedTextNamesAFittedParameter) {
  const struct {
    const char* Text;
    std::optional<TFixedText> Fixed;
  } cases[] = {
      {"Jo=1e-12", TFixedText{TFitParameter::Jo, "1e-12"}},
      {"Jph=0", TFixedText{TFitParameter::Jph, "0"}},
      {"Rsh=", TFixedText{TFitParameter::Rsh, ""}},       // the conversion refuses it later
      {"n==2", TFixedText{TFitParameter::n, "=2"}},        // so it does this
      {"rs=0", std::nullopt},  {"Rs", std::nullopt},      {"=0", std::nullopt},
      {"S=1", std::nullopt},   {"T=300", std::nullopt},   {" Rs=0", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseFixedText(c.Text), c.Fixed) << c.Text;
}

TEST(Arguments, HelpIsInformation) {
  const TParsedArguments parsed = Parse({"--help"});
  const auto* information = std::get_if<TInformation>(&parsed);
  ASSERT_NE(information, nullptr);
  // Looks for fragments rather than the whole text, so the help can be reworded as long as these
  // options and the section on exit status remain.
  EXPECT_NE(information->Text.find("--batch FILE"), std::string::npos);
  EXPECT_NE(information->Text.find("--fit FILE"), std::string::npos);
  EXPECT_NE(information->Text.find("--fix NAME=VALUE"), std::string::npos);
  EXPECT_NE(information->Text.find("Exit status"), std::string::npos);
}

}  // namespace
}  // namespace ketrano
