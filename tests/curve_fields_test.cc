/*
 * Checks the two steps that turn a line of a curve file into numbers: splitting it into fields,
 * which also settles the decimal mark, and reading one field under that mark. The mark returned by
 * the first step is what the second one needs, because "0,5" is a number under a decimal comma and
 * none under a point. The split cases are a parameterized table, so each line is reported as a
 * test of its own.
 */
#include "formats/curve_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ketrano {
namespace {

struct TSplit {
  const char* Name;
  std::string Line;
  // True asks for decimal commas; false leaves the mark to be told from the line itself.
  bool DecimalComma;
  std::vector<std::string> Fields;
  TDecimalMark Mark;
};

class SplitFieldsTest : public testing::TestWithParam<TSplit> {};

TEST_P(SplitFieldsTest, SplitsAsTheLineTells) {
  const TSplit& c = GetParam();
  // Starts with an entry in the vector to show that SplitFields replaces its contents and does not
  // append to them.
  std::vector<std::string_view> fields = {"left over"};
  EXPECT_EQ(SplitFields(c.Line, c.DecimalComma, fields), c.Mark);
  EXPECT_EQ(std::vector<std::string>(fields.begin(), fields.end()), c.Fields);
}

constexpr TDecimalMark kPoint = TDecimalMark::Point;
constexpr TDecimalMark kComma = TDecimalMark::Comma;

// One trailing separator adds no field, but a second does: "0.5,-0.03," gives two fields and
// "0.5,-0.03,," three, the last empty. A comma counts as decimal only beside another separator or
// when asked for, so "0,5,-0,03" falls into four fields. When asked for, the mark is Comma even if
// the fields hold points, as in "0.5;-0.03".
INSTANTIATE_TEST_SUITE_P(
    Lines, SplitFieldsTest,
    testing::Values(
        TSplit{"commas", "0.5,-0.03", false, {"0.5", "-0.03"}, kPoint},
        TSplit{"blanks_around_commas", "  0.5 , -0.03 ", false, {"0.5", "-0.03"}, kPoint},
        TSplit{"blanks_and_tabs", "0.5 \t -0.03\t7", false, {"0.5", "-0.03", "7"}, kPoint},
        TSplit{"an_empty_field", "0.5,,-0.03", false, {"0.5", "", "-0.03"}, kPoint},
        TSplit{"a_trailing_comma", "0.5,-0.03,", false, {"0.5", "-0.03"}, kPoint},
        TSplit{"two_trailing_commas", "0.5,-0.03,,", false, {"0.5", "-0.03", ""}, kPoint},
        TSplit{"semicolons_with_decimal_commas", "0,5; -0,03;25,1", false,
               {"0,5", "-0,03", "25,1"}, kComma},
        TSplit{"semicolons_keep_blanks_in_a_field", "cell A;0,5;-0,03", false,
               {"cell A", "0,5", "-0,03"}, kComma},
        TSplit{"semicolons_without_decimal_commas", "cell A;0.5;-0.03", false,
               {"cell A", "0.5", "-0.03"}, kPoint},
        TSplit{"a_trailing_semicolon", "0,5;-0,03;", false, {"0,5", "-0,03"}, kComma},
        // As every line of two or three numbers always read.
        TSplit{"semicolons_commas_and_blanks_mixed", "0.6,-2.1 ; 0.031", false,
               {"0.6", "-2.1", "0.031"}, kPoint},
        TSplit{"a_semicolon_and_blanks", "0.5; -0.03 7", false, {"0.5", "-0.03", "7"}, kPoint},
        TSplit{"tabs_with_decimal_commas", "0,5\t-0,03\t12:00:01", false,
               {"0,5", "-0,03", "12:00:01"}, kComma},
        TSplit{"tabs_with_commas_and_points_stay_split_at_commas", "0.5\t-0.03,7", false,
               {"0.5", "-0.03", "7"}, kPoint},
        TSplit{"commas_alone_are_never_decimal_commas", "0,5,-0,03", false,
               {"0", "5", "-0", "03"}, kPoint},
        TSplit{"decimal_commas_asked_for_between_blanks", " 0,5  -0,03 ", true,
               {"0,5", "-0,03"}, kComma},
        TSplit{"decimal_commas_asked_for_between_tabs", "0,5\t-0,03", true, {"0,5", "-0,03"},
               kComma},
        TSplit{"decimal_commas_asked_for_between_semicolons", "0.5;-0.03", true,
               {"0.5", "-0.03"}, kComma}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(FieldNumber, ReadsWholeFieldsOfFiniteNumbers) {
  struct TRow {
    const char* Field;
    TDecimalMark Mark;
    std::optional<double> Value;
  };
  // Under a decimal comma a point still reads, but not both in one field: "1.000,5" gives no
  // value. Overflow gives none either, so "1e999" does not come back as infinity, and a blank left
  // at the end of a field is refused.
  const std::vector<TRow> rows = {
      {"0.5", kPoint, 0.5},       {"+.5", kPoint, 0.5},      {"-3E-2", kPoint, -0.03},
      {"0,5", kComma, 0.5},       {"-0,03", kComma, -0.03},  {"0.5", kComma, 0.5},
      {"1e-3", kComma, 1e-3},     {"0,5", kPoint, {}},       {"0,5,1", kComma, {}},
      {"1.000,5", kComma, {}},    {"", kPoint, {}},          {"+", kPoint, {}},
      {"+-1", kPoint, {}},        {"inf", kPoint, {}},       {"nan", kComma, {}},
      {"1e999", kPoint, {}},      {"0x1p-2", kPoint, {}},    {"1 ", kPoint, {}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Field);
    EXPECT_EQ(FieldNumber(row.Field, row.Mark), row.Value);
  }
  // A long field with a decimal comma, beyond the stack's copy.
  const std::string longField = "0," + std::string(100, '5');
  // The two spellings of the same 102 characters must give the same double, so the path for long
  // fields may not cut digits off.
  EXPECT_EQ(FieldNumber(longField, kComma), FieldNumber("0." + std::string(100, '5'), kPoint));
}

}  // namespace
}  // namespace ketrano
