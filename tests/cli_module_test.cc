// ketrano-cli's command lines for modules and the second diode, parsed as the program parses
// them and run on the roads its main takes: the exact road alone against pvlib's 40-digit module
// curves, the outputs of a cell given those rows at one cell's values unchanged, their refusals,
// and the fits of modules' curves (one made, three measured) and of the two-diode model against
// independent optima.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/fit_output.h"
#include "cli/options.h"
#include "cli/run_output.h"
#include "formats/measured_curve.h"
#include "report/fit_report.h"
#include "report/run_report.h"
#include "tests/support/reference_table.h"

namespace ketrano {
namespace {

using nlohmann::json;
using testing_support::TReferenceRow;
using testing_support::TReferenceTable;

TCommand Parse(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "ketrano-cli");
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  const TParsedArguments parsed = ParseArguments(static_cast<int>(argv.size()), argv.data());
  if (const auto* usage = std::get_if<TUsageError>(&parsed)) ADD_FAILURE() << usage->Message;
  const auto* command = std::get_if<TCommand>(&parsed);
  return command != nullptr ? *command : TCommand{};
}

// The report of a run as main makes it.
TRunReport RunOf(const TCommand& command) {
  return RunRows(command.Texts, ".", TReportContent::Everything, command.Exact);
}

std::string DataPath(const std::string& name) {
  return std::string(KETRANO_TEST_DATA_DIR) + "/" + name;
}

std::string FileText(const std::string& name) {
  std::ifstream file(DataPath(name));
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The fit of a command as main makes it, the curve read from the named data file.
TFitReport FitOf(const TCommand& command) {
  const std::string name = *command.Fit;
  return FitMeasuredCurve(FitCurveOfText(FileText(name), name), name, FitAskedBy(command),
                          FitCurve);
}

// --exact --Ns 72 (and 140) on pvlib's precise module curves: the exact road alone, its figures
// within 1e-9 relative of the 40-digit references for Voc, Isc and Pmax and 1e-6 for Vmp and Imp
// (the flat top of the power leaves the maximum's place to the square root of its precision);
// no sweep, and the note once, in the JSON and in the summary.
TEST(CliModule, ExactFiguresOfPvlibsPreciseModules) {
  const TReferenceTable modules(DataPath("pvlib_precise_modules.csv"));
  ASSERT_EQ(modules.Rows().size(), 6u);
  for (const TReferenceRow& row : modules.Rows()) {
    SCOPED_TRACE(row.Text("curve"));
    const TCommand command =
        Parse({"--exact", "--json", "--S", row.Text("S"), "--Jo", row.Text("Jo"), "--Jph",
               row.Text("Jph"), "--Rs", row.Text("Rs"), "--Rsh", row.Text("Rsh"), "--n",
               row.Text("n_ketrano"), "--T", row.Text("T"), "--Ns", row.Text("Ns"), "--Np",
               row.Text("Np")});
    const TRunReport report = RunOf(command);
    json document = json::parse(ToJson(report));
    ASSERT_TRUE(document["error"].is_null()) << document["error"];
    const struct {
      const char* Figure;
      const char* Column;
      double Tolerance;
    } compared[] = {{"Voc", "v_oc", 1e-9},
                    {"Isc", "i_sc", 1e-9},
                    {"Pmax", "p_mp", 1e-9},
                    {"Vmp", "v_mp", 1e-6},
                    {"Imp", "i_mp", 1e-6}};
    for (const auto& c : compared) {
      const double value = document["exact"][c.Figure]["value"].get<double>();
      const double reference = row.Number(c.Column);
      EXPECT_LE(std::fabs(value - reference), c.Tolerance * reference)
          << c.Figure << ": " << value << " against " << reference;
    }
    EXPECT_EQ(document["parameters"]["Ns"], row.Number("Ns"));
    EXPECT_EQ(document["parameters"]["Np"], 1.0);
    EXPECT_TRUE(document["points"].empty());
    EXPECT_TRUE(document["progress"].empty());
    EXPECT_TRUE(document["results"]["Voc"].is_null());
    EXPECT_EQ(document["note"], std::string(kExactOnlyNote));
    const std::string summary = ToSummary(report);
    const std::string note = "note: " + std::string(kExactOnlyNote) + "\n";
    EXPECT_NE(summary.find(note), std::string::npos) << summary;
    EXPECT_EQ(summary.find(note), summary.rfind(note)) << "said once";
    const std::string voc = document["exact"]["Voc"]["text"].get<std::string>();
    EXPECT_NE(summary.find("\nVoc (exact) = " + voc + " V\n"), std::string::npos)
        << summary;
  }
}

// Without --exact a module's run takes the exact road all the same: those are its figures.
TEST(CliModule, AModuleGetsItsExactFiguresUnasked) {
  const TRunReport report = RunOf(Parse({"--Ns", "36", "--json"}));
  EXPECT_TRUE(report.ExactOnly);
  EXPECT_TRUE(report.ExactAsked);
  ASSERT_TRUE(report.Exact.has_value());
  const TRunReport asked = RunOf(Parse({"--Ns", "36", "--exact"}));
  EXPECT_EQ(ToJson(report), ToJson(asked));
  // At open circuit no current flows through Rs: 36 cells in series with 36 times the cell's
  // shunt solve the cell's equation at V / 36, so the module's Voc is 36 times the cell's.
  const TRunReport cell = RunOf(Parse({"--exact"}));
  const TRunReport module = RunOf(Parse({"--Ns", "36", "--Rsh", "1800000"}));
  ASSERT_TRUE(cell.Exact && module.Exact);
  EXPECT_NEAR((*module.Exact)[0].Value / (*cell.Exact)[0].Value, 36, 36 * 1e-12);
}

struct TSameCase {
  const char* Name;
  std::vector<std::string> Rows;  // options of the rows beyond the form's
  std::vector<std::string> Output;
};

void PrintTo(const TSameCase& c, std::ostream* out) { *out << c.Name; }

class OneCellGiven : public testing::TestWithParam<TSameCase> {};

// A cell given the rows beyond the form's at one cell's values (Ns = Np = 1, J02 = 0, any n2)
// writes byte for byte what it wrote before there were such rows: RunCell of its seven.
TEST_P(OneCellGiven, WritesWhatItsSevenWrite) {
  std::vector<std::string> arguments = {"--S", "243", "--Jph", "0.04"};
  arguments.insert(arguments.end(), GetParam().Output.begin(), GetParam().Output.end());
  const TCommand plain = Parse(arguments);
  arguments.insert(arguments.end(), GetParam().Rows.begin(), GetParam().Rows.end());
  const TCommand given = Parse(arguments);
  TRunReport before = RunCell(FormTexts(plain.Texts), ".");
  if (plain.Exact) AddExactFigures(before, ".");
  const TRunReport after = RunOf(given);
  EXPECT_FALSE(after.ExactOnly);
  EXPECT_EQ(ToJson(after), ToJson(before));
  EXPECT_EQ(ToSummary(after), ToSummary(before));
  EXPECT_EQ(BatchErrorText(after), BatchErrorText(before));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, OneCellGiven,
    testing::Values(TSameCase{"counts_of_one", {"--Ns", "1", "--Np", "1"}, {}},
                    TSameCase{"counts_written_otherwise", {"--Ns", "1.0", "--Np", "1e0"}, {}},
                    TSameCase{"no_second_diode", {"--J02", "0", "--n2", "3"}, {}},
                    TSameCase{"negative_zero_J02", {"--J02", "-0"}, {"--exact"}},
                    TSameCase{"all_with_exact", {"--Ns", "1", "--J02", "0"}, {"--exact"}},
                    TSameCase{"failed_rule", {"--Ns", "1"}, {"--Rs", "-1"}}),
    [](const testing::TestParamInfo<TSameCase>& info) { return info.param.Name; });

struct TRefusalCase {
  const char* Name;
  std::vector<std::string> Arguments;
  std::string Kind;
  std::string Line;  // ErrorMessage: what stderr says
  bool Note;         // the run took the exact road alone, and says so
  bool Listed;       // the JSON's parameters hold the rows beyond the form's
};

void PrintTo(const TRefusalCase& c, std::ostream* out) { *out << c.Name; }

class ExactRoadRefusal : public testing::TestWithParam<TRefusalCase> {};

// The rows beyond the form's are converted after the form's seven and checked after the form's
// rules, each by its own rule; the JSON lists them with the seven, null from the one that did
// not convert on.
TEST_P(ExactRoadRefusal, EndsTheRunWithItsMessage) {
  const TRunReport report = RunOf(Parse(GetParam().Arguments));
  ASSERT_TRUE(report.Error.has_value());
  EXPECT_EQ(ErrorKindName(report.Error->Kind), GetParam().Kind);
  EXPECT_EQ(ErrorMessage(report), GetParam().Line);
  EXPECT_EQ(report.ExactOnly, GetParam().Note);
  EXPECT_FALSE(report.Exact.has_value());
  EXPECT_TRUE(report.Points.empty());
  json document = json::parse(ToJson(report));
  EXPECT_EQ(document.contains("note"), GetParam().Note);
  EXPECT_EQ(document["parameters"].contains("Np"), GetParam().Listed) << document["parameters"];
}

const std::string kNotANumber = "' は浮動小数点数ではありません";

INSTANTIATE_TEST_SUITE_P(
    Rows, ExactRoadRefusal,
    testing::Values(
        TRefusalCase{"count_not_a_number", {"--Ns", "36 cells"}, "conversion",
                     "Ns: '36 cells" + kNotANumber, false, true},
        TRefusalCase{"form_text_first", {"--S", "x", "--Ns", "y"}, "conversion",
                     "S: 'x" + kNotANumber, false, false},
        TRefusalCase{"form_text_before_a_module", {"--S", "x", "--Ns", "2"}, "conversion",
                     "S: 'x" + kNotANumber, false, false},
        TRefusalCase{"count_above_double_range", {"--Np", "1e400"}, "overflow",
                     "Np: 浮動小数点数のオーバーフロー", false, true},
        TRefusalCase{"form_rule_first", {"--n", "3", "--Ns", "2.5"}, "validation", " n エラー　",
                     true, true},
        TRefusalCase{"fraction_of_a_cell", {"--Ns", "2.5"}, "validation", " Ns エラー　", true, true},
        TRefusalCase{"negative_second_diode", {"--J02", "-1e-9"}, "validation", " J02 エラー　",
                     true, true},
        TRefusalCase{"second_diode_without_ideality", {"--J02", "1e-9", "--n2", "0"},
                     "validation", " n2 エラー　", true, true}),
    [](const testing::TestParamInfo<TRefusalCase>& info) { return info.param.Name; });

// The fit of the 36-cell module's curve with --Ns 36 solves the problem its per-cell twin solves
// (every voltage divided by 36): the same RMSE and n, Jo and Jph, the module's Rs and Rsh 36
// times the cell's, the measured eta the same over the module's cells; and it lists Ns and Np.
TEST(CliModuleFit, AModulesCurveIsItsCellsCurveScaled) {
  const std::vector<std::string> given = {"--S", "156.25", "--T", "298.15", "--json"};
  std::vector<std::string> module = {"--fit", "module_36.csv", "--Ns", "36"};
  std::vector<std::string> cell = {"--fit", "module_36_per_cell.csv"};
  module.insert(module.end(), given.begin(), given.end());
  cell.insert(cell.end(), given.begin(), given.end());
  const TFitReport moduleReport = FitOf(Parse(module));
  json m = json::parse(FitJson(moduleReport));
  json c = json::parse(FitJson(FitOf(Parse(cell))));
  ASSERT_TRUE(m["error"].is_null()) << m["error"];
  ASSERT_TRUE(c["error"].is_null()) << c["error"];
  const auto number = [](json& document, const char* name) {
    return document["parameters"][name].get<double>();
  };
  EXPECT_NEAR(m["rmse"].get<double>(), c["rmse"].get<double>(), 1e-9 * c["rmse"].get<double>());
  EXPECT_NEAR(number(m, "n"), number(c, "n"), 1e-6);
  for (const char* name : {"Jo", "Jph"}) {
    EXPECT_NEAR(number(m, name) / number(c, name), 1, 1e-6) << name;
  }
  for (const char* name : {"Rs", "Rsh"}) {
    EXPECT_NEAR(number(m, name) / (36 * number(c, name)), 1, 1e-6) << name;
  }
  // Against SciPy's independent optimum (the file's header): RMSE 1.089994e-3 A, n 1.29827.
  EXPECT_NEAR(m["rmse"].get<double>(), 1.089994e-3, 5e-10);
  EXPECT_NEAR(number(m, "n"), 1.29827, 5e-6);
  EXPECT_EQ(number(m, "Ns"), 36);
  EXPECT_EQ(number(m, "Np"), 1);
  EXPECT_FALSE(c["parameters"].contains("Ns")) << "one cell lists its seven, as before";
  EXPECT_NEAR(m["measured"]["eta"]["value"].get<double>(),
              c["measured"]["eta"]["value"].get<double>(),
              1e-9 * c["measured"]["eta"]["value"].get<double>());
  EXPECT_NEAR(m["results"]["Voc"]["value"].get<double>(),
              36 * c["results"]["Voc"]["value"].get<double>(),
              1e-9 * m["results"]["Voc"]["value"].get<double>());
  // --csv: the module's fitted current at each measured point, within the file's noise of at
  // most 2 mA and its rounding to 1 mA.
  std::istringstream csv(FitCsv(moduleReport));
  std::string line;
  std::getline(csv, line);
  int points = 0;
  for (; std::getline(csv, line); ++points) {
    const std::string_view text = std::string_view(line).substr(line.rfind(',') + 1);
    double residual = HUGE_VAL;
    std::from_chars(text.data(), text.data() + text.size(), residual);
    EXPECT_LE(std::fabs(residual), 2.5e-3) << line;
  }
  EXPECT_EQ(points, 61);
}

// The measured curves of three 36-cell modules from the parameter-extraction literature
// (Photowatt-PWP201, STM6-40/36, STP6-120/36; generator convention, no cell area published, so
// S = 1 cm^2) fitted with --Ns 36 at their temperatures: each reaches the independent SciPy
// optimum of public_modules_optimum.csv (fit_public_modules.py), its RMSE within 1e-6 or below,
// at the same cell, on every point of the file.
TEST(CliModuleFit, PublicModuleCurvesReachTheIndependentOptimum) {
  const TReferenceTable optima(DataPath("public_modules_optimum.csv"));
  ASSERT_EQ(optima.Rows().size(), 3u);
  const struct {
    const char* File;
    int Points;
  } curves[] = {{"photowatt_pwp201.csv", 25}, {"stm6_40_36.csv", 20}, {"stp6_120_36.csv", 24}};
  for (std::size_t k = 0; k < optima.Rows().size(); ++k) {
    const TReferenceRow& row = optima.Rows()[k];
    SCOPED_TRACE(row.Text("file"));
    ASSERT_EQ(row.Text("file"), curves[k].File);
    const TFitReport report =
        FitOf(Parse({"--fit", row.Text("file"), "--S", row.Text("S"), "--T", row.Text("T"),
                     "--Ns", row.Text("Ns"), "--json"}));
    ASSERT_FALSE(report.Error) << report.Error->Message;
    ASSERT_TRUE(report.Fit);
    EXPECT_EQ(report.Sign, TSignConvention::Generator);
    EXPECT_EQ(report.Points.size(), static_cast<std::size_t>(curves[k].Points));
    EXPECT_LE(report.Fit->Rmse, row.Number("rmse") * (1 + 1e-6));
    json document = json::parse(FitJson(report));
    EXPECT_EQ(document["parameters"]["Ns"], 36.0);
    for (const char* name : {"Jo", "Jph", "Rs", "Rsh", "n"}) {
      EXPECT_NEAR(document["parameters"][name].get<double>() / row.Number(name), 1, 1e-5)
          << name;
    }
  }
}

// The two-diode fit of the RTC France cell, n2 held at 2, reaches the independent SciPy optimum
// of tests/data (RMSE 7.32622e-4 A); freed, n2 reaches the reference's side check (RMSE
// 6.91540e-4 A) and is named undetermined.
TEST(CliModuleFit, TwoDiodesOfRtcFrance) {
  const TReferenceTable optimum(DataPath("rtc_france_two_diode.csv"));
  const auto reference = [&](const std::string& quantity) {
    for (const TReferenceRow& row : optimum.Rows()) {
      if (row.Text("quantity") == quantity) return row.Number("value");
    }
    ADD_FAILURE() << "no " << quantity;
    return 0.0;
  };
  const TFitReport report = FitOf(Parse({"--fit", "rtc_france.csv", "--S", "1", "--T", "306.15",
                                       "--model", "two-diode", "--json"}));
  json document = json::parse(FitJson(report));
  ASSERT_TRUE(document["error"].is_null()) << document["error"];
  EXPECT_LE(document["rmse"].get<double>(), 7.3263e-4);
  EXPECT_NEAR(document["rmse"].get<double>(), reference("rmse"), 1e-10);
  const std::pair<const char*, const char*> rows[] = {
      {"Jo", "J01"}, {"J02", "J02"}, {"Jph", "Jph"}, {"Rs", "Rs"}, {"Rsh", "Rsh"}, {"n", "n1"}};
  for (const auto& [ours, theirs] : rows) {
    EXPECT_NEAR(document["parameters"][ours].get<double>() / reference(theirs), 1, 1e-5) << ours;
  }
  EXPECT_EQ(document["parameters"]["n2"], 2.0);
  EXPECT_TRUE(document["standard_errors"]["n2"].is_null());
  EXPECT_GT(document["standard_errors"]["J02"].get<double>(), 0);
  EXPECT_NE(FitSummary(report).find("\nn2 = 2 (held)\n"), std::string::npos) << FitSummary(report);
  json freed = json::parse(FitJson(FitOf(Parse({"--fit", "rtc_france.csv", "--S", "1", "--T",
                                                    "306.15", "--model", "two-diode", "--free",
                                                    "n2", "--json"}))));
  EXPECT_NEAR(freed["rmse"].get<double>(), 6.91540e-4, 5e-10);
  EXPECT_NEAR(freed["parameters"]["n2"].get<double>(), 7.1696, 5e-4);
  EXPECT_NE(std::find(freed["undetermined"].begin(), freed["undetermined"].end(), "n2"),
            freed["undetermined"].end());
}

// The fit's new options on the command line: the model by its name, the held parameter freed,
// the fixed ones among all seven fitted rows; and their refusals in one line.
TEST(CliModuleFit, OptionsOfTheModelAndItsParameters) {
  const TCommand command = Parse({"--fit", "a.txt", "--model", "two-diode", "--free", "n2",
                                  "--fix", "J02=1e-9", "--Ns", "36", "--Np", "2"});
  EXPECT_EQ(command.Model, TDiodeModel::TwoDiode);
  EXPECT_TRUE(command.Freed[static_cast<std::size_t>(TFitParameter::n2)]);
  EXPECT_EQ(command.Fixed, (std::vector<TFixedText>{{TFitParameter::J02, "1e-9"}}));
  const TFitInput asked = FitAskedBy(command);
  EXPECT_EQ(asked.Texts[static_cast<std::size_t>(TParameterId::Ns)], "36");
  EXPECT_EQ(asked.Texts[static_cast<std::size_t>(TParameterId::Np)], "2");
  EXPECT_EQ(asked.Model, TDiodeModel::TwoDiode);
  EXPECT_EQ(asked.Freed, command.Freed);
  const struct {
    std::vector<const char*> Arguments;
    const char* Message;
  } refusals[] = {
      {{"--fit", "a.txt", "--model", "three-diode"},
       "--model wants one-diode or two-diode, not 'three-diode'"},
      {{"--fit", "a.txt", "--free", "Jo"}, "--free wants Jph or n2, not 'Jo'"},
      {{"--fit", "a.txt", "--free", "Jph", "--fix", "Jph=0"},
       "--fix and --free Jph cannot both be given"},
      {{"--fit", "a.txt", "--free", "n2", "--free", "n2"}, "--free n2 is given twice"},
      {{"--model", "two-diode"}, "--model requires --fit"},
      {{"--free", "n2"}, "--free requires --fit"},
      {{"--fit", "a.txt", "--J02", "1e-9"}, "--J02 excludes --fit"},
      {{"--batch", "b.csv", "--Ns", "2"}, "--Ns excludes --batch"},
  };
  for (const auto& r : refusals) {
    std::vector<const char*> argv = {"ketrano-cli"};
    argv.insert(argv.end(), r.Arguments.begin(), r.Arguments.end());
    const TParsedArguments parsed = ParseArguments(static_cast<int>(argv.size()), argv.data());
    const auto* usage = std::get_if<TUsageError>(&parsed);
    ASSERT_NE(usage, nullptr) << r.Message;
    EXPECT_EQ(usage->Message, r.Message);
  }
}

}  // namespace
}  // namespace ketrano
