/*
 * Checks the path from entered text to a valid cell: StartTexts supplies the texts for a decimal
 * separator, ParseParameters converts them, and ValidateParameters applies the rules to the
 * numbers. The two steps fail in different ways: conversion throws EConvertError for text that is
 * no number and EMathError for a number out of range, while validation returns a message, or
 * nothing if all rules hold. Texts are indexed in the order S, Jo, Jph, Rs, Rsh, n, T, and
 * conversion stops at the first bad one.
 */
#include "core/parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/float_faults.h"

namespace ketrano {
namespace {

TParameterTexts DefaultTexts() { return StartTexts("."); }

TEST(ParseParameters, StartTextsGiveTheDefaultCell) {
  const TCellParameters p = ParseParameters(DefaultTexts(), ".");
  // Exact equality is meant: the conversion must give the same double as the literal, even for
  // values such as 1e-13 that have no exact binary form.
  EXPECT_EQ(p.S, 0.5);
  EXPECT_EQ(p.Jo, 1e-13);
  EXPECT_EQ(p.Jph, 0.01);
  EXPECT_EQ(p.Rs, 10.0);
  EXPECT_EQ(p.Rsh, 50000.0);
  EXPECT_EQ(p.n, 1.0);
  EXPECT_EQ(p.T, 300.0);
  EXPECT_FALSE(ValidateParameters(p).has_value());
}

TEST(ParseParameters, StartTextsFollowTheDecimalSeparator) {
  const TParameterTexts texts = StartTexts(",");
  EXPECT_EQ(texts[0], "0,5");
  // No separator occurs in this text, so it is the same under both.
  EXPECT_EQ(texts[1], "1e-13");
  EXPECT_EQ(texts[2], "0,01");
  const TCellParameters p = ParseParameters(texts, ",");
  EXPECT_EQ(p.S, 0.5);
  EXPECT_EQ(p.Jph, 0.01);
}

TEST(ParseParameters, FirstBadTextEndsConversionAndIsNamed) {
  TParameterTexts texts = DefaultTexts();
  texts[4] = '0';    // Rsh would fail its rule, but conversion comes first
  texts[2] = " x ";  // Jph
  texts[6] = "abc";  // T, never read
  try {
    ParseParameters(texts, ".");
    FAIL();
  } catch (const EConvertError& error) {
    // The text comes back with its blanks, and it tells which parameter failed: T would have given
    // "abc".
    EXPECT_EQ(error.Text(), " x ");
  }
}

TEST(ParseParameters, BadTemperatureTextIsReportedEvenWithZeroShunt) {
  TParameterTexts texts = DefaultTexts();
  texts[4] = '0';
  // Letters O, not zeros. A shunt of 0 breaks the first rule, but rules are applied only after
  // every text has been converted.
  texts[6] = "3OO";
  EXPECT_THROW(ParseParameters(texts, "."), EConvertError);
}

TEST(ParseParameters, ValueAboveDoubleRangeIsOverflowFault) {
  TParameterTexts texts = DefaultTexts();
  // The largest double is about 1.8e308. The text is a well-formed number, hence a math error and
  // not a conversion error.
  texts[3] = "1e309";
  texts[5] = "abc";  // after the overflow: never read
  try {
    ParseParameters(texts, ".");
    FAIL();
  } catch (const EMathError& error) {
    EXPECT_EQ(error.Kind(), TFaultKind::Overflow);
  }
}

struct TRuleCase {
  const char* Name;
  TCellParameters Parameters;
  const char* Message;  // nullptr: all rules hold
};

// Each call starts from a fresh default cell, so cases cannot affect one another. The parameter is
// a plain function pointer, so the lambdas passed in must not capture anything.
TCellParameters With(void (*change)(TCellParameters&)) {
  TCellParameters p{0.5, 1e-13, 0.01, 10, 50000, 1, 300};
  change(p);
  return p;
}

// Comparisons with NaN are false, so a rule written as n < 1 || n > 2 would let it through; the
// NaN cases guard against that.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class Validation : public testing::TestWithParam<TRuleCase> {};

TEST_P(Validation, FirstFailingRuleDecidesTheMessage) {
  const TRuleCase& c = GetParam();
  const auto message = ValidateParameters(c.Parameters);
  if (c.Message == nullptr) {
    // The message is read only when the expectation fails, and then it has a value.
    EXPECT_FALSE(message.has_value()) << *message;
  } else {
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(*message, c.Message);
  }
}

// The rules run in the order Rsh, T, S, Rs, n, and the cases with two bad values pin each
// neighbouring pair. Negative zero compares equal to zero, so it fails for S, which must be above
// 0, and passes for Rs, which may be 0. n may be 1 to 2 inclusive. The expected messages include
// the leading blank and the full-width space at the end.
INSTANTIATE_TEST_SUITE_P(
    Rules, Validation,
    testing::Values(
        TRuleCase{"defaults", With([](TCellParameters&) {}), nullptr},
        TRuleCase{"rsh_zero", With([](TCellParameters& p) { p.Rsh = 0; }), " Rsh エラー　"},
        TRuleCase{"rsh_and_t_zero", With([](TCellParameters& p) { p.Rsh = 0; p.T = 0; }),
                  " Rsh エラー　"},
        TRuleCase{"t_negative", With([](TCellParameters& p) { p.T = -1; }), " T エラー　"},
        TRuleCase{"t_zero_and_s_zero", With([](TCellParameters& p) { p.T = 0; p.S = 0; }),
                  " T エラー　"},
        TRuleCase{"s_zero", With([](TCellParameters& p) { p.S = 0; }), " S エラー　"},
        TRuleCase{"s_negative_zero", With([](TCellParameters& p) { p.S = -0.0; }), " S エラー　"},
        TRuleCase{"s_and_rs_bad", With([](TCellParameters& p) { p.S = -1; p.Rs = -1; }),
                  " S エラー　"},
        TRuleCase{"rs_zero", With([](TCellParameters& p) { p.Rs = 0; }), nullptr},
        TRuleCase{"rs_negative_zero", With([](TCellParameters& p) { p.Rs = -0.0; }), nullptr},
        TRuleCase{"rs_negative", With([](TCellParameters& p) { p.Rs = -0.5; }), " Rs エラー　"},
        TRuleCase{"rs_and_n_bad", With([](TCellParameters& p) { p.Rs = -1; p.n = 3; }),
                  " Rs エラー　"},
        TRuleCase{"n_one", With([](TCellParameters& p) { p.n = 1; }), nullptr},
        TRuleCase{"n_two", With([](TCellParameters& p) { p.n = 2; }), nullptr},
        TRuleCase{"n_below", With([](TCellParameters& p) { p.n = 0.9; }), " n エラー　"},
        TRuleCase{"n_above", With([](TCellParameters& p) { p.n = 2.1; }), " n エラー　"},
        TRuleCase{"dark_cell_negative_jo",
                  With([](TCellParameters& p) { p.Jph = 0; p.Jo = -1e-13; }), nullptr},
        TRuleCase{"rsh_nan", With([](TCellParameters& p) { p.Rsh = kNaN; }), " Rsh エラー　"},
        TRuleCase{"n_nan", With([](TCellParameters& p) { p.n = kNaN; }), " n エラー　"}),
    [](const testing::TestParamInfo<TRuleCase>& info) { return info.param.Name; });

TEST(Validation, SeparatorAloneAsRsPassesButAsAreaFails) {
  TParameterTexts texts = DefaultTexts();
  // A sign and a separator without digits convert to negative zero, which the sign bit shows and
  // the rule for Rs accepts.
  texts[3] = "-.";
  const TCellParameters p = ParseParameters(texts, ".");
  EXPECT_TRUE(std::signbit(p.Rs));
  EXPECT_FALSE(ValidateParameters(p).has_value());
  // The separator alone converts to 0, which is no valid area.
  texts[0] = '.';
  EXPECT_EQ(ValidateParameters(ParseParameters(texts, ".")), " S エラー　");
}

}  // namespace
}  // namespace ketrano
