// The road of the fit of curves at several conditions (report/joint_fit_report.h): the texts it
// converts and hands the fit, the curves of a long file, the report of the real fit, and the
// first failure that ends a report.
#include "report/joint_fit_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/cell_curve.h"
#include "core/float_faults.h"
#include "core/joint_fit.h"
#include "tests/support/data_rows.h"

namespace ketrano {
namespace {

using testing_support::Number;

// Points as pairs, which compare.
std::vector<std::pair<double, double>> Pairs(const std::vector<TIVPoint>& points) {
  std::vector<std::pair<double, double>> pairs;
  for (const TIVPoint& p : points) pairs.emplace_back(p.Voltage, p.Current);
  return pairs;
}

std::optional<std::string>& Given(TJointFitInput& input, TJointGiven id) {
  return input.Given[static_cast<std::size_t>(id)];
}

// A curve of five points in the load convention, already read.
TJointCurveInput Curve(std::string source, std::string g, std::string t, double scale = 1) {
  TJointCurveInput curve;
  curve.Source = std::move(source);
  curve.Curve.Points = {{-0.1, -0.5 * scale}, {0.2, -0.48 * scale}, {0.45, -0.3 * scale},
                        {0.55, -0.05 * scale}, {0.6, 0.1 * scale}};
  curve.Curve.Sign = TSignConvention::Load;
  curve.IrradianceText = std::move(g);
  curve.TemperatureText = std::move(t);
  return curve;
}

// A fit function that records the request it was handed and returns a converged fit of a
// reference cell translated to each curve: the road's own work, without Ceres.
struct TRecordingFit {
  std::optional<TJointFitRequest>* Seen;
  bool Converged = true;
  TJointFitResult operator()(const TJointFitRequest& request) const {
    *Seen = request;
    TJointFitResult result;
    result.Reference.Cell = {request.Device.S, 1e-12, 0.035, 0.5, 5000, 1.3,
                             request.Device.Reference.Temperature};
    result.Reference.Coefficients = {1e-5, request.BandGap, request.Device.BandGapSlope,
                                     request.Device.Reference.Irradiance};
    for (const TJointCurve& curve : request.Curves) {
      const TTranslation t = TranslateCell(result.Reference.Cell, result.Reference.Coefficients,
                                           curve.Conditions);
      result.Curves.push_back({curve.Conditions, *t.Cell, 0.5, 0, 5});
    }
    result.Converged = Converged;
    result.Problem = Converged ? "" : "no convergence in 200 iterations";
    return result;
  }
};

// Every text in the input's separator, absent ones at their defaults; the fit is handed exactly
// the converted values, the points and the curves' sources as their labels; each curve's figures
// refer eta to its own G on the module's cells.
TEST(FitConditions, HandsTheFitTheConvertedTexts) {
  TJointFitInput input;
  input.Separator = TDecimalSeparator(",");
  Given(input, TJointGiven::S) = "2,5";
  Given(input, TJointGiven::Ns) = "4";
  Given(input, TJointGiven::BandGap) = "1,475";
  input.FreeBandGap = true;
  input.Fixed = {{TJointParameter::Rs, "0,25"}, {TJointParameter::Alpha, "2e-5"}};
  input.Curves = {Curve("a.csv", "1000", "298,15"), Curve("b.csv", "400,5", "323,15", 0.4)};
  std::optional<TJointFitRequest> seen;
  const TJointFitReport report = FitConditions(input, TRecordingFit{&seen});
  ASSERT_FALSE(report.Error.has_value()) << ErrorLine(*report.Error);
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(seen->Device.S, 2.5);
  EXPECT_EQ(seen->Device.Ns, 4);
  EXPECT_EQ(seen->Device.Np, 1);
  EXPECT_EQ(seen->Device.Reference.Irradiance, kStandardTestConditions.Irradiance);
  EXPECT_EQ(seen->Device.Reference.Temperature, kStandardTestConditions.Temperature);
  EXPECT_EQ(seen->Device.BandGapSlope, kSiliconBandGapSlope);
  EXPECT_EQ(seen->BandGap, 1.475);
  EXPECT_TRUE(seen->FreeBandGap);
  EXPECT_EQ(seen->Fixed, (TJointValues{std::nullopt, std::nullopt, 0.25, std::nullopt,
                                       std::nullopt, 2e-5, std::nullopt}));
  EXPECT_EQ(report.Fixed, (TJointFlags{false, false, true, false, false, true, false}));
  ASSERT_EQ(seen->Curves.size(), 2u);
  ASSERT_EQ(report.Curves.size(), 2u);
  const TConditions expected[] = {{1000, 298.15}, {400.5, 323.15}};
  for (std::size_t k = 0; k < 2; ++k) {
    const TJointCurve& curve = seen->Curves[k];
    EXPECT_EQ(curve.Label, input.Curves[k].Source);
    EXPECT_EQ(curve.Conditions.Irradiance, expected[k].Irradiance);
    EXPECT_EQ(curve.Conditions.Temperature, expected[k].Temperature);
    EXPECT_EQ(Pairs(curve.Points), Pairs(input.Curves[k].Curve.Points));
    const TJointCurveReport& r = report.Curves[k];
    EXPECT_EQ(r.Source, input.Curves[k].Source);
    EXPECT_EQ(r.Sign, TSignConvention::Load);
    EXPECT_EQ(Pairs(r.Points), Pairs(curve.Points));
    const double density = expected[k].Irradiance * 1e-4;  // W/cm^2
    const double area = 2.5 * 4;                           // cm^2 of cells in the light
    const TMeasuredFigures measured = MeasuredFigures(curve.Points, area, density);
    EXPECT_EQ(r.Measured.Eta, measured.Eta);
    ASSERT_TRUE(r.Measured.Eta.has_value());
    ASSERT_TRUE(r.Exact.has_value());
    EXPECT_NEAR(r.Exact->Eta, r.Exact->Pmax / (density * area) * 100, 1e-12 * r.Exact->Eta);
  }
}

// The rows of joint_fit_curves.csv as a long file's points with their conditions, each in its
// line's place.
std::vector<TConditionPoint> ScipyRows() {
  std::vector<TConditionPoint> rows;
  for (const std::vector<std::string>& row :
       testing_support::DataRows(KETRANO_TEST_DATA_DIR "/joint_fit_curves.csv")) {
    rows.push_back({{{Number(row[3]), Number(row[4])}, rows.size() + 1}, Number(row[1]),
                    Number(row[2])});
  }
  return rows;
}

// The road with the real fit on the curves of one long file (the 36-cell module of
// joint_fit_curves.csv): the same result as the fit of the same curves by hand, converged and
// with nothing to say but the weighting.
TEST(FitConditions, FitsTheCurvesOfALongFile) {
  TJointFitInput input;
  input.Curves = CurvesByConditions(ScipyRows(), "module.csv");
  ASSERT_EQ(input.Curves.size(), 8u);
  Given(input, TJointGiven::S) = "100";
  Given(input, TJointGiven::Ns) = "36";
  const TJointFitReport report = FitConditions(input, JointFit);
  ASSERT_FALSE(report.Error.has_value()) << ErrorLine(*report.Error);
  TJointFitRequest request;
  request.Device = {100, 36, 1};
  for (const TJointCurveInput& curve : input.Curves) {
    request.Curves.push_back({curve.Curve.Points,
                              {Number(curve.IrradianceText), Number(curve.TemperatureText)},
                              curve.Source});
  }
  const TJointFitResult direct = JointFit(request);
  ASSERT_TRUE(report.Fit.has_value());
  for (const TJointParameterRow& row : kJointParameters) {
    EXPECT_EQ(ValueOf(report.Fit->Reference, row.Id), ValueOf(direct.Reference, row.Id))
        << row.Symbol;
  }
  EXPECT_EQ(JointFitNotes(report), std::vector<std::string>{
                                       "weighting: each curve's residuals divided by its largest "
                                       "|I|"});
  for (const TJointCurveReport& curve : report.Curves) {
    EXPECT_EQ(curve.Sign, TSignConvention::Load) << curve.Source;
    EXPECT_TRUE(curve.Exact.has_value()) << curve.Source;
    EXPECT_TRUE(curve.Measured.Voc.has_value()) << curve.Source;
  }
}

// A long file's rows become one curve for each (G, T) in the order they first appear, each with
// its own sign convention, name and refusal, and its G and T as texts in the separator.
TEST(CurvesByConditions, OneCurveForEachConditionInFirstAppearance) {
  const auto point = [](double v, double i, std::size_t line, double g, double t) {
    return TConditionPoint{{{v, i}, line}, g, t};
  };
  // The curve at 800 W/m^2 in the generator's convention (positive at short circuit); the one
  // at 200 W/m^2 has too few points.
  const std::vector<TConditionPoint> rows = {
      point(0.0, 0.8, 1, 800, 298.15),    point(-0.1, -0.5, 2, 1000, 323.15),
      point(0.2, 0.79, 3, 800, 298.15),   point(0.2, -0.49, 4, 1000, 323.15),
      point(0.4, -0.3, 5, 1000, 323.15),  point(0.4, 0.6, 6, 800, 298.15),
      point(0.5, 0.2, 7, 800, 298.15),    point(0.5, -0.05, 8, 1000, 323.15),
      point(0.6, -0.1, 9, 800, 298.15),   point(0.6, 0.1, 10, 1000, 323.15),
      point(0.1, -0.2, 11, 200, 298.15),  point(0.7, 0.3, 12, 1000, 323.15),
  };
  const std::vector<TJointCurveInput> curves =
      CurvesByConditions(rows, "matrix.csv", TDecimalSeparator(","));
  ASSERT_EQ(curves.size(), 3u);
  EXPECT_EQ(curves[0].Source, "matrix.csv at G 800 W/m^2, T 298.15 K");
  EXPECT_EQ(curves[0].IrradianceText, "800");
  EXPECT_EQ(curves[0].TemperatureText, "298,15");
  EXPECT_EQ(curves[0].Curve.Sign, TSignConvention::Generator);
  EXPECT_EQ(Pairs(curves[0].Curve.Points),
            (std::vector<std::pair<double, double>>{
                {0.0, -0.8}, {0.2, -0.79}, {0.4, -0.6}, {0.5, -0.2}, {0.6, 0.1}}));
  EXPECT_EQ(curves[1].Source, "matrix.csv at G 1000 W/m^2, T 323.15 K");
  EXPECT_EQ(curves[1].TemperatureText, "323,15");
  EXPECT_EQ(curves[1].Curve.Sign, TSignConvention::Load);
  EXPECT_EQ(curves[1].Curve.Points.size(), 6u);
  EXPECT_FALSE(curves[1].Curve.Refusal.has_value());
  EXPECT_EQ(curves[2].Source, "matrix.csv at G 200 W/m^2, T 298.15 K");
  EXPECT_EQ(curves[2].Curve.Refusal,
            "matrix.csv at G 200 W/m^2, T 298.15 K: 1 point; a fit needs at least 5");
}

struct TRefusalCase {
  const char* Name;
  std::function<void(TJointFitInput&)> Change;
  TErrorKind Kind;
  std::optional<TParameterId> Parameter;
  std::string Message;  // without the parameter's name
  std::size_t CurvesTaken;
};

void PrintTo(const TRefusalCase& c, std::ostream* out) { *out << c.Name; }

class FitConditionsRefusal : public testing::TestWithParam<TRefusalCase> {};

// Two good curves at 1 cm^2, "." as separator.
TJointFitInput GoodInput() {
  TJointFitInput input;
  Given(input, TJointGiven::S) = "1";
  input.Curves = {Curve("a.csv", "1000", "298.15"), Curve("b.csv", "500", "318.15", 0.5)};
  return input;
}

std::string NotANumber(const std::string& text) { return EConvertError(text).Message(); }

// The first failure in the order of the given texts, the held values, the curves' G, T and
// points, and the fit's own checks ends the report: its kind, the row it names and its message.
TEST_P(FitConditionsRefusal, EndsTheReportAtTheFirstFailure) {
  const TRefusalCase& c = GetParam();
  TJointFitInput input = GoodInput();
  c.Change(input);
  const TJointFitReport report = FitConditions(input, JointFit);
  ASSERT_TRUE(report.Error.has_value());
  EXPECT_EQ(report.Error->Kind, c.Kind);
  EXPECT_EQ(report.Error->Parameter, c.Parameter);
  EXPECT_EQ(report.Error->Message, c.Message);
  EXPECT_EQ(ErrorLine(*report.Error).find('\n'), std::string::npos);
  EXPECT_FALSE(report.Fit.has_value());
  EXPECT_EQ(report.Curves.size(), c.CurvesTaken);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, FitConditionsRefusal,
    testing::Values(
        TRefusalCase{"area_not_given", [](auto& in) { Given(in, TJointGiven::S).reset(); },
                     TErrorKind::Conversion, TParameterId::S, NotANumber(""), 0},
        TRefusalCase{"cells_in_series_not_a_number",
                     [](auto& in) { Given(in, TJointGiven::Ns) = "36 cells"; },
                     TErrorKind::Conversion, TParameterId::Ns, NotANumber("36 cells"), 0},
        TRefusalCase{"reference_irradiance_not_a_number",
                     [](auto& in) { Given(in, TJointGiven::ReferenceIrradiance) = "STC"; },
                     TErrorKind::Conversion, std::nullopt, "G_ref: " + NotANumber("STC"), 0},
        TRefusalCase{"band_gap_above_double_range",
                     [](auto& in) { Given(in, TJointGiven::BandGap) = "1e999"; },
                     TErrorKind::Overflow, std::nullopt, std::string("Eg: ") + kOverflowMessage,
                     0},
        TRefusalCase{"held_rs_not_a_number",
                     [](auto& in) { in.Fixed = {{TJointParameter::Rs, "x"}}; },
                     TErrorKind::Conversion, TParameterId::Rs, NotANumber("x"), 0},
        TRefusalCase{"held_alpha_not_a_number",
                     [](auto& in) { in.Fixed = {{TJointParameter::Alpha, "0,1"}}; },
                     TErrorKind::Conversion, std::nullopt, "alpha: " + NotANumber("0,1"), 0},
        TRefusalCase{"irradiance_not_a_number",
                     [](auto& in) { in.Curves[1].IrradianceText = ""; },
                     TErrorKind::Conversion, std::nullopt, "b.csv: G: " + NotANumber(""), 2},
        TRefusalCase{"temperature_above_double_range",
                     [](auto& in) { in.Curves[0].TemperatureText = "1e400"; },
                     TErrorKind::Overflow, std::nullopt,
                     std::string("a.csv: T: ") + kOverflowMessage, 1},
        TRefusalCase{"refused_curve",
                     [](auto& in) {
                       in.Curves[1].Curve = FitCurveOfText("0,1\n0.1,1\n", "b.csv");
                     },
                     TErrorKind::Input, std::nullopt,
                     "b.csv: 2 points; a fit needs at least 5", 2},
        TRefusalCase{"irradiance_zero", [](auto& in) { in.Curves[1].IrradianceText = "0"; },
                     TErrorKind::Fit, std::nullopt,
                     "b.csv: the irradiance G must be positive and finite", 2},
        TRefusalCase{"strings_zero", [](auto& in) { Given(in, TJointGiven::Np) = "0"; },
                     TErrorKind::Fit, std::nullopt, "Np must be positive and finite, not 0", 2},
        TRefusalCase{"no_curves", [](auto& in) { in.Curves.clear(); }, TErrorKind::Fit,
                     std::nullopt, "no curves to fit", 0}),
    [](const testing::TestParamInfo<TRefusalCase>& info) { return info.param.Name; });

// A fit that did not converge is kept, with an error of kind Convergence.
TEST(FitConditions, KeepsAFitThatDidNotConverge) {
  std::optional<TJointFitRequest> seen;
  const TJointFitReport report = FitConditions(GoodInput(), TRecordingFit{&seen, false});
  ASSERT_TRUE(report.Error.has_value());
  EXPECT_EQ(report.Error->Kind, TErrorKind::Convergence);
  EXPECT_EQ(report.Error->Message, "the fit did not converge: no convergence in 200 iterations");
  EXPECT_TRUE(report.Fit.has_value());
  EXPECT_TRUE(report.Curves[0].Exact.has_value());
}

// The notes: each undetermined parameter, a shunt without resistance and an ideality factor the
// window does not take, then the weighting.
TEST(JointFitNotes, NameWhatTheUserShouldKnow) {
  TJointFitReport report;
  EXPECT_TRUE(JointFitNotes(report).empty());
  report.Fit = TJointFitResult();
  report.Fit->Reference.Cell = {1, 1e-12, 0.035, 0.5, HUGE_VAL, 2.5, 298.15};
  report.Fit->Undetermined = {TJointParameter::Jph, TJointParameter::Alpha};
  EXPECT_EQ(JointFitNotes(report),
            (std::vector<std::string>{
                "Jph is not determined by the data: its standard error is not below its value",
                "alpha is not determined by the data: its standard error is not below its value",
                "Rsh is infinite (no shunt conductance), which no field takes; 1e300 gives the "
                "same curve",
                "n = 2.5 lies outside the window's 1 to 2, which its field does not take",
                "weighting: each curve's residuals divided by its largest |I|"}));
}

}  // namespace
}  // namespace ketrano
