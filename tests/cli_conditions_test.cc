// ketrano-cli's roads of other conditions, parsed as the program parses them: --at's translated
// cell and figures, --matrix's CSV and JSON (their numbers the report's doubles),
// --fit-conditions against SciPy's optimum, and the usage errors of the options.

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/batch.h"
#include "cli/batch_translation_row.h"
#include "cli/conditions_mode.h"
#include "cli/csv_reader.h"
#include "cli/fit_conditions.h"
#include "cli/matrix_output.h"
#include "cli/options.h"
#include "cli/translation_output.h"
#include "core/rating_grid.h"
#include "report/rating_matrix.h"
#include "report/run_report.h"
#include "tests/support/cli_command.h"
#include "tests/support/reference_table.h"

namespace ketrano {
namespace {

using nlohmann::json;
using testing_support::ParseOf;

TCommand Parse(std::vector<std::string> arguments) {
  return testing_support::CommandOf(std::move(arguments));
}

const std::vector<std::string> kCell = {"--S", "4", "--Jph", "0.035", "--Rs", "0.01"};

std::vector<std::string> With(std::vector<std::string> more) {
  std::vector<std::string> arguments = kCell;
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

TTranslationReport AtOf(const TCommand& command) {
  return TranslateTexts(FormTexts(command.Texts), command.Conditions.Coefficients,
                        *command.Conditions.At);
}

double Read(const std::string& text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  EXPECT_TRUE(error == std::errc() && end == text.data() + text.size()) << text;
  return value;
}

// --at at the reference conditions is the cell itself, bit for bit: its exact figures are those
// of --exact. At half the light with alpha, Jph is half and Rsh twice; eta is at the target's G.
TEST(CliAt, TranslatesTheCell) {
  // At the reference cell's own conditions the translation is the cell itself.
  const TTranslationReport same = AtOf(Parse(With({"--at", "G=1000,T=300", "--T", "300"})));
  ASSERT_TRUE(same.Exact.has_value());
  const TRunReport run = RunRows(Parse(With({"--exact"})).Texts, ".", TReportContent::Everything,
                                 true);
  ASSERT_TRUE(run.Exact.has_value());
  const auto values = ExactFigureValues(*same.Exact);
  for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(values[i], (*run.Exact)[i].Value);
  EXPECT_FALSE(same.NoAlpha()) << "T is T_ref";

  const TTranslationReport half =
      AtOf(Parse(With({"--at", "G=500", "--alpha-percent", "0.05", "--Rsh", "40000"})));
  ASSERT_TRUE(half.Cell && half.Exact);
  EXPECT_EQ(half.Cell->Jph, 0.035 / 2);
  EXPECT_EQ(half.Cell->Rsh, 80000);
  // Without --T the reference cell is at the standard test temperature, not the form's 300 K.
  EXPECT_EQ(half.Cell->T, 298.15) << "T left out: T_ref";
  EXPECT_NEAR(half.Exact->Eta, 100 * half.Exact->Pmax / (0.05 * 4), 1e-13 * half.Exact->Eta);
  const json document = json::parse(TranslationJson(half));
  EXPECT_EQ(document["at"]["G"], 500.0);
  EXPECT_EQ(document["parameters"]["Jph"], 0.0175);
  EXPECT_EQ(document["exact"]["eta"]["value"], half.Exact->Eta);
  EXPECT_TRUE(document["note"].is_null());
  EXPECT_TRUE(document["error"].is_null());

  const TTranslationReport hot = AtOf(Parse(With({"--at", "T=330"})));
  EXPECT_TRUE(hot.NoAlpha());
  const std::string summary = TranslationSummary(hot);
  EXPECT_NE(summary.find("note: " + std::string(kNoAlphaNote) + "\n"), std::string::npos);
  EXPECT_NE(summary.find("\nT = 330 K\n"), std::string::npos) << summary;
  EXPECT_NE(summary.find("\nVoc (exact) = "), std::string::npos) << summary;
}

// The translation's refusals and the texts' failures are the report's error, once.
TEST(CliAt, Refusals) {
  const struct {
    const char* Name;
    std::vector<std::string> Arguments;
    std::string Line;
  } cases[] = {
      {"dark", {"--at", "G=0"}, std::string(RefusalMessage(TTranslationRefusal::Irradiance))},
      {"target_no_number", {"--at", "T=hot"}, "at_T: 'hot' は浮動小数点数ではありません"},
      {"band_gap", {"--at", "T=320", "--Eg", "0"},
       std::string(RefusalMessage(TTranslationRefusal::BandGap))},
      {"cell_rule", {"--at", "G=500", "--n", "0"}, " n エラー　"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TTranslationReport report = AtOf(Parse(With(c.Arguments)));
    ASSERT_TRUE(report.Error.has_value());
    EXPECT_EQ(ErrorLine(*report.Error), c.Line);
    EXPECT_FALSE(report.Exact.has_value());
    const std::string summary = TranslationSummary(report);
    EXPECT_EQ(summary.find("error ("), summary.rfind("error (")) << summary;
  }
}

// --matrix's CSV: the coefficients as comment lines, the header, one row per point of the IEC
// grid in its order, each number the report's double to the bit; the JSON holds the same.
TEST(CliMatrix, CsvAndJsonOfTheReport) {
  const TCommand command = Parse(With({"--matrix", "--alpha-percent", "0.05", "--T", "298.15"}));
  ASSERT_TRUE(command.Conditions.Matrix);
  EXPECT_TRUE(command.Conditions.Grid.empty());
  const TMatrixReport report = RatingMatrix(FormTexts(command.Texts),
                                            command.Conditions.Coefficients,
                                            RatingGridConditions());
  std::istringstream csv(MatrixCsv(report));
  std::string line;
  int comments = 0;
  std::vector<std::vector<std::string>> rows;
  while (std::getline(csv, line)) {
    if (line.starts_with("# ")) {
      ++comments;
      continue;
    }
    const std::vector<TCsvRecord> records = ReadCsvRecords(line + "\n");
    ASSERT_EQ(records.size(), 1u);
    rows.push_back(records[0].Fields.Strings());
  }
  EXPECT_EQ(comments, 1 + 3);
  ASSERT_EQ(rows.size(), 1 + kRatingGrid.size());
  EXPECT_EQ(rows[0], MatrixColumns());
  for (std::size_t p = 0; p < kRatingGrid.size(); ++p) {
    const TMatrixPoint& point = report.Points[p];
    const std::vector<std::string>& row = rows[p + 1];
    ASSERT_TRUE(point.Exact.has_value());
    EXPECT_EQ(Read(row[0]), kRatingGrid[p].Irradiance);
    EXPECT_EQ(Read(row[1]), ConditionsOf(kRatingGrid[p]).Temperature);
    for (std::size_t f = 0; f < kExactFigures.size(); ++f) {
      EXPECT_EQ(Read(row[2 + f]), (*point.Exact).*ExactFigureMember(kExactFigures[f]));
    }
    EXPECT_EQ(Read(row[2 + kExactFigures.size()]), *point.RelativeEta);
    EXPECT_EQ(row.back(), "");
  }
  const json document = json::parse(MatrixJson(report));
  ASSERT_EQ(document["points"].size(), kRatingGrid.size());
  EXPECT_EQ(document["points"][16]["exact"]["eta"], report.Points[16].Exact->Eta);
  EXPECT_EQ(document["points"][16]["eta_relative"], 1.0) << "1000 W/m^2 at 25 C";
  EXPECT_EQ(document["temperature_coefficients"]["Voc"]["per_K"],
            *report.TemperatureCoefficients[1].PerKelvin);
  EXPECT_NEAR(document["temperature_coefficients"]["Isc"]["percent_per_K"].get<double>(), 0.05,
              1e-6);
  EXPECT_TRUE(document["note"].is_null());
  EXPECT_TRUE(document["error"].is_null());
}

TEST(CliMatrix, GivenGrid) {
  const TCommand command = Parse(With({"--matrix", "--grid", "1000:298.15,500:320"}));
  ASSERT_EQ(command.Conditions.Grid.size(), 2u);
  EXPECT_EQ(command.Conditions.Grid[1].Irradiance, 500);
  EXPECT_EQ(command.Conditions.Grid[1].Temperature, 320);
}

// Usage errors, each one line.
TEST(CliConditions, UsageErrors) {
  const struct {
    const char* Name;
    std::vector<std::string> Arguments;
    std::string Message;
  } cases[] = {
      {"coefficient_alone", {"--alpha", "1e-5"}, "--alpha needs --at or --matrix"},
      {"grid_without_matrix", {"--grid", "1000:298"}, "--grid requires --matrix"},
      {"bad_grid", {"--matrix", "--grid", "1000"},
       "--grid wants G:T pairs, G in W/m^2 and T in K, separated by commas, not '1000'"},
      {"bad_at", {"--at", "G:500"},
       "--at wants NAME=VALUE pairs separated by commas, NAME G or T, each at most once, not "
       "'G:500'"},
      {"at_twice_G", {"--at", "G=1,G=2"},
       "--at wants NAME=VALUE pairs separated by commas, NAME G or T, each at most once, not "
       "'G=1,G=2'"},
      {"module", {"--at", "G=500", "--Ns", "2"}, "--Ns excludes --at"},
      {"eta_light", {"--matrix", "--G", "500"}, "--G excludes --matrix"},
      {"both", {"--matrix", "--at", "G=500"}, "--at excludes --matrix"},
      {"batch", {"--matrix", "--batch", "x.csv"}, "--batch excludes --matrix"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TParsedArguments parsed = ParseOf(c.Arguments);
    const auto* usage = std::get_if<TUsageError>(&parsed);
    ASSERT_NE(usage, nullptr);
    EXPECT_EQ(usage->Message, c.Message);
  }
}

}  // namespace
}  // namespace ketrano

namespace ketrano {
namespace {

// joint_fit_curves.csv with the headings the reader takes for the curve and its conditions.
std::string LongFile() {
  std::ifstream file(KETRANO_TEST_DATA_DIR "/joint_fit_curves.csv");
  std::stringstream text;
  text << file.rdbuf();
  std::string all = text.str();
  const std::string heading = "curve,G_W_m2,T_K,voltage_V,current_A";
  const std::size_t at = all.find(heading);
  EXPECT_NE(at, std::string::npos);
  if (at != std::string::npos) all.replace(at, heading.size(), "curve,G [W/m^2],T [K],V,I");
  return all;
}

// --fit-conditions on the 36-cell module's 8 curves: the reference cell and alpha of SciPy's
// independent optimum (joint_fit_optimum.csv) within a millionth, its RMSE within 1e-9, every
// curve listed with its conditions; the JSON holds the same numbers.
TEST(CliFitConditions, FitsALongFileAsSciPyDoes) {
  const TCommand command =
      Parse({"--fit-conditions", "module.csv", "--S", "100", "--Ns", "36", "--json"});
  ASSERT_TRUE(command.Conditions.FitFile.has_value());
  const TJointFitReport report =
      FitConditions(FitConditionsInput(command, LongFile(), "module.csv"), JointFit);
  ASSERT_FALSE(report.Error.has_value()) << ErrorLine(*report.Error);
  ASSERT_TRUE(report.Fit.has_value());
  const testing_support::TReferenceTable optimum(KETRANO_TEST_DATA_DIR "/joint_fit_optimum.csv");
  std::map<std::string, double> scipy;
  for (const testing_support::TReferenceRow& row : optimum.Rows()) {
    scipy[row.Text("name")] = row.Number("value");
  }
  for (const TJointParameterRow& row : kJointParameters) {
    if (row.Id == TJointParameter::BandGap) continue;  // held
    const double expected = scipy.at(std::string(row.Symbol));
    EXPECT_NEAR(ValueOf(report.Fit->Reference, row.Id), expected, 1e-6 * std::fabs(expected))
        << row.Symbol;
  }
  EXPECT_NEAR(report.Fit->Rmse, scipy.at("rmse"), 1e-9 * scipy.at("rmse"));
  const json document = json::parse(FitConditionsJson(report));
  EXPECT_EQ(document["reference"]["alpha"], report.Fit->Reference.Coefficients.Alpha);
  EXPECT_EQ(document["rmse"], report.Fit->Rmse);
  ASSERT_EQ(document["curves"].size(), 8u);
  EXPECT_EQ(document["curves"][1]["T"], 323.15);
  EXPECT_EQ(document["curves"][0]["source"], "module.csv (1)");
  EXPECT_TRUE(document["error"].is_null());
  const std::string summary = FitConditionsSummary(report);
  EXPECT_NE(summary.find("\nweighting: " + std::string(kJointWeightingText) + "\n"),
            std::string::npos);
  EXPECT_NE(summary.find("module.csv (8) at G = 1100 W/m^2, T = 348.15 K: rmse = "),
            std::string::npos)
      << summary;
}

// A file whose curves have no G is refused with the curve named; the given rows' rules first.
TEST(CliFitConditions, Refusals) {
  const std::string noConditions = "curve,V,I\n1,0,-1\n1,0.1,-0.9\n1,0.2,-0.5\n";
  const TJointFitReport missing = FitConditions(
      FitConditionsInput(Parse({"--fit-conditions", "x.csv"}), noConditions, "x.csv"), JointFit);
  ASSERT_TRUE(missing.Error.has_value());
  EXPECT_NE(ErrorLine(*missing.Error).find("x.csv"), std::string::npos);
  const TJointFitReport noArea = FitConditions(
      FitConditionsInput(Parse({"--fit-conditions", "m.csv", "--S", "0"}), LongFile(), "m.csv"),
      JointFit);
  ASSERT_TRUE(noArea.Error.has_value());
  EXPECT_FALSE(noArea.Fit.has_value());
  const TParsedArguments parsed = ParseOf({"--fit-conditions", "m.csv", "--alpha", "1e-5"});
  ASSERT_NE(std::get_if<TUsageError>(&parsed), nullptr);
  EXPECT_EQ(std::get<TUsageError>(parsed).Message, "--alpha needs --at or --matrix");
  const TParsedArguments jo = ParseOf({"--fit-conditions", "m.csv", "--Jo", "1e-12"});
  ASSERT_NE(std::get_if<TUsageError>(&jo), nullptr);
}

}  // namespace
}  // namespace ketrano

namespace ketrano {
namespace {

// A batch header naming at_G, at_T or a coefficient's column: each row the translated seven and
// their exact figures, the doubles of --at's report to the bit; refusals in the error column; a
// row beyond the form's refused beside them.
TEST(CliBatchTranslation, RowsAreTheTranslatedCells) {
  const std::string input =
      "S,Jph,Rs,at_G,at_T,alpha_percent\n"
      "4,0.035,0.5,500,320,0.05\n"
      "4,0.035,0.5,-1,320,0.05\n"
      "4,0.035,0.5,x,320,0.05\n";
  std::vector<std::vector<std::string>> rows;
  for (const TCsvRecord& record : ReadCsvRecords(RunBatch(input, {}))) {
    rows.push_back(record.Fields.Strings());
  }
  ASSERT_EQ(rows.size(), 4u);
  std::vector<std::string> header = {"S", "Jph", "Rs", "at_G", "at_T", "alpha_percent"};
  for (std::string& name : TranslationColumnNames()) header.push_back(std::move(name));
  header.emplace_back("error");
  EXPECT_EQ(rows[0], header);
  const TTranslationReport at = AtOf(
      Parse({"--S", "4", "--Jph", "0.035", "--Rs", "0.5", "--at", "G=500,T=320",
             "--alpha-percent", "0.05"}));
  ASSERT_TRUE(at.Cell && at.Exact);
  for (std::size_t i = 0; i < kFormParameters.size(); ++i) {
    EXPECT_EQ(Read(rows[1][6 + i]), (*at.Cell).*ParameterRow(kFormParameters[i]).Member);
  }
  for (std::size_t f = 0; f < kExactFigures.size(); ++f) {
    EXPECT_EQ(Read(rows[1][13 + f]), (*at.Exact).*ExactFigureMember(kExactFigures[f]));
  }
  EXPECT_EQ(rows[1].back(), "");
  EXPECT_EQ(rows[2].back(), RefusalMessage(TTranslationRefusal::Irradiance));
  EXPECT_EQ(rows[3].back(), "at_G: 'x' は浮動小数点数ではありません");
  EXPECT_EQ(std::count(rows[2].begin() + 6, rows[2].end() - 1, ""), 14);
  EXPECT_THROW(RunBatch("S,Ns,at_G\n1,2,3\n", {}), EBatchError);
  EXPECT_THROW(RunBatch("at_T,at_T\n1,2\n", {}), EBatchError);
}

}  // namespace
}  // namespace ketrano
