#include "report/run_report.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>
#include <nlohmann/json.hpp>

#include "cli/run_output.h"
#include "core/figure_table.h"
#include "core/format_result.h"
#include "core/parameters.h"
#include "core/sweep.h"
#include "tests/quad_cell.h"

namespace ketrano {
namespace {

using nlohmann::json;

TParameterTexts With(std::size_t index, std::string text) {
  TParameterTexts texts = StartTexts(".");
  texts[index] = std::move(text);
  return texts;
}

TEST(CliReport, DefaultRunAsJson) {
  const json document = json::parse(ToJson(RunCell(StartTexts("."))));
  EXPECT_EQ(document["parameters"]["S"], 0.5);
  EXPECT_EQ(document["parameters"]["Jo"], 1e-13);
  EXPECT_EQ(document["parameters"]["T"], 300.0);
  ASSERT_EQ(document["progress"].size(), 180u);
  EXPECT_EQ(document["progress"][179], 1790);
  ASSERT_EQ(document["points"].size(), 99u);
  EXPECT_EQ(document["points"][0][0], -0.2);
  EXPECT_EQ(document["range_error"], false);
  EXPECT_EQ(document["results"]["Voc"]["text"], "0.66");
  // Isc's value is the negated current of the point it was taken from.
  EXPECT_EQ(document["results"]["Isc"]["value"].get<double>(),
            -document["points"][20][1].get<double>());
  EXPECT_EQ(document["results"]["FF"]["text"].get<std::string>().substr(0, 4), "0.76");
  EXPECT_TRUE(document["error"].is_null());
  EXPECT_EQ(document["work_limit"], false);
  // The maximum power point: where Pmax 0.002512 is first reached.
  EXPECT_EQ(document["results"]["Pmax"]["text"], "0.002512");
  EXPECT_EQ(document["results"]["Vmp"]["text"], "0.53");
  EXPECT_EQ(document["results"]["Imp"]["text"], "0.00474");
  EXPECT_EQ(document["results"]["Vmp"]["value"].get<double>(), document["points"][73][0].get<double>());
  EXPECT_EQ(document["results"]["Imp"]["value"].get<double>(),
            -document["points"][73][1].get<double>());
  // New keys come after the seven: parsed in the written order to see it.
  const auto ordered = nlohmann::ordered_json::parse(ToJson(RunCell(StartTexts("."))));
  std::vector<std::string> resultKeys;
  for (auto it = ordered["results"].begin(); it != ordered["results"].end(); ++it) {
    resultKeys.push_back(it.key());
  }
  EXPECT_EQ(resultKeys, (std::vector<std::string>{"Voc", "Isc", "Pmax", "FF", "eta", "Roc", "Rsc",
                                                  "Vmp", "Imp"}));
  const std::vector<std::string> keys = {"parameters", "progress", "points", "range_error",
                                         "work_limit", "results",  "error"};
  std::vector<std::string> order;
  for (auto it = document.begin(); it != document.end(); ++it) order.push_back(it.key());
  std::sort(order.begin(), order.end());
  std::vector<std::string> sorted = keys;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(order, sorted);
}

TEST(CliReport, SummaryListsTheFiguresWithUnits) {
  EXPECT_EQ(ToSummary(RunCell(StartTexts("."))),
            "Voc = 0.66 V\nIsc = 0.004999 A\nPmax = 0.002512 W\nFF = 0.761417\neta = 5.0244 %\n"
            "Roc = 15.18649 ohm\nRsc = 50000 ohm\nVmp = 0.53 V\nImp = 0.00474 A\npoints: 99\n");
  // A start current above the limit: no point, so no figure and no maximum power point.
  const TRunReport dark = RunCell(With(2, "-0.1"));
  EXPECT_FALSE(dark.Vmp.has_value());
  EXPECT_EQ(ToSummary(dark).find("= - "), std::string::npos) << "a unit after a missing figure";
  EXPECT_NE(ToSummary(dark).find("\nVmp = -\nImp = -\n"), std::string::npos) << ToSummary(dark);
}

TEST(CliReport, PointsReadBackToTheSameDoubles) {
  const TRunReport report = RunCell(StartTexts("."));
  const json document = json::parse(ToJson(report));
  for (std::size_t i = 0; i < report.Points.size(); ++i) {
    EXPECT_EQ(document["points"][i][0].get<double>(), report.Points[i].Voltage);
    EXPECT_EQ(document["points"][i][1].get<double>(), report.Points[i].Current);
  }
}

struct TErrorCase {
  const char* Name;
  TParameterTexts Texts;
  const char* Kind;
  const char* Message;
  std::size_t ConvertedParameters;
};

class CliError : public testing::TestWithParam<TErrorCase> {};

TEST_P(CliError, ReportsKindAndMessage) {
  const TErrorCase& c = GetParam();
  const json document = json::parse(ToJson(RunCell(c.Texts)));
  EXPECT_EQ(document["error"]["kind"], c.Kind);
  EXPECT_EQ(document["error"]["message"], c.Message);
  std::size_t converted = 0;
  for (const auto& [name, value] : document["parameters"].items()) converted += !value.is_null();
  EXPECT_EQ(converted, c.ConvertedParameters);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, CliError,
    testing::Values(
        TErrorCase{"conversion", With(1, "abc"), "conversion", "'abc' は浮動小数点数ではありません",
                   1},
        TErrorCase{"empty_text", With(0, ""), "conversion", "'' は浮動小数点数ではありません", 0},
        TErrorCase{"overflow_text", With(6, "1e309"), "overflow", "浮動小数点数のオーバーフロー",
                   6},
        TErrorCase{"validation", With(5, "3"), "validation", " n エラー　", 7},
        TErrorCase{"tiny_shunt", With(4, "1e-320"), "overflow", "浮動小数点数のオーバーフロー", 7}),
    [](const testing::TestParamInfo<TErrorCase>& info) { return info.param.Name; });

TEST(CliReport, InvalidOperationKeepsWhatCameBefore) {
  TParameterTexts texts = With(6, "10");
  texts[1] = "0";
  const json document = json::parse(ToJson(RunCell(texts)));
  EXPECT_EQ(document["error"]["kind"], "invalid");
  EXPECT_EQ(document["range_error"], true);
  EXPECT_GT(document["points"].size(), 0u);
  EXPECT_FALSE(document["results"]["Pmax"].is_null());
  EXPECT_TRUE(document["results"]["FF"].is_null());  // never reached
}

TEST(CliReport, BlankResultHasNullValue) {
  const json document = json::parse(ToJson(RunCell(With(4, "1e12"))));
  EXPECT_EQ(document["results"]["Rsc"]["text"], " ");
  EXPECT_TRUE(document["results"]["Rsc"]["value"].is_null());
}

// RunCell formats only the last value of each kind; its texts are those the window's fields end
// with, where every update is formatted.
TEST(CliReport, TextsAreThoseOfTheLastFormattedUpdate) {
  struct TWindowLike final : TSweepListener {
    TCellResults Results;
    std::map<TResultKind, std::string> Texts;
    explicit TWindowLike(const TCellParameters& p) : Results(p) {}
    void OnProgress(int) override {}
    void OnPoint(const TIVPoint& point) override {
      for (const TResultKind kind : Results.Accept(point)) Texts[kind] = Results.Update(kind).Text;
    }
    void OnMathError(std::string_view, std::string_view) override {}
  };
  const std::vector<TParameterTexts> cells = {StartTexts("."), With(3, "0.5"), With(4, "1e12"),
                                              With(6, "10"), With(0, "243")};
  for (const TParameterTexts& texts : cells) {
    const TCellParameters p = ParseParameters(texts, ".");
    TWindowLike window(p);
    RunSweep(p, window);
    for (const TResultKind kind : window.Results.Finish()) {
      window.Texts[kind] = window.Results.Update(kind).Text;
    }
    const TRunReport report = RunCell(texts);
    for (TResultKind kind : kResultOrder) {
      const auto& update = report.Results[static_cast<std::size_t>(kind)];
      const auto text = window.Texts.find(kind);
      ASSERT_EQ(update.has_value(), text != window.Texts.end()) << ResultName(kind);
      if (update) {
        EXPECT_EQ(update->Text, text->second) << ResultName(kind) << " of " << texts[0];
      }
    }
  }
}

// A batch row's run keeps neither progress values nor points, and everything else as a full run
// has it: results, texts, flags and error, for cells that complete, fault, meet the range error,
// fail a rule or fail to convert.
TEST(CliReport, FiguresOnlyRunKeepsNoCurveAndTheSameFigures) {
  const std::vector<TParameterTexts> cells = {
      StartTexts("."), With(0, "243"), With(4, "1e12"), With(6, "10"),
      [] {
        TParameterTexts texts = With(6, "10");
        texts[1] = "0";  // the invalid operation after the range error
        return texts;
      }(),
      With(5, "3"), With(2, "abc")};
  for (const TParameterTexts& texts : cells) {
    TRunReport full = RunCell(texts, ".", TReportContent::Everything);
    const TRunReport figures = RunCell(texts, ".", TReportContent::FiguresOnly);
    EXPECT_TRUE(figures.Progress.empty());
    EXPECT_TRUE(figures.Points.empty());
    EXPECT_EQ(figures.Progress.capacity(), 0u);
    EXPECT_EQ(figures.Points.capacity(), 0u);
    const bool swept = !full.Error || (full.Error->Kind != TErrorKind::Validation &&
                                       full.Error->Kind != TErrorKind::Conversion);
    EXPECT_EQ(full.Progress.empty(), !swept) << texts[0];
    full.Progress.clear();
    full.Points.clear();
    EXPECT_EQ(ToJson(figures), ToJson(full)) << texts[0] << " " << texts[6];
    EXPECT_EQ(BatchErrorText(figures), BatchErrorText(full));
  }
}

struct TErrorLineCase {
  const char* Name;
  TParameterTexts Texts;
  std::string Line;
};

class ErrorLineOf : public testing::TestWithParam<TErrorLineCase> {};

TEST_P(ErrorLineOf, NamesTheParameterThatFailedToConvert) {
  EXPECT_EQ(ErrorLine(RunCell(GetParam().Texts)), GetParam().Line);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, ErrorLineOf,
    testing::Values(
        TErrorLineCase{"none", StartTexts("."), ""},
        TErrorLineCase{"conversion", With(2, "abc"), "Jph: 'abc' は浮動小数点数ではありません"},
        TErrorLineCase{"text_with_nul", With(6, std::string("3") + '\0' + "00"),
                       std::string("T: '3") + '\0' + "00' は浮動小数点数ではありません"},
        TErrorLineCase{"overflow_text", With(6, "1e309"), "T: 浮動小数点数のオーバーフロー"},
        TErrorLineCase{"validation", With(5, "3"), " n エラー　"},
        TErrorLineCase{"fault_in_the_sweep",
                       [] {
                         TParameterTexts texts = With(6, "10");
                         texts[1] = "0";
                         return texts;
                       }(),
                       "不正な浮動小数点数演算命令"}),
    [](const testing::TestParamInfo<TErrorLineCase>& info) { return info.param.Name; });

// The error names the parameter whose text is no number or lies above the double range, and no
// parameter for a rule or a fault of the sweep, whose texts all converted.
TEST(CliReport, ErrorNamesOnlyTheParameterWhoseTextFailed) {
  struct TCase {
    const char* Name;
    TParameterTexts Texts;
    TErrorKind Kind;
    std::optional<TParameterId> Parameter;
  };
  TParameterTexts fault = With(6, "10");
  fault[1] = "0";
  const TCase cases[] = {
      {"conversion", With(2, "abc"), TErrorKind::Conversion, TParameterId::Jph},
      {"overflow_text", With(6, "1e309"), TErrorKind::Overflow, TParameterId::T},
      {"validation", With(5, "3"), TErrorKind::Validation, std::nullopt},
      {"fault_in_the_sweep", fault, TErrorKind::InvalidOp, std::nullopt}};
  for (const TCase& c : cases) {
    const TRunReport report = RunCell(c.Texts);
    ASSERT_TRUE(report.Error.has_value()) << c.Name;
    EXPECT_EQ(report.Error->Kind, c.Kind) << c.Name;
    EXPECT_EQ(report.Error->Parameter, c.Parameter) << c.Name;
  }
}

// The work limit as the sweep reports it, through the listener RunCell uses.
TEST(CliReport, WorkLimitIsShownInEveryOutput) {
  TRunReport report = RunCell(StartTexts("."));
  TReportListener listener(report);
  EXPECT_FALSE(report.WorkLimit);
  listener.OnWorkLimit();
  ASSERT_TRUE(report.WorkLimit);
  EXPECT_EQ(json::parse(ToJson(report))["work_limit"], true);
  EXPECT_NE(ToSummary(report).find("\nnote: the search stopped at its work limit"),
            std::string::npos);
  EXPECT_EQ(BatchErrorText(report), kWorkLimitNote);
  report.Error = TReportError{TErrorKind::Overflow, "浮動小数点数のオーバーフロー"};
  EXPECT_EQ(BatchErrorText(report), "浮動小数点数のオーバーフロー; " + std::string(kWorkLimitNote));
}

struct TBytesCase {
  const char* Name;
  std::string Text;     // --S as given
  std::string Message;  // the JSON's error message, and the line on stderr
  std::string StderrLine;
};

class NotUtf8 : public testing::TestWithParam<TBytesCase> {};

// Texts with bytes that are not UTF-8 still give valid JSON (the bytes become U+FFFD), and the
// error stays the run's; stderr's line echoes the text as one clean line.
TEST_P(NotUtf8, JsonStaysValidAndTheErrorTheRuns) {
  const TRunReport report = RunCell(With(0, GetParam().Text));
  const json document = json::parse(ToJson(report));
  EXPECT_EQ(document["error"]["kind"], "conversion");
  EXPECT_EQ(document["error"]["message"], GetParam().Message);
  EXPECT_EQ(ErrorMessage(report), GetParam().StderrLine);
}

const std::string kNotANumber = "' は浮動小数点数ではありません";
const std::string kFffd = "\xEF\xBF\xBD";

INSTANTIATE_TEST_SUITE_P(
    Texts, NotUtf8,
    testing::Values(
        TBytesCase{"ff", "\xFF", "'" + kFffd + kNotANumber, "S: '" + kFffd + kNotANumber},
        TBytesCase{"latin1", "caf\xE9", "'caf" + kFffd + kNotANumber,
                   "S: 'caf" + kFffd + kNotANumber},
        TBytesCase{"newline_is_valid_json", "1\n2", "'1\n2" + kNotANumber,
                   "S: '1\\n2" + kNotANumber},
        TBytesCase{"long_text", std::string(300, '9') + "x",
                   "'" + std::string(300, '9') + "x" + kNotANumber,
                   "S: '" + std::string(120, '9') + "\xE2\x80\xA6" + kNotANumber}),
    [](const testing::TestParamInfo<TBytesCase>& info) { return info.param.Name; });

}  // namespace
}  // namespace ketrano

namespace ketrano {
namespace {

// --exact on a 243 cm^2 wafer: Voc, Isc and the maximum power point within 1e-9 relative of an
// independent quad-precision solution (quad_cell.h); each text is the window's text of its value;
// the summary lists them marked as exact after the maximum power point.
TEST(CliReportExact, WaferFiguresMatchAnIndependentSolution) {
  const TParameterTexts wafer = {"243", "1e-12", "0.04", "0.005", "1000", "1.2", "300"};
  TRunReport report = RunCell(wafer);
  EXPECT_FALSE(report.Results[static_cast<std::size_t>(TResultKind::Voc)].has_value())
      << "the sweep finds no Voc for this wafer, which is why --exact exists";
  AddExactFigures(report);
  const testing_support::TQuadFigures quad =
      testing_support::QuadFigures({243, 1e-12, 0.04, 0.005, 1000, 1.2, 300});
  const json document = json::parse(ToJson(report));
  const std::pair<const char*, testing_support::TQuad> references[] = {
      {"Voc", quad.Voc}, {"Isc", quad.Isc}, {"Pmax", quad.Pmax}, {"Vmp", quad.Vmp},
      {"Imp", quad.Imp}};
  for (const auto& [name, reference] : references) {
    const double value = document["exact"][name]["value"].get<double>();
    EXPECT_LE(std::fabs(static_cast<double>((value - reference) / reference)), 1e-9) << name;
  }
  const std::string summary = ToSummary(report);
  std::string lines;
  for (const char* name : {"Voc", "Isc", "Pmax", "FF", "eta", "Vmp", "Imp"}) {
    const std::string text = document["exact"][name]["text"].get<std::string>();
    EXPECT_EQ(text, FormatResult(document["exact"][name]["value"].get<double>())) << name;
    const std::map<std::string, std::string> units = {{"Voc", " V"}, {"Isc", " A"},
                                                      {"Pmax", " W"}, {"FF", ""},
                                                      {"eta", " %"},  {"Vmp", " V"},
                                                      {"Imp", " A"}};
    lines += std::string(name) + " (exact) = " + text + units.at(name) + "\n";
  }
  ASSERT_TRUE(report.Imp.has_value());
  EXPECT_NE(summary.find("\nImp = " + report.Imp->Text + " A\n" + lines + "points: "),
            std::string::npos)
      << summary;
}

// Without --exact nothing changes; with it, a cell that has no exact figures (no photocurrent, a
// text that is no number, a failed rule) shows them as missing, the JSON as null.
TEST(CliReportExact, MissingWhereTheCellHasNone) {
  const TRunReport plain = RunCell(StartTexts("."));
  EXPECT_FALSE(json::parse(ToJson(plain)).contains("exact"));
  EXPECT_EQ(ToSummary(plain).find("(exact)"), std::string::npos);
  for (const TParameterTexts& texts : {With(2, "0"), With(0, "abc"), With(3, "-1")}) {
    TRunReport report = RunCell(texts);
    AddExactFigures(report);
    EXPECT_FALSE(report.Exact.has_value()) << texts[0] << " " << texts[2] << " " << texts[3];
    EXPECT_TRUE(json::parse(ToJson(report))["exact"].is_null());
    EXPECT_NE(ToSummary(report).find("\nVoc (exact) = -\nIsc (exact) = -\n"), std::string::npos);
    EXPECT_EQ(ExactFigureTexts(report), std::vector<std::string>(7, ""));
  }
  TRunReport report = RunCell(StartTexts("."));
  AddExactFigures(report);
  ASSERT_TRUE(report.Exact.has_value());
  // The default cell's sweep finds its Voc on the grid, 0.66 V: the first point with positive
  // current lies at most one step of 0.01 V above the exact zero crossing.
  const double exactVoc = (*report.Exact)[0].Value;
  EXPECT_GT(0.66, exactVoc);
  EXPECT_LE(0.66 - exactVoc, 0.01);
}

}  // namespace
}  // namespace ketrano
