#include "cli/fit_output.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/format_result.h"
#include "core/text_to_float.h"
#include "tests/quad_cell.h"

namespace ketrano {
namespace {

using nlohmann::json;

// Reads the whole file into memory. A file that cannot be opened gives an empty string rather than
// a failure here, so the trouble first shows in the report made from it.
std::string RtcFranceText() {
  std::ifstream file(KETRANO_TEST_DATA_DIR "/rtc_france.csv");
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// With S = 1 cm^2 the current densities equal the currents in number, so the RMSE can be compared
// with the published one in amperes. The empty list fixes no parameter, which leaves all five
// free.
TFitReport RtcFrance() {
  return FitMeasuredCurve(RtcFranceText(), "rtc_france.csv", "1", "306.15", {}, FitCurve);
}

// The points of rtc_france.csv, for figures worked by hand (generator convention).
constexpr double kRtcVoltages[] = {0.5633, 0.5736};  // around the zero crossing
// Pairs by index with the voltages above. The sign changes between the two entries, which is what
// puts Voc between them.
constexpr double kRtcCurrents[] = {0.1035, -0.0100};

TEST(FitReport, RtcFranceAsJson) {
  const TFitReport report = RtcFrance();
  ASSERT_FALSE(report.Error.has_value()) << report.Error->Message;
  // An ordered document keeps the keys as they were written, so the comparison below also checks
  // their order; plain json would sort them by name.
  const auto document = nlohmann::ordered_json::parse(FitJson(report));
  std::vector<std::string> keys;
  for (auto it = document.begin(); it != document.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"source", "parameters", "texts", "standard_errors",
                                            "rmse", "points", "iterations", "sign", "converged",
                                            "undetermined", "results", "measured", "error"}));
  EXPECT_EQ(document["source"], "rtc_france.csv");
  EXPECT_EQ(document["parameters"]["S"], 1.0);
  EXPECT_EQ(document["parameters"]["T"], 306.15);
  EXPECT_EQ(document["sign"], "generator");
  EXPECT_EQ(document["points"], 26);
  EXPECT_EQ(document["converged"], true);
  EXPECT_TRUE(document["error"].is_null());
  EXPECT_TRUE(document["undetermined"].empty());
  // The published optimum, to five significant digits.
  EXPECT_NEAR(document["rmse"].get<double>(), 7.7301e-4, 0.00005e-4);
  // Every text reads back, by the window's rules, to exactly the parameter's double.
  for (const char* name : {"S", "Jo", "Jph", "Rs", "Rsh", "n", "T"}) {
    // Asserting the status first matters, because the value of a failed conversion says nothing
    // about the text.
    const TConversion back = TryTextToFloat(document["texts"][name].get<std::string>(), ".");
    ASSERT_EQ(back.Status, TConversionStatus::Ok) << name;
    // Comparing bits leaves no tolerance: a text one digit too short, or a zero with the wrong
    // sign, fails.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(back.Value),
              std::bit_cast<std::uint64_t>(document["parameters"][name].get<double>()))
        << name;
  }
  // S and T are left out because they are given, not fitted.
  for (const char* name : {"Jo", "Jph", "Rs", "Rsh", "n"}) {
    EXPECT_GT(document["standard_errors"][name].get<double>(), 0) << name;
  }
  // Each figure's text is the window's text of its value.
  for (const char* group : {"results", "measured"}) {
    for (const char* name : {"Voc", "Isc", "Pmax", "FF", "eta", "Vmp", "Imp"}) {
      const json& figure = document[group][name];
      EXPECT_EQ(figure["text"], FormatResult(figure["value"].get<double>())) << group << name;
    }
  }
  // The measured figures, worked by hand from the file: Voc between the points around the
  // crossing; Isc from the two points around 0 V, both 0.7605 A; the largest power at 0.459 V.
  const double voc = kRtcVoltages[0] + (kRtcVoltages[1] - kRtcVoltages[0]) *
                                           (kRtcCurrents[0] / (kRtcCurrents[0] - kRtcCurrents[1]));
  // About 0.5633 + 0.0103 * (0.1035 / 0.1135) = 0.57269 V, the straight line between the two
  // points taken at zero current.
  EXPECT_DOUBLE_EQ(document["measured"]["Voc"]["value"].get<double>(), voc);
  EXPECT_DOUBLE_EQ(document["measured"]["Isc"]["value"].get<double>(), 0.7605);
  EXPECT_DOUBLE_EQ(document["measured"]["Pmax"]["value"].get<double>(), 0.4590 * 0.6755);
  EXPECT_EQ(document["measured"]["Vmp"]["value"], 0.4590);
  // The fitted cell's exact figures lie near the measured ones (a good fit: within 2 mV and
  // 0.5 % of the power).
  EXPECT_NEAR(document["results"]["Voc"]["value"].get<double>(), voc, 2e-3);
  // The allowance is 0.005 * 0.31 = 0.00155 W around a measured 0.31005 W.
  EXPECT_NEAR(document["results"]["Pmax"]["value"].get<double>(), 0.4590 * 0.6755, 0.005 * 0.31);
}

// The summary: the parameters as field texts with their standard errors, the given and the
// fixed ones marked, then the figures side by side.
TEST(FitReport, SummaryListsParametersAndBothFigureColumns) {
  // Fixing Rs by its text makes one line of the summary differ in its mark from the four fitted
  // parameters.
  const TFitReport report = FitMeasuredCurve(RtcFranceText(), "rtc_france.csv", "1", "306.15",
                                             {{TFitParameter::Rs, "0.0365"}}, FitCurve);
  ASSERT_FALSE(report.Error.has_value());
  std::istringstream summary(FitSummary(report));
  std::vector<std::string> lines;
  for (std::string line; std::getline(summary, line);) lines.push_back(line);
  // One line for the source, seven for the parameters, RMSE, iterations, the header and seven
  // figures make 18. A note or an error would add to the count. The assertion also guards the
  // fixed indices used below.
  ASSERT_EQ(lines.size(), 18u) << FitSummary(report);
  EXPECT_EQ(lines[0], "measured: rtc_france.csv, 26 points, generator convention (current "
                      "positive at short circuit)");
  EXPECT_EQ(lines[1], "S = 1 cm^2 (given)");
  EXPECT_EQ(lines[4], "Rs = 0.0365 ohm (fixed)");
  EXPECT_EQ(lines[7], "T = 306.15 K (given)");
  // Cuts the text between "name = " and the next space and reads it back, expecting exactly the
  // fitted double. Units are passed with their trailing space because n has none: its text is
  // followed directly by the standard error. A failed ASSERT leaves only this lambda, so the calls
  // after it still run.
  const auto pasted = [&](std::size_t line, const char* name, const char* unit, double value) {
    const std::string prefix = std::string(name) + " = ";
    // rfind with position 0 can match only at the start, so it serves as a test for a prefix.
    ASSERT_EQ(lines[line].rfind(prefix, 0), 0u) << lines[line];
    const std::string rest = lines[line].substr(prefix.size());
    const std::string text = rest.substr(0, rest.find(' '));
    EXPECT_EQ(TryTextToFloat(text, ".").Value, value) << lines[line];
    EXPECT_NE(rest.find(std::string(unit) + "± "), std::string::npos) << lines[line];
  };
  pasted(2, "Jo", "A/cm^2 ", report.Fit->Cell.Jo);
  pasted(3, "Jph", "A/cm^2 ", report.Fit->Cell.Jph);
  pasted(5, "Rsh", "ohm ", report.Fit->Cell.Rsh);
  pasted(6, "n", "", report.Fit->Cell.n);
  // Only the leading digits are compared. Holding Rs cannot take the RMSE below the free optimum
  // of 7.7301e-4, but it may raise it slightly.
  EXPECT_EQ(lines[8].rfind("RMSE = 0.000773", 0), 0u) << lines[8];
  EXPECT_EQ(lines[9].rfind("iterations: ", 0), 0u);
  EXPECT_EQ(lines[10], "figure    fitted (exact)  measured");
  const char* labels[] = {"Voc [V]", "Isc [A]", "Pmax [W]", "FF", "eta [%]", "Vmp [V]",
                          "Imp [A]"};
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(lines[11 + i].rfind(labels[i], 0), 0u) << lines[11 + i];
  }
  // The label takes 10 columns and the fitted figure is padded to 16, so the measured one starts
  // at column 26, under "measured" in the header.
  EXPECT_EQ(lines[14], "FF        " + FormatResult(report.Exact->FF) +
                           std::string(16 - FormatResult(report.Exact->FF).size(), ' ') +
                           FormatResult(*report.Measured.FF));
}

// The points with the fitted cell's current, which a quad-precision solution of the fitted
// parameters confirms, and residuals whose RMS is the reported RMSE.
TEST(FitReport, CsvHoldsTheFittedCurrentAndResiduals) {
  const TFitReport report = RtcFrance();
  std::istringstream csv(FitCsv(report));
  std::string line;
  // The header must be taken off first, so that row 0 of the loop is point 0 of the report.
  std::getline(csv, line);
  EXPECT_EQ(line, "voltage_V,current_A,fitted_current_A,residual_A");
  long double squares = 0;
  std::size_t rows = 0;
  for (; std::getline(csv, line); ++rows) {
    double v, i, fitted, residual;
    char comma;
    std::istringstream fields(line);
    // The char swallows each separator. A missing or unreadable field puts the stream in a failed
    // state, which the next line catches.
    fields >> v >> comma >> i >> comma >> fitted >> comma >> residual;
    ASSERT_TRUE(fields) << line;
    EXPECT_EQ(v, report.Points[rows].Voltage);
    EXPECT_EQ(i, report.Points[rows].Current);
    const auto reference = testing_support::QuadCurrent(report.Fit->Cell, v);
    EXPECT_NEAR(fitted, static_cast<double>(reference), 1e-14);
    // Exact equality holds only if the written digits read back to the same doubles and the
    // residual is fitted minus measured, in that order.
    EXPECT_EQ(residual, fitted - i);
    squares += static_cast<long double>(residual) * residual;
  }
  EXPECT_EQ(rows, 26u);
  // The sum is divided by the number of points, 26, not by the 21 degrees of freedom left after
  // five parameters.
  EXPECT_NEAR(static_cast<double>(std::sqrt(squares / rows)), report.Fit->Rmse, 1e-15);
}

struct TErrorCase {
  const char* Name;
  std::string S, T;
  std::vector<TFixedText> Fixed;
  std::string File;
  TErrorKind Kind;
  std::string Message;
};

TEST(FitReport, FirstFailureEndsTheReportWithItsMessage) {
  const std::string rtc = RtcFranceText();
  const TErrorCase cases[] = {
      {"S_not_a_number", "abc", "300", {}, rtc, TErrorKind::Conversion,
       "S: 'abc' は浮動小数点数ではありません"},
      {"T_above_double_range", "1", "1e999", {}, rtc, TErrorKind::Overflow,
       "T: 浮動小数点数のオーバーフロー"},
      {"T_rule_before_S_rule", "0", "-1", {}, rtc, TErrorKind::Validation, " T エラー　"},
      {"S_rule", "0", "300", {}, rtc, TErrorKind::Validation, " S エラー　"},
      {"fixed_not_a_number", "1", "300", {{TFitParameter::Rsh, " x"}}, rtc,
       TErrorKind::Conversion, "Rsh: ' x' は浮動小数点数ではありません"},
      {"fixed_outside_the_fit", "1", "300", {{TFitParameter::Rs, "-1"}}, rtc, TErrorKind::Fit,
       "the fixed Rs = -1 is outside the fit's range: Rs from 0 to 1e9 ohm"},
      {"bad_file", "1", "300", {}, "0,1\n0.1,1\n0.2,0.5\n0.3,-1\n", TErrorKind::Input,
       "cell.txt: 4 points; a fit needs at least 5"},
  };
  for (const TErrorCase& c : cases) {
    const TFitReport report = FitMeasuredCurve(c.File, "cell.txt", c.S, c.T, c.Fixed, FitCurve);
    ASSERT_TRUE(report.Error.has_value()) << c.Name;
    EXPECT_EQ(report.Error->Kind, c.Kind) << c.Name;
    EXPECT_EQ(ErrorLine(*report.Error), c.Message) << c.Name;
    EXPECT_FALSE(report.Fit.has_value()) << c.Name;
    EXPECT_EQ(FitSummary(report), "") << c.Name;
    EXPECT_EQ(FitCsv(report), "") << c.Name;
    const json document = json::parse(FitJson(report));
    EXPECT_EQ(document["error"]["kind"], ErrorKindName(c.Kind)) << c.Name;
    EXPECT_EQ(document["error"]["message"], c.Message) << c.Name;
    EXPECT_TRUE(document["parameters"].is_null()) << c.Name;
    EXPECT_TRUE(document["results"].is_null()) << c.Name;
  }
}

// A fit that did not converge keeps its parameters and figures, with the error; a fit that
// leaves the shunt at no conductance and n beyond 2 says what the window cannot take.
TEST(FitReport, NotConvergedAndNotes) {
  const auto fake = [](const TFitRequest& request) {
    TFitResult result = FitCurve(request);
    result.Converged = false;
    result.Problem = "no convergence in 200 iterations";
    result.Cell.Rsh = HUGE_VAL;
    result.Cell.n = 2.5;
    result.Values[TParameterId::Rsh] = HUGE_VAL;  // Values holds Cell's seven too
    result.Values[TParameterId::n] = 2.5;
    result.Undetermined = {TFitParameter::Rsh};
    return result;
  };
  const TFitReport report =
      FitMeasuredCurve(RtcFranceText(), "rtc_france.csv", "1", "306.15", {}, fake);
  ASSERT_TRUE(report.Error.has_value());
  EXPECT_EQ(report.Error->Kind, TErrorKind::Convergence);
  EXPECT_EQ(report.Error->Message, "the fit did not converge: no convergence in 200 iterations");
  EXPECT_EQ(FitNotes(report),
            (std::vector<std::string>{
                "Rsh is not determined by the data: its standard error is not below its value",
                "Rsh is infinite (no shunt conductance), which no field takes; 1e300 gives the "
                "same curve",
                "n = 2.5 lies outside the window's 1 to 2, which its field does not take"}));
  const json document = json::parse(FitJson(report));
  EXPECT_EQ(document["converged"], false);
  EXPECT_EQ(document["parameters"]["Rsh"], "Infinity");
  EXPECT_TRUE(document["texts"]["Rsh"].is_null());
  EXPECT_EQ(document["undetermined"], json::array({"Rsh"}));
  EXPECT_FALSE(document["results"]["Voc"].is_null());
  const std::string summary = FitSummary(report);
  EXPECT_NE(summary.find("\nRsh = inf ohm ± "), std::string::npos) << summary;
  EXPECT_NE(summary.find("\nnote: n = 2.5 lies outside"), std::string::npos) << summary;
  EXPECT_NE(summary.find("\nerror (convergence): the fit did not converge: no convergence in 200 "
                         "iterations\n"),
            std::string::npos)
      << summary;
}

// Names and messages hold whatever bytes the file system and the file gave. The JSON stays
// valid UTF-8, every byte that is not UTF-8 written as U+FFFD as the run's JSON writes it; the
// summary writes its name and error as the messages echo texts (message_text.h).
struct TBytesCase {
  const char* Name;
  std::string Source;
  std::string Text;       // of the file
  std::string Problem;    // of a fit that did not converge; empty: the real fit
  std::string JsonSource;
  std::string JsonError;  // the message; empty for a fit without an error
  std::string SummaryFirst;
  std::string SummaryError;  // the summary's last line; empty when there is no summary
};

TEST(FitReport, BytesThatAreNotUtf8) {
  const std::string fffd = "\xEF\xBF\xBD";  // U+FFFD
  const std::string rtc = RtcFranceText();
  const std::string badLine = "0,-0.03\n0.3,-0.028\n0.5;ab\xFF" "c\n0.6,0.02\n";
  const std::string measured = ", 26 points, generator convention (current positive at short "
                               "circuit)";
  const TBytesCase cases[] = {
      {"name_after_a_good_fit", "cell\xFF.csv", rtc, "", "cell" + fffd + ".csv", "",
       "measured: cell" + fffd + ".csv" + measured, ""},
      {"line_quoted_in_a_refusal", "cell.txt", badLine, "", "cell.txt",
       "cell.txt:3: not two numbers: '0.5;ab" + fffd + "c'", "", ""},
      {"cut_sequence_in_name_and_line", "\xE3\x81", badLine, "", fffd,
       fffd + ":3: not two numbers: '0.5;ab" + fffd + "c'", "", ""},
      {"error_of_a_fit_kept", "\xFE\n.csv", rtc, "\xC3(\n", fffd + "\n.csv",
       "the fit did not converge: " + fffd + "(\n", "measured: " + fffd + "\\n.csv" + measured,
       "error (convergence): the fit did not converge: " + fffd + "(\\n"},
  };
  for (const TBytesCase& c : cases) {
    const auto fit = [&c](const TFitRequest& request) {
      TFitResult result = FitCurve(request);
      if (!c.Problem.empty()) {
        result.Converged = false;
        result.Problem = c.Problem;
      }
      return result;
    };
    const TFitReport report = FitMeasuredCurve(c.Text, c.Source, "1", "306.15", {}, fit);
    json document;
    ASSERT_NO_THROW(document = json::parse(FitJson(report))) << c.Name;
    EXPECT_EQ(document["source"], c.JsonSource) << c.Name;
    if (c.JsonError.empty()) {
      EXPECT_TRUE(document["error"].is_null()) << c.Name;
    } else {
      EXPECT_EQ(document["error"]["message"], c.JsonError) << c.Name;
    }
    std::istringstream summary(FitSummary(report));
    std::vector<std::string> lines;
    for (std::string line; std::getline(summary, line);) lines.push_back(line);
    if (c.SummaryFirst.empty()) {
      EXPECT_TRUE(lines.empty()) << c.Name;
      continue;
    }
    ASSERT_FALSE(lines.empty()) << c.Name;
    EXPECT_EQ(lines.front(), c.SummaryFirst) << c.Name;
    if (!c.SummaryError.empty()) {
      EXPECT_EQ(lines.back(), c.SummaryError) << c.Name;
    }
  }
}

// A report of memory that ran out still makes its JSON, with the kind.
TEST(FitReport, OutOfMemoryAsJson) {
  const json document = json::parse(FitJson(FailedFitReport(
      "cell.txt", {TErrorKind::Memory, std::string(kOutOfMemoryMessage)})));
  EXPECT_EQ(document["error"], (json{{"kind", "memory"}, {"message", "out of memory"}}));
  EXPECT_TRUE(document["parameters"].is_null());
}

}  // namespace
}  // namespace ketrano
