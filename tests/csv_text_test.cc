/*
 * Runs the accepted points of a cell report, and hand-made points, through the CSV writer and
 * reads the text back with the CSV reader. Most checks go round the loop: points or field text go
 * out as lines, come back as records, and must equal what went in. Numbers are compared as exact
 * doubles, with no tolerance, so a writer that drops a digit fails. Column layout and quoting are
 * also pinned as literal text.
 */
#include "formats/csv_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <sstream>

#include "cli/batch.h"
#include "core/parameters.h"
#include "report/run_report.h"

namespace ketrano {
namespace {

// Requires the number to take up the whole text: for "0.5x" the end pointer stops at the x and the
// check fails, though the 0.5 read so far is still returned.
double Parse(const std::string& text) {
  double value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  EXPECT_EQ(result.ptr, text.data() + text.size()) << text;
  return value;
}

TEST(PointsCsv, ColumnsReadBackToTheSameDoubles) {
  const TRunReport report = RunCell(StartTexts("."));
  const std::vector<TCsvRecord> records = ReadCsvRecords(PointsCsv(report.Points));
  // The one record more is the header. This has to be an ASSERT, since the loop indexes records[i
  // + 1].
  ASSERT_EQ(records.size(), report.Points.size() + 1);
  EXPECT_EQ(records[0].Fields.Strings(), (std::vector<std::string>{"voltage_V", "current_A", "power_W"}));
  for (std::size_t i = 0; i < report.Points.size(); ++i) {
    const TIVPoint& point = report.Points[i];
    const std::vector<std::string> fields = records[i + 1].Fields.Strings();
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(Parse(fields[0]), point.Voltage);
    EXPECT_EQ(Parse(fields[1]), point.Current);
    // The product rounded once from extended precision, as Pmax takes it.
    EXPECT_EQ(Parse(fields[2]), static_cast<double>(static_cast<long double>(point.Current) *
                                                    point.Voltage));
  }
}

TEST(PointsCsv, MeasuredColumnsStandBesideWithEmptyFieldsPastTheShorterSide) {
  const std::vector<TIVPoint> accepted = {{0, -0.005}, {0.5, -0.004}};
  struct TCase {
    const char* Name;
    std::vector<TIVPoint> Points;
    TMeasuredColumns Measured;
    std::string Expected;
  };
  // The fitted column appears only when there are fitted currents: six columns in the first case,
  // five in the second. A power of "-0" is right, as 0 times -0.005 is negative zero and its sign
  // is kept.
  const std::vector<TCase> cases = {
      {"fewer_measured_fitted",
       accepted,
       {{{0.1, -0.5}}, {-0.49}},
       "voltage_V,current_A,power_W,measured_voltage_V,measured_current_A,fitted_current_A\n"
       "0,-0.005,-0,0.1,-0.5,-0.49\n"
       "0.5,-0.004,-0.002,,,\n"},
      {"more_measured",
       {accepted[0]},
       {{{0.1, -0.5}, {0.3, 0.25}}, {}},
       "voltage_V,current_A,power_W,measured_voltage_V,measured_current_A\n"
       "0,-0.005,-0,0.1,-0.5\n"
       ",,,0.3,0.25\n"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(PointsCsv(c.Points, c.Measured), c.Expected) << c.Name;
    // Every line has as many fields as the header.
    const std::vector<TCsvRecord> records = ReadCsvRecords(PointsCsv(c.Points, c.Measured));
    for (const TCsvRecord& record : records) {
      EXPECT_EQ(record.Fields.size(), records.front().Fields.size()) << c.Name;
    }
  }
}

TEST(PointsCsv, ShortestRoundTripText) {
  EXPECT_EQ(ShortestText(-0.2), "-0.2");
  // The sum is not the double nearest 0.3, so it needs 17 digits to read back unchanged.
  EXPECT_EQ(ShortestText(0.1 + 0.2), "0.30000000000000004");
  EXPECT_EQ(ShortestText(1e-13), "1e-13");
}

struct TFieldCase {
  const char* Name;
  std::string Text;
  std::string Expected;
};

class Field : public testing::TestWithParam<TFieldCase> {};

TEST_P(Field, QuotedOnlyWhenNeededAndReadsBack) {
  const TFieldCase& c = GetParam();
  EXPECT_EQ(CsvField(c.Text), c.Expected);
  // The second field shows that the reader finds the separator after a quoted field. For "a\nb"
  // the single record expected below shows that a quoted line break does not end the line.
  const std::vector<TCsvRecord> records = ReadCsvRecords(CsvLine({c.Text, "x"}));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Fields.Strings(), (std::vector<std::string>{c.Text, "x"}));
}

INSTANTIATE_TEST_SUITE_P(
    Fields, Field,
    testing::Values(TFieldCase{"plain", "0.5", "0.5"},
                    TFieldCase{"comma", "1,5", "\"1,5\""},
                    TFieldCase{"quote", "a\"b", "\"a\"\"b\""},
                    TFieldCase{"line_break", "a\nb", "\"a\nb\""},
                    TFieldCase{"leading_space", " 0.5", "\" 0.5\""},
                    TFieldCase{"blank_result", " ", "\" \""},
                    TFieldCase{"japanese", "'abc' は浮動小数点数ではありません",
                               "'abc' は浮動小数点数ではありません"}),
    [](const testing::TestParamInfo<TFieldCase>& info) { return info.param.Name; });

}  // namespace
}  // namespace ketrano
