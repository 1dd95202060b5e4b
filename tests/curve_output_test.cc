/*
 * Pins down what curve output is made from and what it writes. The tests follow the data's path: a
 * voltage grid parsed from START:STOP:STEP or from lines of a file, a cell parsed from row texts,
 * then the CSV of that cell's curve. Each parser returns a variant holding either its result or a
 * one-line message, so a test asserts which alternative is held before it reads it. Numbers are
 * compared with EXPECT_EQ, bit for bit, because the grids and texts are meant to be exact.
 */
#include "cli/curve_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "cli/csv_reader.h"

namespace ketrano {
namespace {

std::vector<double> Voltages(const TVoltageRange& range) {
  std::vector<double> v;
  for (std::size_t k = 0; k < range.Count; ++k) v.push_back(range[k]);
  return v;
}

TEST(VoltageRange, DecimalGridsGiveTheDoublesNearestTheirDecimals) {
  const struct {
    const char* Name;
    const char* Text;
    std::vector<double> Expected;
  } cases[] = {
      {"quarters", "-0.2:0.8:0.25", {-0.2, 0.05, 0.3, 0.55, 0.8}},
      {"tenths_to_a_stop_on_the_grid", "0:0.3:0.1", {0, 0.1, 0.2, 0.3}},
      {"falling", "0.7:0.6:-0.05", {0.7, 0.65, 0.6}},
      {"stop_between_grid_points", "0:0.25:0.1", {0, 0.1, 0.2}},
      {"one_voltage", "0.5:0.5:1", {0.5}},
      {"blanks_and_exponents", " 1e-1 :3E-1: 1e-1", {0.1, 0.2, 0.3}},
  };
  for (const auto& c : cases) {
    const auto parsed = ParseVoltageRange(c.Text);
    ASSERT_TRUE(std::holds_alternative<TVoltageRange>(parsed)) << c.Name;
    EXPECT_EQ(Voltages(std::get<TVoltageRange>(parsed)), c.Expected) << c.Name;
  }
}

TEST(VoltageRange, GridsWithoutDecimalsStepFromTheStartAndMeetTheStop) {
  // A third is no decimal: each voltage is START + k STEP, the last STOP itself.
  const auto parsed = ParseVoltageRange("0:1:0.3333333333333333");
  ASSERT_TRUE(std::holds_alternative<TVoltageRange>(parsed));
  const TVoltageRange& range = std::get<TVoltageRange>(parsed);
  // The step is a hair under a third, yet three steps count as reaching 1, which makes four
  // voltages.
  ASSERT_EQ(range.Count, 4u);
  EXPECT_EQ(range.Scale, 0);
  EXPECT_EQ(range[2], 2 * 0.3333333333333333);
  EXPECT_EQ(range[3], 1.0);
}

// The limit counts voltages, not steps: 0:1000:1e-4 has 10000000 steps and so 10000001 voltages,
// one too many.
TEST(VoltageRange, BadRangesAreRefusedInOneLine) {
  const struct {
    const char* Name;
    const char* Text;
    const char* Message;
  } cases[] = {
      {"two_numbers", "0:1", "--curve wants START:STOP:STEP, three finite numbers in volts, not "
                             "'0:1'"},
      {"four_numbers", "0:1:0.1:2", "--curve wants START:STOP:STEP, three finite numbers in "
                                    "volts, not '0:1:0.1:2'"},
      {"not_a_number", "0:x:0.1", "--curve wants START:STOP:STEP, three finite numbers in volts, "
                                  "not '0:x:0.1'"},
      {"infinite", "0:1e400:0.1", "--curve wants START:STOP:STEP, three finite numbers in volts, "
                                  "not '0:1e400:0.1'"},
      {"decimal_comma", "0:0,5:0.1", "--curve wants START:STOP:STEP, three finite numbers in "
                                     "volts, not '0:0,5:0.1'"},
      {"zero_step", "0:1:0", "--curve: the step must not be 0"},
      {"away_from_the_stop", "0:-1:0.5", "--curve: the step 0.5 leads away from -1"},
      {"too_many", "0:1000:1e-4", "--curve: more than 10000000 voltages"},
  };
  for (const auto& c : cases) {
    const auto parsed = ParseVoltageRange(c.Text);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.Name;
    EXPECT_EQ(std::get<std::string>(parsed), c.Message) << c.Name;
  }
}

TEST(VoltageLines, OneVoltageALineBlankLinesSkipped) {
  const auto read = ParseVoltageLines("0.1\n\n  -0.25 \r\n1e-3", "v.txt");
  ASSERT_TRUE(std::holds_alternative<std::vector<double>>(read));
  EXPECT_EQ(std::get<std::vector<double>>(read), (std::vector<double>{0.1, -0.25, 1e-3}));
  const auto bad = ParseVoltageLines("0.1\n\n0.2 V\n", "v.txt");
  ASSERT_TRUE(std::holds_alternative<std::string>(bad));
  EXPECT_EQ(std::get<std::string>(bad), "v.txt:3: '0.2 V' is no finite voltage");
  const auto nan = ParseVoltageLines("nan\n", "v.txt");
  ASSERT_TRUE(std::holds_alternative<std::string>(nan));
  EXPECT_EQ(std::get<std::string>(nan), "v.txt:1: 'nan' is no finite voltage");
}

TEST(CurveCellOfTexts, FirstFailureInTableOrder) {
  const struct {
    const char* Name;
    TParameterId Row;
    const char* Text;
    const char* Message;
  } cases[] = {
      {"text", TParameterId::Rs, "x", "Rs: 'x' は浮動小数点数ではありません"},
      {"overflow", TParameterId::Jo, "1e400", "Jo: 浮動小数点数のオーバーフロー"},
      {"rule", TParameterId::Ns, "2.5", "Ns: must be a whole number of at least 1"},
      {"dark_cell_has_a_curve", TParameterId::Jph, "0", ""},
  };
  for (const auto& c : cases) {
    TRowTexts texts = StartRowTexts(TDecimalSeparator());
    // One text is replaced in an otherwise complete row, so the parameter named in the message
    // must be the replaced one.
    texts[static_cast<std::size_t>(c.Row)] = c.Text;
    const auto cell = CurveCell(texts);
    if (std::string(c.Message).empty()) {
      EXPECT_TRUE(std::holds_alternative<TParameterValues>(cell)) << c.Name;
    } else {
      ASSERT_TRUE(std::holds_alternative<std::string>(cell)) << c.Name;
      EXPECT_EQ(std::get<std::string>(cell), c.Message) << c.Name;
    }
  }
}

TEST(CurveCsv, TheCurvesCurrentsAsShortestRoundTripTexts) {
  TParameterValues module;
  module[TParameterId::S] = 156;
  module[TParameterId::Jph] = 0.038;
  module[TParameterId::Rs] = 0.3;
  module[TParameterId::Rsh] = 400;
  module[TParameterId::J02] = 1e-8;
  module[TParameterId::Ns] = 60;
  const TCellCurve curve(module);
  std::string csv;
  int writes = 0;
  constexpr std::size_t kCount = 5000;  // some 200 kB: several pieces
  WriteCurveCsv(
      curve, kCount, [](std::size_t k) { return -5 + 45.0 * static_cast<double>(k) / kCount; },
      [&](std::string_view lines) {
        // Each piece must end at a line end, so no line is split between two writes. The assertion
        // returns from the lambda only; a piece that fails is then missing from csv.
        ASSERT_TRUE(lines.empty() || lines.back() == '\n');
        csv += lines;
        ++writes;
      });
  EXPECT_GT(writes, 1);
  const std::vector<TCsvRecord> records = ReadCsvRecords(csv);
  ASSERT_EQ(records.size(), kCount + 1);
  EXPECT_EQ(records[0].Fields.Strings(), (std::vector<std::string>{"voltage_V", "current_A"}));
  for (std::size_t k = 1; k < records.size(); ++k) {
    const std::vector<std::string> fields = records[k].Fields.Strings();
    // The results of from_chars are not checked here: a text that does not parse leaves v at 0,
    // which no row has (k would be 555.6), so the comparison below fails.
    double v = 0, i = 0;
    std::from_chars(fields[0].data(), fields[0].data() + fields[0].size(), v);
    std::from_chars(fields[1].data(), fields[1].data() + fields[1].size(), i);
    EXPECT_EQ(v, -5 + 45.0 * static_cast<double>(k - 1) / kCount);
    // The current is computed again from the parsed voltage; exact equality holds only if both
    // texts round-trip.
    EXPECT_EQ(i, curve.Current(v)) << fields[0];
    char shortest[64];
    // to_chars without a precision writes the shortest text that reads back as the same double, so
    // surplus digits fail as well as missing ones.
    EXPECT_EQ(fields[1], std::string(shortest, std::to_chars(shortest, shortest + 64, i).ptr));
  }
}

}  // namespace
}  // namespace ketrano
