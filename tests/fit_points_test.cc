#include "report/fit_report.h"

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <sstream>
#include <utility>
#include <vector>

#include "core/cell_curve.h"
#include "core/exact_figures.h"
#include "core/float_faults.h"
#include "core/measured_figures.h"

namespace ketrano {
namespace {

std::string RtcFranceText() {
  std::ifstream file(KETRANO_TEST_DATA_DIR "/rtc_france.csv");
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The road's input for rtc_france.csv at S = 1 cm^2, T = 306.15 K, "." as separator.
TFitInput RtcFrance() {
  TFitInput input;
  input.Source = "rtc_france.csv";
  input.Curve = FitCurveOfText(RtcFranceText(), input.Source);
  input.Texts = StartRowTexts(".");
  input.Texts[static_cast<std::size_t>(TParameterId::S)] = "1";
  input.Texts[static_cast<std::size_t>(TParameterId::T)] = "306.15";
  return input;
}

// Points as pairs, which compare.
std::vector<std::pair<double, double>> Pairs(const std::vector<TIVPoint>& points) {
  std::vector<std::pair<double, double>> pairs;
  for (const TIVPoint& p : points) pairs.emplace_back(p.Voltage, p.Current);
  return pairs;
}

TFitInput& WithText(TFitInput& input, TParameterId id, std::string text) {
  input.Texts[static_cast<std::size_t>(id)] = std::move(text);
  return input;
}

// A fit function that records the request it was handed and returns a converged fit of the
// start cell with the request's S and T: the road's own work, without Ceres.
struct TRecordingFit {
  std::optional<TFitRequest>* Seen;
  TFitResult operator()(const TFitRequest& request) const {
    *Seen = request;
    TFitResult result;
    result.Cell = TParameterValues().Cell();
    result.Cell.S = request.S;
    result.Cell.T = request.T;
    result.Values = TParameterValues(result.Cell);  // Cell's seven, one diode
    result.Values[TParameterId::Ns] = request.Ns;
    result.Values[TParameterId::Np] = request.Np;
    result.Points = static_cast<int>(request.Points.size());
    result.Converged = true;
    return result;
  }
};

// The window's road: a curve that was read when it was opened (no sign convention), S and T in
// the locale's separator, the fitted rows' texts left as the fields hold them. The fit is handed
// exactly the points, S, T and the fixed values, and the figures are those of its cell and of
// the points.
TEST(FitPoints, HandsTheFitThePointsAndTheConvertedTexts) {
  TFitInput input;
  input.Source = "cell.csv";
  input.Curve.Points = {{0, -0.5}, {0.3, -0.4}, {0.5, -0.1}, {0.6, 0.2}, {0.7, 0.9}};
  input.Separator = TDecimalSeparator(",");
  input.Texts = StartRowTexts(input.Separator);
  WithText(input, TParameterId::S, "2,5");
  WithText(input, TParameterId::T, "298,15");
  // Not read: the fit finds these.
  WithText(input, TParameterId::Jo, "abc");
  WithText(input, TParameterId::n, "3");
  input.Fixed = {{TFitParameter::Rs, "0,25"}, {TFitParameter::n, "1,5"}};
  std::optional<TFitRequest> seen;
  const TFitReport report = FitPoints(input, TRecordingFit{&seen});
  ASSERT_FALSE(report.Error.has_value()) << ErrorLine(*report.Error);
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(seen->S, 2.5);
  EXPECT_EQ(seen->T, 298.15);
  EXPECT_EQ(Pairs(seen->Points), Pairs(input.Curve.Points));
  EXPECT_EQ(seen->Fixed, (TFitValues{std::nullopt, std::nullopt, 0.25, std::nullopt, 1.5}));
  EXPECT_FALSE(seen->Start.has_value());
  EXPECT_EQ(seen->Objective, TFitObjective{});
  EXPECT_EQ(report.Fixed, (std::array<bool, kFitParameterCount>{false, false, true, false, true}));
  EXPECT_EQ(report.Source, "cell.csv");
  EXPECT_FALSE(report.Sign.has_value());
  EXPECT_EQ(Pairs(report.Points), Pairs(input.Curve.Points));
  ASSERT_TRUE(report.Fit.has_value());
  ASSERT_TRUE(report.Exact.has_value());
  EXPECT_EQ(ExactFigureValues(*report.Exact), ExactFigureValues(*ExactFigures(report.Fit->Cell)));
  const TMeasuredFigures measured = MeasuredFigures(input.Curve.Points, 2.5);
  EXPECT_EQ(report.Measured.Voc, measured.Voc);
  EXPECT_EQ(report.Measured.Eta, measured.Eta);
  EXPECT_TRUE(report.Measured.Eta.has_value());
}

// A module's curve, the two-diode model, a parameter it holds freed and one fixed: the request
// carries them, the report keeps the model and the flags, its exact figures are those of every
// row and the measured eta is over the module's cells, S Ns Np.
TEST(FitPoints, HandsTheFitTheModuleTheModelAndItsFlags) {
  TFitInput input = RtcFrance();
  WithText(input, TParameterId::Ns, "36");
  WithText(input, TParameterId::Np, "2");
  input.Model = TDiodeModel::TwoDiode;
  input.Freed[static_cast<std::size_t>(TFitParameter::n2)] = true;
  input.Fixed = {{TFitParameter::J02, "1e-9"}};
  std::optional<TFitRequest> seen;
  const TFitReport report = FitPoints(input, TRecordingFit{&seen});
  ASSERT_FALSE(report.Error.has_value()) << ErrorLine(*report.Error);
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(seen->Ns, 36);
  EXPECT_EQ(seen->Np, 2);
  EXPECT_EQ(seen->Model, TDiodeModel::TwoDiode);
  TFitFlags freed{};
  freed[static_cast<std::size_t>(TFitParameter::n2)] = true;
  EXPECT_EQ(seen->Freed, freed);
  EXPECT_EQ(report.Freed, freed);
  EXPECT_EQ(seen->Fixed[static_cast<std::size_t>(TFitParameter::J02)], 1e-9);
  EXPECT_TRUE(report.Fixed[static_cast<std::size_t>(TFitParameter::J02)]);
  EXPECT_EQ(report.Model, TDiodeModel::TwoDiode);
  ASSERT_TRUE(report.Exact.has_value());
  EXPECT_EQ(ExactFigureValues(*report.Exact),
            ExactFigureValues(*ExactFigures(report.Fit->Values)));
  EXPECT_NE(ExactFigureValues(*report.Exact), ExactFigureValues(*ExactFigures(report.Fit->Cell)));
  const TMeasuredFigures measured = MeasuredFigures(report.Points, 1.0 * 36 * 2);
  ASSERT_TRUE(measured.Eta.has_value());
  EXPECT_EQ(report.Measured.Eta, measured.Eta);
  // The reports list the model's rows and the module's.
  EXPECT_EQ(ReportedRows(report),
            (std::vector<TParameterId>{TParameterId::S, TParameterId::Jo, TParameterId::Jph,
                                       TParameterId::Rs, TParameterId::Rsh, TParameterId::n,
                                       TParameterId::T, TParameterId::J02, TParameterId::n2,
                                       TParameterId::Ns, TParameterId::Np}));
  EXPECT_EQ(ReportedFitParameters(report).size(), kFitRowCount);
}

// The rows a report lists: the form's seven for one cell with one diode, whatever the model's
// other rows hold; the model's second diode; the module's counts where either is not 1.
TEST(FitPoints, ReportedRowsAreThoseTheFitUsed) {
  using enum TParameterId;
  const std::vector<TParameterId> seven = {S, Jo, Jph, Rs, Rsh, n, T};
  TParameterValues values;
  EXPECT_EQ(ReportedRows(TDiodeModel::OneDiode, values), seven);
  values[J02] = 1e-9;  // not the model's: not listed
  EXPECT_EQ(ReportedRows(TDiodeModel::OneDiode, values), seven);
  std::vector<TParameterId> twoDiodes = seven;
  twoDiodes.insert(twoDiodes.end(), {J02, n2});
  EXPECT_EQ(ReportedRows(TDiodeModel::TwoDiode, values), twoDiodes);
  values[Np] = 2;
  std::vector<TParameterId> strings = seven;
  strings.insert(strings.end(), {Ns, Np});
  EXPECT_EQ(ReportedRows(TDiodeModel::OneDiode, values), strings);
}

// The real fit on the road: the published optimum of the RTC France cell, the file's convention.
TEST(FitPoints, FitsRtcFrance) {
  const TFitReport report = FitPoints(RtcFrance(), FitCurve);
  ASSERT_FALSE(report.Error.has_value()) << ErrorLine(*report.Error);
  EXPECT_EQ(report.Sign, TSignConvention::Generator);
  EXPECT_EQ(report.Points.size(), 26u);
  ASSERT_TRUE(report.Fit.has_value());
  EXPECT_NEAR(report.Fit->Rmse, 7.7301e-4, 0.00005e-4);
  EXPECT_TRUE(FitNotes(report).empty());
}

// The objective goes to the fit as given, and the report holds what the fit made of it: RTC
// France with the currents of its 2nd and 5th points logged as 0, under Cauchy's loss, names those
// two as down-weighted.
TEST(FitPoints, HandsTheFitTheObjective) {
  TFitInput input = RtcFrance();
  input.Objective = {TFitResiduals::Log, TFitLoss::Huber, 0.02};
  std::optional<TFitRequest> seen;
  FitPoints(input, TRecordingFit{&seen});
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(seen->Objective, input.Objective);
  input = RtcFrance();
  input.Curve.Points[1].Current = 0;
  input.Curve.Points[4].Current = 0;
  input.Objective.Loss = TFitLoss::Cauchy;
  const TFitReport report = FitPoints(input, FitCurve);
  ASSERT_FALSE(report.Error.has_value()) << ErrorLine(*report.Error);
  ASSERT_TRUE(report.Fit.has_value());
  EXPECT_EQ(report.Fit->Objective.Loss, TFitLoss::Cauchy);
  EXPECT_EQ(report.Fit->Objective.Residuals, TFitResiduals::Absolute);
  EXPECT_EQ(report.Fit->DownWeighted, (std::vector<std::size_t>{1, 4}));
}

struct TRefusalCase {
  const char* Name;
  TFitInput Input;
  TErrorKind Kind;
  std::optional<TParameterId> Parameter;
  std::string Message;  // without the parameter's name
  bool CurveTaken;      // the report holds the points and their convention
};

void PrintTo(const TRefusalCase& c, std::ostream* out) { *out << c.Name; }

class FitPointsRefusal : public testing::TestWithParam<TRefusalCase> {};

// The first failure in the order S, T, the rules, the fixed values, the curve, the fit ends the
// report: its kind, the parameter whose text it is, and the message the window shows.
TEST_P(FitPointsRefusal, EndsTheReportAtTheFirstFailure) {
  const TRefusalCase& c = GetParam();
  std::optional<TFitRequest> seen;
  const auto refusing = [&](const TFitRequest& request) -> TFitResult {
    seen = request;
    throw EFitError("the fit refuses");
  };
  const TFitReport report = FitPoints(c.Input, refusing);
  ASSERT_TRUE(report.Error.has_value());
  EXPECT_EQ(report.Error->Kind, c.Kind);
  EXPECT_EQ(report.Error->Parameter, c.Parameter);
  EXPECT_EQ(report.Error->Message, c.Message);
  EXPECT_FALSE(report.Fit.has_value());
  EXPECT_FALSE(report.Exact.has_value());
  EXPECT_EQ(seen.has_value(), c.Kind == TErrorKind::Fit);
  EXPECT_EQ(report.Sign.has_value(), c.CurveTaken);
  EXPECT_EQ(report.Points.size(), c.CurveTaken ? 26u : 0u);
}

TFitInput Rtc(TParameterId id, std::string text) {
  TFitInput input = RtcFrance();
  return WithText(input, id, std::move(text));
}

TFitInput RtcFixed(std::vector<TFixedText> fixed) {
  TFitInput input = RtcFrance();
  input.Fixed = std::move(fixed);
  return input;
}

TFitInput RefusedCurve(TParameterId id, std::string text) {
  TFitInput input = Rtc(id, std::move(text));
  input.Curve = FitCurveOfText("0,1\n0.1,1\n", input.Source);
  return input;
}

TFitInput CommaSeparated(std::string sText) {
  TFitInput input = Rtc(TParameterId::S, std::move(sText));
  input.Separator = TDecimalSeparator(",");
  WithText(input, TParameterId::T, "306,15");
  return input;
}

const std::string kNotANumber = "' は浮動小数点数ではありません";

INSTANTIATE_TEST_SUITE_P(
    Inputs, FitPointsRefusal,
    testing::Values(
        TRefusalCase{"S_not_a_number", Rtc(TParameterId::S, "abc"), TErrorKind::Conversion,
                     TParameterId::S, "'abc" + kNotANumber, false},
        TRefusalCase{"S_with_the_other_separator", CommaSeparated("1.0"), TErrorKind::Conversion,
                     TParameterId::S, "'1.0" + kNotANumber, false},
        TRefusalCase{"T_above_double_range", Rtc(TParameterId::T, "1e999"), TErrorKind::Overflow,
                     TParameterId::T, kOverflowMessage, false},
        TRefusalCase{"T_rule_before_S_rule",
                     [] {
                       TFitInput input = Rtc(TParameterId::S, "0");
                       return WithText(input, TParameterId::T, "-1");
                     }(),
                     TErrorKind::Validation, std::nullopt, " T エラー　", false},
        TRefusalCase{"S_rule", Rtc(TParameterId::S, "-0"), TErrorKind::Validation, std::nullopt,
                     " S エラー　", false},
        TRefusalCase{"Ns_not_a_number", Rtc(TParameterId::Ns, "36 cells"),
                     TErrorKind::Conversion, TParameterId::Ns, "'36 cells" + kNotANumber, false},
        TRefusalCase{"Np_above_double_range", Rtc(TParameterId::Np, "1e400"),
                     TErrorKind::Overflow, TParameterId::Np, kOverflowMessage, false},
        TRefusalCase{"fraction_of_a_cell", Rtc(TParameterId::Ns, "1.5"), TErrorKind::Validation,
                     std::nullopt, " Ns エラー　", false},
        TRefusalCase{"no_strings", Rtc(TParameterId::Np, "0"), TErrorKind::Validation,
                     std::nullopt, " Np エラー　", false},
        TRefusalCase{"S_rule_before_the_counts",
                     [] {
                       TFitInput input = Rtc(TParameterId::S, "0");
                       return WithText(input, TParameterId::Ns, "0");
                     }(),
                     TErrorKind::Validation, std::nullopt, " S エラー　", false},
        TRefusalCase{"fixed_not_a_number",
                     RtcFixed({{TFitParameter::Rs, "0.03"}, {TFitParameter::Rsh, " x"}}),
                     TErrorKind::Conversion, TParameterId::Rsh, "' x" + kNotANumber, false},
        TRefusalCase{"fixed_above_double_range", RtcFixed({{TFitParameter::Jo, "1e400"}}),
                     TErrorKind::Overflow, TParameterId::Jo, kOverflowMessage, false},
        TRefusalCase{"text_before_the_refused_curve", RefusedCurve(TParameterId::T, "x"),
                     TErrorKind::Conversion, TParameterId::T, "'x" + kNotANumber, false},
        TRefusalCase{"refused_curve", RefusedCurve(TParameterId::S, "1"), TErrorKind::Input,
                     std::nullopt, "rtc_france.csv: 2 points; a fit needs at least 5", false},
        TRefusalCase{"fit_refuses", RtcFrance(), TErrorKind::Fit, std::nullopt,
                     "the fit refuses", true}),
    [](const testing::TestParamInfo<TRefusalCase>& info) { return info.param.Name; });

// The comma-separated input that the refusal table reads with the wrong texts is fitted with the
// right ones, fixed values included.
TEST(FitPoints, ReadsEveryTextWithTheGivenSeparator) {
  TFitInput input = CommaSeparated("1,0");
  input.Fixed = {{TFitParameter::Rs, "0,0365"}};
  const TFitReport report = FitPoints(input, FitCurve);
  ASSERT_FALSE(report.Error.has_value()) << ErrorLine(*report.Error);
  EXPECT_EQ(report.Fit->Cell.S, 1.0);
  EXPECT_EQ(report.Fit->Cell.T, 306.15);
  EXPECT_EQ(report.Fit->Cell.Rs, 0.0365);
  EXPECT_TRUE(report.Fixed[static_cast<std::size_t>(TFitParameter::Rs)]);
}

// Points handed over as numbered points make the curve the file's text makes, and are refused by
// the reader's rules for a curve's points.
TEST(FitPoints, CurveOfPointsIsTheCurveOfTheirText) {
  const TFitCurve fromText = FitCurveOfText(RtcFranceText(), "rtc");
  ASSERT_FALSE(fromText.Refusal.has_value()) << *fromText.Refusal;
  std::vector<TNumberedPoint> numbered;
  for (const TIVPoint& p : fromText.Points) {
    // Back in the file's generator convention, numbered from 1 as lines.
    numbered.push_back({{p.Voltage, -p.Current}, numbered.size() + 1});
  }
  const TFitCurve fromPoints = FitCurveOfPoints(numbered, "rtc");
  EXPECT_FALSE(fromPoints.Refusal.has_value());
  EXPECT_EQ(Pairs(fromPoints.Points), Pairs(fromText.Points));
  EXPECT_EQ(fromPoints.Sign, TSignConvention::Generator);
  numbered.resize(3);
  const TFitCurve few = FitCurveOfPoints(numbered, "rtc");
  EXPECT_TRUE(few.Points.empty());
  EXPECT_EQ(few.Refusal, "rtc: 3 points; a fit needs at least 5");
  // A current that neither rises nor falls with the voltage tells no sign convention.
  std::vector<TNumberedPoint> flat;
  for (std::size_t k = 0; k < 8; ++k) {
    flat.push_back({{0.1 * static_cast<double>(k), k % 2 == 0 ? -1.0 : 1.0}, k + 1});
  }
  const TFitCurve unclear = FitCurveOfPoints(flat, "rtc");
  EXPECT_TRUE(unclear.Points.empty());
  ASSERT_TRUE(unclear.Refusal.has_value());
  EXPECT_NE(unclear.Refusal->find("neither clearly rises nor clearly falls"), std::string::npos)
      << *unclear.Refusal;
}

}  // namespace
}  // namespace ketrano
