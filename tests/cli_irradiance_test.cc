// The irradiance G that eta is referred to, on every road of ketrano-cli: a run, a batch column
// and a fit. G changes eta's denominator alone; the stepping sweep's eta is at 1000 W/m^2, so a
// run given another G takes the exact road alone and says so once.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/batch.h"
#include "cli/csv_reader.h"
#include "cli/fit_output.h"
#include "cli/options.h"
#include "cli/run_output.h"
#include "report/run_report.h"
#include "tests/support/cli_command.h"

namespace ketrano {
namespace {

using nlohmann::json;

TCommand Parse(std::vector<std::string> arguments) {
  return testing_support::CommandOf(std::move(arguments));
}

TRunReport RunOf(const TCommand& command) {
  return RunRows(command.Texts, ".", TReportContent::Everything, command.Exact);
}

constexpr std::size_t kEta = 4;  // eta's place in kExactFigures
static_assert(kExactFigures[kEta] == TFigureId::Eta);

// --G 500 and --G 250: the exact road alone, every exact figure the bits of the cell's at
// 1000 W/m^2 but eta, which is that eta times 1000 / G (the power density G / 10^4 is exact to
// the last bit for these G, whose ratios are powers of two); the note once in the summary and
// the JSON, G listed with the parameters.
TEST(CliIrradiance, GChangesEtaAlone) {
  const std::vector<std::string> cell = {"--S", "4", "--Jph", "0.035", "--Rs", "0.5", "--exact"};
  const TRunReport standard = RunOf(Parse(cell));
  ASSERT_TRUE(standard.Exact.has_value());
  ASSERT_FALSE(standard.ExactOnly);
  for (const double g : {500.0, 250.0}) {
    std::vector<std::string> arguments = cell;
    arguments.insert(arguments.end(), {"--G", std::to_string(g)});
    const TRunReport report = RunOf(Parse(arguments));
    SCOPED_TRACE(g);
    ASSERT_TRUE(report.Exact.has_value());
    EXPECT_TRUE(report.ExactOnly);
    EXPECT_TRUE(report.Points.empty());
    for (std::size_t i = 0; i < kExactFigures.size(); ++i) {
      const double expected = (*standard.Exact)[i].Value * (i == kEta ? 1000 / g : 1);
      EXPECT_EQ((*report.Exact)[i].Value, expected) << FigureRow(kExactFigures[i]).Name;
    }
    EXPECT_EQ(ExactOnlyNote(report), kOtherLightNote);
    const std::string summary = ToSummary(report);
    const std::string note = "note: " + std::string(kOtherLightNote) + "\n";
    ASSERT_NE(summary.find(note), std::string::npos) << summary;
    EXPECT_EQ(summary.find(note), summary.rfind(note));
    const json document = json::parse(ToJson(report));
    EXPECT_EQ(document["note"], std::string(kOtherLightNote));
    EXPECT_EQ(document["parameters"]["G"], g);
    EXPECT_EQ(BatchErrorText(report), kOtherLightNote);
  }
  // A module at another light says what the module says: its note covers the light too.
  const TRunReport module = RunOf(Parse({"--Ns", "36", "--G", "800"}));
  EXPECT_EQ(ExactOnlyNote(module), kExactOnlyNote);
}

// G = 1000 however written is the sweep's light: the run writes what it wrote without G.
TEST(CliIrradiance, StandardLightWritesWhatTheSevenWrite) {
  for (const char* text : {"1000", "1e3", "1000.0"}) {
    SCOPED_TRACE(text);
    for (const bool exact : {false, true}) {
      std::vector<std::string> plain = {"--S", "4", "--Jph", "0.035", "--Rs", "0.5"};
      if (exact) plain.push_back("--exact");
      std::vector<std::string> given = plain;
      given.insert(given.end(), {"--G", text});
      const TRunReport before = RunOf(Parse(plain));
      const TRunReport after = RunOf(Parse(given));
      EXPECT_FALSE(after.ExactOnly);
      EXPECT_EQ(ToJson(after), ToJson(before));
      EXPECT_EQ(ToSummary(after), ToSummary(before));
    }
  }
}

// G's text and rule, after the form's and the counts', with the run's words.
TEST(CliIrradiance, RefusedLight) {
  const struct {
    const char* Name;
    std::vector<std::string> Arguments;
    const char* Kind;
    std::string Line;
  } cases[] = {
      {"no_number", {"--G", "bright"}, "conversion", "G: 'bright' は浮動小数点数ではありません"},
      {"above_the_double_range", {"--G", "1e400"}, "overflow", "G: 浮動小数点数のオーバーフロー"},
      {"dark", {"--G", "0"}, "validation", " G エラー　"},
      {"negative", {"--G", "-1000"}, "validation", " G エラー　"},
      {"form_rule_first", {"--n", "3", "--G", "0"}, "validation", " n エラー　"},
      {"counts_first", {"--Ns", "0", "--G", "0"}, "validation", " Ns エラー　"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TRunReport report = RunOf(Parse(c.Arguments));
    ASSERT_TRUE(report.Error.has_value());
    EXPECT_EQ(ErrorKindName(report.Error->Kind), c.Kind);
    EXPECT_EQ(ErrorMessage(report), c.Line);
    EXPECT_FALSE(report.Exact.has_value());
  }
}

// A batch's G column: the exact columns come with it; a row at 1000 W/m^2 is the plain row with
// its exact figures, a row at another G the exact figures alone with eta at G.
TEST(CliIrradiance, BatchColumn) {
  const std::string input = "S,Jph,Rs,G\n4,0.035,0.5,1000\n4,0.035,0.5,500\n4,0.035,0.5,0\n";
  std::vector<std::vector<std::string>> rows;
  for (const TCsvRecord& record : ReadCsvRecords(RunBatch(input, {}))) {
    rows.push_back(record.Fields.Strings());
  }
  ASSERT_EQ(rows.size(), 4u);
  const std::size_t error = 4 + FigureNames().size();
  ASSERT_EQ(rows[0].size(), error + 1 + kExactFigures.size());
  EXPECT_EQ(rows[0][error + 1], "Voc_exact");
  const TRunReport standard =
      RunOf(Parse({"--S", "4", "--Jph", "0.035", "--Rs", "0.5", "--exact"}));
  const std::vector<std::string> figures = FigureTexts(standard);
  EXPECT_EQ(std::vector<std::string>(rows[1].begin() + 4, rows[1].begin() + error), figures);
  EXPECT_EQ(std::count(figures.begin(), figures.end(), ""), 0);
  EXPECT_EQ(rows[1][error], "");
  EXPECT_EQ(std::vector<std::string>(rows[1].begin() + error + 1, rows[1].end()),
            ExactFigureTexts(standard));
  EXPECT_EQ(std::count(rows[2].begin() + 4, rows[2].begin() + error, ""), 9);
  EXPECT_EQ(rows[2][error], kOtherLightNote);
  const TRunReport half = RunOf(Parse({"--S", "4", "--Jph", "0.035", "--Rs", "0.5", "--G", "500"}));
  EXPECT_EQ(std::vector<std::string>(rows[2].begin() + error + 1, rows[2].end()),
            ExactFigureTexts(half));
  EXPECT_NE(rows[2][error + 1 + kEta], rows[1][error + 1 + kEta]);
  EXPECT_EQ(rows[3][error], " G エラー　; " + std::string(kOtherLightNote));
}

using testing_support::FitOfCommand;

// A fit given G: the same fitted cell, both etas (of the fitted curve and of the points) times
// 1000 / G, and G listed with the parameters; at 1000 W/m^2 the reports of before.
TEST(CliIrradiance, FitReferredToG) {
  const std::vector<std::string> fit = {"--fit", "rtc_france.csv", "--S", "1", "--T", "306.15",
                                        "--json"};
  const json standard = json::parse(FitJson(FitOfCommand(Parse(fit))));
  std::vector<std::string> given = fit;
  given.insert(given.end(), {"--G", "1000"});
  EXPECT_EQ(json::parse(FitJson(FitOfCommand(Parse(given)))), standard);
  given.back() = "250";
  const json quarter = json::parse(FitJson(FitOfCommand(Parse(given))));
  ASSERT_TRUE(quarter["error"].is_null()) << quarter["error"];
  EXPECT_EQ(quarter["parameters"]["G"], 250.0);
  EXPECT_FALSE(standard["parameters"].contains("G"));
  for (const char* name : {"Jo", "Jph", "Rs", "Rsh", "n"}) {
    EXPECT_EQ(quarter["parameters"][name], standard["parameters"][name]) << name;
  }
  for (const char* set : {"results", "measured"}) {
    const double eta = standard[set]["eta"]["value"].get<double>();
    EXPECT_NEAR(quarter[set]["eta"]["value"].get<double>(), 4 * eta, 1e-15 * eta) << set;
    EXPECT_EQ(quarter[set]["Pmax"], standard[set]["Pmax"]) << set;
  }
}

}  // namespace
}  // namespace ketrano
