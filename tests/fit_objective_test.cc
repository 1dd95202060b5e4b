// The fit's objectives: the residual forms and their names, and the fits they make: each
// reaches its own optimum (checked in quad precision, fit_optimum.h), gives back the cell of a
// noise-free curve, and has the standard errors that belong to it (the scatter of its estimates
// over many noisy curves); the logarithm of the current determines the second diode of a dark
// curve that absolute residuals leave open; a robust loss names the wild points it
// down-weighted.
#include "core/fit_objective.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "core/fit.h"
#include "formats/measured_curve.h"
#include "tests/fit_optimum.h"
#include "tests/quad_cell.h"

namespace ketrano {
namespace {

using testing_support::kFitMembers;
using testing_support::kOneDiodeCount;
using testing_support::QuadCellOf;
using testing_support::QuadCurrent;
using testing_support::TQuadCell;

constexpr std::array<bool, kOneDiodeCount> kAllFree = {true, true, true, true, true};

TEST(FitObjectiveNames, FindTheirRowsOnly) {
  for (const TFitResidualsRow& row : kFitResidualsRows) {
    EXPECT_EQ(FitResidualsNamed(row.Name), row.Residuals) << row.Name;
  }
  for (const TFitLossRow& row : kFitLossRows) EXPECT_EQ(FitLossNamed(row.Name), row.Loss);
  EXPECT_EQ(FitResidualsNamed("Absolute"), std::nullopt);
  EXPECT_EQ(FitResidualsNamed("lin"), std::nullopt);
  EXPECT_EQ(FitLossNamed("huber "), std::nullopt);
  EXPECT_EQ(FitLossNamed(""), std::nullopt);
}

// The forms at points of a curve whose largest |I| is 2 A: the floor f is 2e-9 A. Worked by
// hand; the slope against a central difference.
TEST(ResidualForm, ValuesAndSlopes) {
  const std::vector<TIVPoint> curve = {{0, -2}, {0.5, 1e-3}, {0.6, 0}};
  const struct {
    const char* Name;
    TFitResiduals Residuals;
    double Current, Measured, Value;
  } cases[] = {
      {"absolute", TFitResiduals::Absolute, -1.9, -2, 0.1},
      {"relative", TFitResiduals::Relative, -1.9, -2, 0.05},
      {"relative_at_the_floor", TFitResiduals::Relative, 1e-9, 0, 0.5},
      {"log_of_a_ratio", TFitResiduals::Log, 2e-3, 1e-3, std::log(2.0)},
      {"log_of_negative_currents", TFitResiduals::Log, -4, -2, -std::log(2.0)},
      {"log_near_0_is_linear", TFitResiduals::Log, 4e-18, 0, 1e-9},
  };
  for (const auto& c : cases) {
    const TResidualForm form(c.Residuals, curve);
    EXPECT_EQ(form.Floor(), 2e-9) << c.Name;
    const TResidualForm::TResidual r = form.Of(c.Current, c.Measured);
    EXPECT_NEAR(r.Value, c.Value, 1e-6 * std::fabs(c.Value)) << c.Name;
    const double h = 1e-6 * std::max(std::fabs(c.Current), 1e-12);
    const double slope =
        (form.Of(c.Current + h, c.Measured).Value - form.Of(c.Current - h, c.Measured).Value) /
        (2 * h);
    EXPECT_NEAR(r.Slope / slope, 1, 1e-5) << c.Name;
  }
  EXPECT_EQ(TResidualForm(TFitResiduals::Absolute, curve).DefaultLossScale(), 0.02);
  EXPECT_EQ(TResidualForm(TFitResiduals::Log, curve).DefaultLossScale(), 0.01);
}

const TCellParameters kLab = {4, 1e-12, 0.035, 0.5, 5000, 1.3, 298};
const TCellParameters kRtcCell = {1, 3.1068e-7, 0.76079, 0.036547, 52.89, 1.4767, 306.15};

// `count` points evenly from `low` to `high` [V], the quad current times (1 + relative noise)
// plus absolute noise [A], both Gaussian and seeded.
std::vector<TIVPoint> Curve(const TQuadCell& cell, int count, double low, double high,
                            double absolute, double relative, unsigned seed) {
  std::mt19937_64 random(seed);
  std::normal_distribution<double> gauss(0, 1);
  std::vector<TIVPoint> points;
  for (int i = 0; i < count; ++i) {
    const double v = low + (high - low) * i / (count - 1);
    const double current = static_cast<double>(QuadCurrent(cell, v));
    const double noisy = current * (1 + relative * gauss(random));
    points.push_back({v, noisy + absolute * gauss(random)});
  }
  return points;
}

TFitRequest Request(const std::vector<TIVPoint>& points, const TCellParameters& cell,
                    const TFitObjective& objective) {
  TFitRequest request;
  request.Points = points;
  request.S = cell.S;
  request.T = cell.T;
  request.Objective = objective;
  return request;
}

struct TObjectiveCase {
  const char* Name;
  TFitObjective Objective;
};

const TObjectiveCase kObjectives[] = {
    {"absolute", {TFitResiduals::Absolute, TFitLoss::None, {}}},
    {"relative", {TFitResiduals::Relative, TFitLoss::None, {}}},
    {"log", {TFitResiduals::Log, TFitLoss::None, {}}},
    {"absolute_huber", {TFitResiduals::Absolute, TFitLoss::Huber, {}}},
    {"absolute_cauchy", {TFitResiduals::Absolute, TFitLoss::Cauchy, {}}},
    {"relative_huber", {TFitResiduals::Relative, TFitLoss::Huber, {}}},
    {"log_cauchy", {TFitResiduals::Log, TFitLoss::Cauchy, {}}},
};

class FitObjectives : public testing::TestWithParam<TObjectiveCase> {};

// The exact fit is the optimum of every objective: a noise-free curve gives back every
// parameter, as closely as the default objective does.
TEST_P(FitObjectives, NoiseFreeCurveGivesBackTheCell) {
  const TFitRequest request = Request(
      Curve(QuadCellOf(kLab), 40, -0.2, 0.75, 0, 0, 1), kLab, GetParam().Objective);
  const TFitResult fit = FitCurve(request);
  ASSERT_TRUE(fit.Converged) << fit.Problem;
  for (std::size_t j = 0; j < kOneDiodeCount; ++j) {
    EXPECT_NEAR(fit.Cell.*kFitMembers[j] / (kLab.*kFitMembers[j]), 1, 1e-7)
        << kFitParameterNames[j];
  }
  EXPECT_EQ(fit.Objective.Residuals, GetParam().Objective.Residuals);
  EXPECT_EQ(fit.Objective.Loss, GetParam().Objective.Loss);
  EXPECT_TRUE(fit.DownWeighted.empty());
}

// On a noisy curve with one point 7 mA (5 % of Isc, five times the losses' scale) off, the fit
// ends where the objective's own weighted residuals are orthogonal to every free column (the
// test's quad arithmetic, not the fit's).
TEST_P(FitObjectives, ReachesItsOwnOptimum) {
  std::vector<TIVPoint> points = Curve(QuadCellOf(kLab), 40, -0.2, 0.75, 1e-4, 1e-3, 3);
  points[12].Current += 7e-3;
  const TFitResult fit = FitCurve(Request(points, kLab, GetParam().Objective));
  ASSERT_TRUE(fit.Converged) << fit.Problem;
  const auto cosines = testing_support::ResidualCosines(
      points, fit.Cell, kAllFree, testing_support::TQuadObjective(fit.Objective, points));
  for (std::size_t j = 0; j < kOneDiodeCount; ++j) {
    EXPECT_LE(cosines[j], 1e-7) << "the residuals lean on " << kFitParameterNames[j];
  }
}

INSTANTIATE_TEST_SUITE_P(Objectives, FitObjectives, testing::ValuesIn(kObjectives),
                         [](const auto& info) { return std::string(info.param.Name); });

// The standard errors are those of the objective's own residuals and weights: over thirty
// curves with the noise each objective is meant for (Gaussian of a fixed size for absolute
// residuals, of 0.1 % of the current for relative and log ones, and a current logged as 0 at a
// point of its own on each curve for the robust losses), the scatter of every estimate lies
// within a factor 1.6 of the mean standard error the fits report (thirty samples leave about 13
// % on a scatter, the linearisation up to 20 %; the ratios seen lie from 0.81 to 1.18). With
// the loss's weighted sum of squares in place of the sum of the squared influences w r, Huber's
// errors come out eight times too large.
TEST(FitObjectiveErrors, MatchTheScatterOfTheEstimates) {
  const TQuadCell cell = QuadCellOf(kRtcCell);
  const struct {
    const char* Name;
    TFitObjective Objective;
    double Absolute, Relative;
    bool Wild;
  } cases[] = {
      {"absolute", {TFitResiduals::Absolute, TFitLoss::None, {}}, 1e-3, 0, false},
      {"relative", {TFitResiduals::Relative, TFitLoss::None, {}}, 0, 1e-3, false},
      {"log", {TFitResiduals::Log, TFitLoss::None, {}}, 0, 1e-3, false},
      {"huber", {TFitResiduals::Absolute, TFitLoss::Huber, {}}, 1e-3, 0, true},
      {"cauchy", {TFitResiduals::Absolute, TFitLoss::Cauchy, {}}, 1e-3, 0, true},
  };
  constexpr int kCurves = 30;
  for (const auto& c : cases) {
    std::array<double, kOneDiodeCount> sum{}, squares{}, errors{};
    for (int k = 1; k <= kCurves; ++k) {
      std::vector<TIVPoint> points =
          Curve(cell, 40, -0.2, 0.6, c.Absolute, c.Relative, static_cast<unsigned>(k));
      if (c.Wild) points[static_cast<std::size_t>(5 + k)].Current = 0;
      const TFitResult fit = FitCurve(Request(points, kRtcCell, c.Objective));
      ASSERT_TRUE(fit.Converged) << c.Name << " " << k << ": " << fit.Problem;
      for (std::size_t j = 0; j < kOneDiodeCount; ++j) {
        const double value = fit.Cell.*kFitMembers[j];
        sum[j] += value;
        squares[j] += value * value;
        errors[j] += *fit.StandardErrors[j];
      }
    }
    for (std::size_t j = 0; j < kOneDiodeCount; ++j) {
      const double mean = sum[j] / kCurves;
      const double scatter = std::sqrt(squares[j] / kCurves - mean * mean);
      const double ratio = scatter / (errors[j] / kCurves);
      EXPECT_GT(ratio, 1 / 1.6) << c.Name << ": " << kFitParameterNames[j];
      EXPECT_LT(ratio, 1.6) << c.Name << ": " << kFitParameterNames[j];
    }
  }
}

// A 4 cm^2 cell in the dark whose second diode (J02 2e-8 A/cm^2, n2 = 2) carries most of the
// current below 0.4 V, measured from 0.05 to 0.7 V (seven decades of current) with noise of 1 %
// of the current: absolute residuals see the top decade only and leave J02 open, the logarithm
// of the current pins it down twenty times more closely, within its error of the truth.
TEST(FitObjectiveLog, DeterminesTheSecondDiodeOfADarkCurve) {
  TParameterValues truth;
  truth[TParameterId::S] = 4;
  truth[TParameterId::Jo] = 1e-12;
  truth[TParameterId::Jph] = 0;
  truth[TParameterId::Rs] = 0.05;
  truth[TParameterId::Rsh] = 1e4;
  truth[TParameterId::n] = 1;
  truth[TParameterId::T] = 300;
  truth[TParameterId::J02] = 2e-8;
  truth[TParameterId::n2] = 2;
  const std::size_t kJ02 = static_cast<std::size_t>(TFitParameter::J02);
  for (const unsigned seed : {1u, 2u, 3u}) {
    TFitRequest request;
    request.Points = Curve(QuadCellOf(truth), 40, 0.05, 0.7, 0, 0.01, seed);
    request.S = 4;
    request.T = 300;
    request.Model = TDiodeModel::TwoDiode;
    request.Fixed[static_cast<std::size_t>(TFitParameter::Jph)] = 0.0;
    request.Fixed[static_cast<std::size_t>(TFitParameter::n2)] = 2.0;
    const TFitResult absolute = FitCurve(request);
    request.Objective.Residuals = TFitResiduals::Log;
    const TFitResult log = FitCurve(request);
    ASSERT_TRUE(absolute.Converged && log.Converged) << seed;
    const double error = *log.StandardErrors[kJ02];
    EXPECT_LT(error, *absolute.StandardErrors[kJ02] / 20) << seed;
    EXPECT_TRUE(log.Undetermined.empty()) << seed;
    EXPECT_LE(std::fabs(log.Values[TParameterId::J02] - truth[TParameterId::J02]), 5 * error)
        << seed;
  }
}

std::vector<TIVPoint> RtcFrance() {
  std::ifstream file(KETRANO_TEST_DATA_DIR "/rtc_france.csv");
  std::stringstream text;
  text << file.rdbuf();
  return ReadMeasuredCurve(text.str(), "rtc_france.csv").Points;
}

// RTC France with the currents of its 2nd and 5th points logged as 0: each robust loss, at its
// default scale (1 % of the largest |I|, 0.764 A), names exactly those two, and comes back within
// three of its standard errors of the clean curve's least-squares fit.
TEST(FitObjectiveLoss, NamesTheWildPointsItDownWeighted) {
  const std::vector<TIVPoint> clean = RtcFrance();
  const TFitResult reference = FitCurve(Request(clean, kRtcCell, {}));
  std::vector<TIVPoint> wild = clean;
  wild[1].Current = 0;
  wild[4].Current = 0;
  for (const TFitLoss loss : {TFitLoss::Huber, TFitLoss::Cauchy}) {
    const TFitResult fit = FitCurve(Request(wild, kRtcCell, {TFitResiduals::Absolute, loss, {}}));
    const std::string name(FitLossRow(loss).Name);
    ASSERT_TRUE(fit.Converged) << name << ": " << fit.Problem;
    EXPECT_EQ(fit.DownWeighted, (std::vector<std::size_t>{1, 4})) << name;
    EXPECT_EQ(fit.Objective.LossScale, 0.01 * 0.764) << name;
    for (std::size_t j = 0; j < kOneDiodeCount; ++j) {
      EXPECT_LE(std::fabs(fit.Cell.*kFitMembers[j] - reference.Cell.*kFitMembers[j]),
                3 * *fit.StandardErrors[j])
          << name << ": " << kFitParameterNames[j];
    }
  }
}

// A scale above every residual leaves each point its full weight: Huber's loss is then the sum
// of squares itself, and the fit, its standard errors included, that of no loss; nothing is
// down-weighted, and the scale is the one given.
TEST(FitObjectiveLoss, AScaleAboveEveryResidualIsLeastSquares) {
  const std::vector<TIVPoint> points = RtcFrance();
  const TFitResult plain = FitCurve(Request(points, kRtcCell, {}));
  const TFitResult huber =
      FitCurve(Request(points, kRtcCell, {TFitResiduals::Absolute, TFitLoss::Huber, 10.0}));
  ASSERT_TRUE(plain.Converged && huber.Converged);
  EXPECT_EQ(huber.Objective.LossScale, 10.0);
  EXPECT_TRUE(huber.DownWeighted.empty());
  for (std::size_t j = 0; j < kOneDiodeCount; ++j) {
    EXPECT_NEAR(huber.Cell.*kFitMembers[j] / (plain.Cell.*kFitMembers[j]), 1, 1e-7)
        << kFitParameterNames[j];
    EXPECT_NEAR(*huber.StandardErrors[j] / *plain.StandardErrors[j], 1, 1e-5)
        << kFitParameterNames[j];
  }
  EXPECT_NEAR(huber.Rmse / plain.Rmse, 1, 1e-12);
}

}  // namespace
}  // namespace ketrano
