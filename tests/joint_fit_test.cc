// The fit of curves at several conditions (core/joint_fit.h): noise-free curves of a translated
// reference cell, their currents by the quad-precision bisection of quad_cell.h, give back its
// parameters; noisy ones reach the optimum of SciPy's least_squares over the same model and
// weighting (tests/data/joint_fit_*.csv, written by make_joint_fit.py); a curve set that cannot
// determine a parameter names it; bad requests are refused with one line each.
#include "core/joint_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/cell_curve.h"
#include "tests/quad_cell.h"
#include "tests/support/data_rows.h"
#include "tests/support/module_values.h"

namespace ketrano {
namespace {

using enum TJointParameter;
using testing_support::DataRows;
using testing_support::Number;
using testing_support::QuadCellOf;
using testing_support::QuadCurrent;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

std::string Text(double value) {
  std::ostringstream stream;
  stream << value;
  return stream.str();
}

double Relative(double value, double reference) {
  if (value == reference) return 0;
  return std::fabs(value - reference) / std::fabs(reference);
}

constexpr TConditions Celsius(double irradiance, double celsius) {
  return {irradiance, celsius + kZeroCelsius};
}

// Eight conditions of the IEC 61853-1 matrix, the reference conditions among them.
const std::vector<TConditions> kEightConditions = {
    Celsius(1000, 25), Celsius(1000, 50), Celsius(800, 15), Celsius(600, 75),
    Celsius(400, 25),  Celsius(200, 50),  Celsius(100, 15), Celsius(1100, 75)};

// The reference translated to the conditions, as every row of the device.
TParameterValues TranslatedValues(const TJointReference& truth, const TJointDevice& device,
                                  const TConditions& conditions) {
  const TTranslation t = TranslateCell(truth.Cell, truth.Coefficients, conditions);
  EXPECT_TRUE(t.Cell.has_value()) << RefusalMessage(t.Refusal);
  return testing_support::ModuleValues(t.Cell.value_or(truth.Cell), 0, 2, device.Ns, device.Np);
}

// `count` points from -0.05 V per cell to 2 % beyond the translated cell's Voc, each current the
// quad-precision one rounded to a double, plus a seeded uniform noise of at most `noise` times
// the curve's Isc.
TJointCurve Synthetic(const TJointReference& truth, const TJointDevice& device,
                      const TConditions& conditions, int count, double noise = 0,
                      unsigned seed = 1) {
  const TParameterValues values = TranslatedValues(truth, device, conditions);
  const std::optional<TExactFigures> figures = ExactFigures(values, conditions.Irradiance * 1e-4);
  EXPECT_TRUE(figures.has_value());
  const double top = 1.02 * (figures ? figures->Voc : 0.6 * device.Ns);
  const double isc = figures ? figures->Isc : 0;
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> uniform(-noise * isc, noise * isc);
  TJointCurve curve;
  curve.Conditions = conditions;
  const double bottom = -0.05 * device.Ns;
  for (int i = 0; i < count; ++i) {
    const double v = bottom + (top - bottom) * i / (count - 1);
    const double current = static_cast<double>(QuadCurrent(QuadCellOf(values), v));
    curve.Points.push_back({v, current + (noise > 0 ? uniform(random) : 0)});
  }
  return curve;
}

TJointFitRequest Request(const TJointReference& truth, const TJointDevice& device,
                         const std::vector<TConditions>& conditions, int count, double noise = 0) {
  TJointFitRequest request;
  request.Device = device;
  request.BandGap = truth.Coefficients.BandGap;
  for (std::size_t k = 0; k < conditions.size(); ++k) {
    request.Curves.push_back(Synthetic(truth, device, conditions[k], count, noise,
                                       static_cast<unsigned>(k + 1)));
  }
  return request;
}

// The device's reference cell and coefficients, with its S, T_ref, G_ref and dEgdT.
TJointReference Truth(const TJointDevice& device, double jo, double jph, double rs, double rsh,
                      double n, double alpha, double bandGap = kSiliconBandGap) {
  return {{device.S, jo, jph, rs, rsh, n, device.Reference.Temperature},
          {alpha, bandGap, device.BandGapSlope, device.Reference.Irradiance}};
}

struct TRecoveryCase {
  const char* Name;
  TJointDevice Device;
  TJointReference Truth;
  std::vector<TConditions> Conditions;
  bool FreeBandGap = false;
  int Points = 40;
};

const TJointDevice kLabCell = {4, 1, 1};
const TJointDevice kModule = {156.25, 60, 1};
const TJointDevice kParallelModule = {100, 36, 2};
const TJointDevice kCdTe = {1, 1, 1, {800, 310.4}, -0.0003};

std::vector<TRecoveryCase> RecoveryCases() {
  return {
      {"lab_cell", kLabCell, Truth(kLabCell, 1e-12, 0.035, 0.5, 5000, 1.3, 1.4e-5),
       kEightConditions},
      {"module_of_60_cells", kModule, Truth(kModule, 3e-12, 0.038, 0.35, 400, 1.1, 2e-5),
       kEightConditions},
      {"module_36x2_no_reference_curve", kParallelModule,
       Truth(kParallelModule, 2e-12, 0.036, 0.4, 300, 1.2, 1.8e-5),
       {Celsius(900, 35), Celsius(1100, 50), Celsius(700, 15), Celsius(600, 75),
        Celsius(400, 50), Celsius(300, 15), Celsius(200, 25), Celsius(100, 75)}},
      {"band_gap_freed", kLabCell, Truth(kLabCell, 1e-12, 0.035, 0.5, 5000, 1.3, 1.4e-5, 1.12),
       kEightConditions, true},
      {"cdte_at_its_own_reference", kCdTe,
       Truth(kCdTe, 3e-10, 0.021, 2, 1500, 1.6, -2e-6, 1.475),
       {{800, 310.4}, Celsius(1000, 25), Celsius(1000, 50), Celsius(600, 60), Celsius(400, 15),
        Celsius(200, 40), Celsius(150, 70), Celsius(1100, 30)},
       true},
  };
}

// Noise-free curves at 8 conditions give back every reference parameter within 1e-9 (relative;
// they come within 3e-13),
// with a weighted RMSE at the currents' rounding, nothing undetermined, and each curve's cell
// the reference's translation; run twice, the same doubles.
TEST(JointFitRecovery, NoiseFreeCurvesGiveBackTheReference) {
  for (const TRecoveryCase& c : RecoveryCases()) {
    TJointFitRequest request = Request(c.Truth, c.Device, c.Conditions, c.Points);
    request.FreeBandGap = c.FreeBandGap;
    if (c.FreeBandGap) request.BandGap = kSiliconBandGap * 0.97;  // a start off the truth
    const TJointFitResult fit = JointFit(request);
    EXPECT_TRUE(fit.Converged) << c.Name << ": " << fit.Problem;
    double worst = 0;
    for (const TJointParameterRow& row : kJointParameters) {
      const double error = Relative(ValueOf(fit.Reference, row.Id), ValueOf(c.Truth, row.Id));
      worst = std::max(worst, error);
      EXPECT_LE(error, 1e-9) << c.Name << ": " << row.Symbol << " = "
                             << ValueOf(fit.Reference, row.Id) << ", truth "
                             << ValueOf(c.Truth, row.Id);
    }
    EXPECT_LT(fit.WeightedRmse, 1e-12) << c.Name;
    EXPECT_TRUE(fit.Undetermined.empty()) << c.Name;
    ASSERT_EQ(fit.Curves.size(), c.Conditions.size()) << c.Name;
    for (std::size_t k = 0; k < fit.Curves.size(); ++k) {
      const TJointCurveResult& curve = fit.Curves[k];
      const TTranslation t =
          TranslateCell(fit.Reference.Cell, fit.Reference.Coefficients, c.Conditions[k]);
      ASSERT_TRUE(t.Cell.has_value()) << c.Name;
      EXPECT_LE(Relative(curve.Cell.Jo, t.Cell->Jo), 1e-12) << c.Name << " curve " << k;
      EXPECT_LE(Relative(curve.Cell.Jph, t.Cell->Jph), 1e-14) << c.Name << " curve " << k;
      EXPECT_LE(Relative(curve.Cell.Rsh, t.Cell->Rsh), 1e-14) << c.Name << " curve " << k;
      EXPECT_EQ(curve.Cell.T, c.Conditions[k].Temperature) << c.Name;
      EXPECT_EQ(curve.Points, c.Points) << c.Name;
    }
    const TJointFitResult again = JointFit(request);
    for (const TJointParameterRow& row : kJointParameters) {
      EXPECT_EQ(ValueOf(again.Reference, row.Id), ValueOf(fit.Reference, row.Id)) << c.Name;
    }
    RecordProperty(std::string(c.Name) + "_worst_relative_error", Text(worst));
  }
}

// The module of make_joint_fit.py: its curves, and SciPy's optimum by name (value, standard
// error; NaN for none).
TJointFitRequest ScipyRequest() {
  TJointFitRequest request;
  request.Device = {100, 36, 1};
  for (const auto& row : DataRows(KETRANO_TEST_DATA_DIR "/joint_fit_curves.csv")) {
    EXPECT_EQ(row.size(), 5u);
    if (row.size() != 5) continue;
    const auto curve = static_cast<std::size_t>(Number(row[0]));
    if (request.Curves.size() < curve) request.Curves.resize(curve);
    request.Curves[curve - 1].Conditions = {Number(row[1]), Number(row[2])};
    request.Curves[curve - 1].Points.push_back({Number(row[3]), Number(row[4])});
  }
  return request;
}

std::map<std::string, std::pair<double, double>> ScipyOptimum() {
  std::map<std::string, std::pair<double, double>> optimum;
  for (const auto& row : DataRows(KETRANO_TEST_DATA_DIR "/joint_fit_optimum.csv")) {
    EXPECT_EQ(row.size(), 3u);
    if (row.size() != 3) continue;
    optimum[row[0]] = {Number(row[1]), row[2].empty() ? kNaN : Number(row[2])};
  }
  return optimum;
}

// Noisy curves of a 36-cell module at 8 conditions reach SciPy's optimum of the same weighted sum
// of squares: every parameter within 1e-9 (relative) of it, with the same standard errors within
// 1e-8 and the same RMSEs within 1e-9, joint and per curve (they agree to 2e-11), and a weighted
// sum of squares no higher than SciPy's. Each curve's scale is its largest |I|.
TEST(JointFitAgainstScipy, NoisyModuleReachesTheSameOptimum) {
  const TJointFitRequest request = ScipyRequest();
  ASSERT_EQ(request.Curves.size(), 8u);
  for (const TJointCurve& curve : request.Curves) ASSERT_EQ(curve.Points.size(), 30u);
  const std::map<std::string, std::pair<double, double>> scipy = ScipyOptimum();
  const TJointFitResult fit = JointFit(request);
  EXPECT_TRUE(fit.Converged) << fit.Problem;
  EXPECT_TRUE(fit.Undetermined.empty());
  double worstValue = 0, worstError = 0;
  for (const TJointParameterRow& row : kJointParameters) {
    if (row.Id == BandGap) {
      EXPECT_EQ(fit.Reference.Coefficients.BandGap, kSiliconBandGap);
      EXPECT_FALSE(fit.StandardErrors[static_cast<std::size_t>(row.Id)].has_value());
      continue;
    }
    const auto found = scipy.find(std::string(row.Symbol));
    ASSERT_NE(found, scipy.end()) << row.Symbol;
    const auto [value, error] = found->second;
    const double valueDifference = Relative(ValueOf(fit.Reference, row.Id), value);
    EXPECT_LE(valueDifference, 1e-9) << row.Symbol << " = " << ValueOf(fit.Reference, row.Id)
                                     << ", SciPy's " << value;
    const std::optional<double> standardError =
        fit.StandardErrors[static_cast<std::size_t>(row.Id)];
    ASSERT_TRUE(standardError.has_value()) << row.Symbol;
    const double errorDifference = Relative(*standardError, error);
    EXPECT_LE(errorDifference, 1e-8) << row.Symbol << ": " << *standardError << ", SciPy's "
                                     << error;
    worstValue = std::max(worstValue, valueDifference);
    worstError = std::max(worstError, errorDifference);
  }
  EXPECT_LE(Relative(fit.Rmse, scipy.at("rmse").first), 1e-9) << fit.Rmse;
  EXPECT_LE(Relative(fit.WeightedRmse, scipy.at("weighted_rmse").first), 1e-9)
      << fit.WeightedRmse;
  EXPECT_LE(fit.WeightedRmse, scipy.at("weighted_rmse").first * (1 + 1e-12));
  ASSERT_EQ(fit.Curves.size(), 8u);
  for (std::size_t k = 0; k < fit.Curves.size(); ++k) {
    const std::string name = "rmse_" + std::to_string(k + 1);
    EXPECT_LE(Relative(fit.Curves[k].Rmse, scipy.at(name).first), 1e-9) << name;
    double largest = 0;
    for (const TIVPoint& p : request.Curves[k].Points) {
      largest = std::max(largest, std::fabs(p.Current));
    }
    EXPECT_EQ(fit.Curves[k].CurrentScale, largest) << name;
  }
  EXPECT_EQ(fit.Points, 240);
  RecordProperty("worst_relative_difference_of_values", Text(worstValue));
  RecordProperty("worst_relative_difference_of_standard_errors", Text(worstError));
}

// The starts: a curve too short for a fit of its own (4 points, at the reference conditions) is
// passed over for the next; every parameter held needs no start at all, and gives the held
// values back with their RMSEs and no standard errors.
TEST(JointFitStarts, PassOverShortCurvesAndNeedNoneWhenAllIsHeld) {
  const TJointReference truth = Truth(kLabCell, 1e-12, 0.035, 0.5, 5000, 1.3, 1.4e-5);
  TJointFitRequest request = Request(truth, kLabCell, kEightConditions, 30);
  request.Curves[0] = Synthetic(truth, kLabCell, kEightConditions[0], 4);
  const TJointFitResult fit = JointFit(request);
  EXPECT_TRUE(fit.Converged) << fit.Problem;
  for (const TJointParameterRow& row : kJointParameters) {
    EXPECT_LE(Relative(ValueOf(fit.Reference, row.Id), ValueOf(truth, row.Id)), 1e-9)
        << row.Symbol;
  }

  TJointFitRequest held = Request(truth, kLabCell, kEightConditions, 3);
  for (const TJointParameterRow& row : kJointParameters) {
    if (row.Id != BandGap) held.Fixed[static_cast<std::size_t>(row.Id)] = ValueOf(truth, row.Id);
  }
  const TJointFitResult given = JointFit(held);
  EXPECT_TRUE(given.Converged);
  EXPECT_EQ(given.Iterations, 0);
  for (const TJointParameterRow& row : kJointParameters) {
    EXPECT_EQ(ValueOf(given.Reference, row.Id), ValueOf(truth, row.Id)) << row.Symbol;
    EXPECT_FALSE(given.StandardErrors[static_cast<std::size_t>(row.Id)].has_value())
        << row.Symbol;
  }
  EXPECT_TRUE(given.Undetermined.empty());
  EXPECT_LT(given.WeightedRmse, 1e-12);
  EXPECT_EQ(given.Points, 24);
}

// A curve's scale is its largest |I| whatever its sign: here the forward current of a curve
// taken on to 1.2 V, far beyond its Voc, beside the others' short-circuit currents; the fit of
// the noise-free set still gives back the reference.
TEST(JointFitWeighting, EachCurveByItsLargestCurrent) {
  const TJointReference truth = Truth(kLabCell, 1e-12, 0.035, 0.5, 5000, 1.3, 1.4e-5);
  TJointFitRequest request = Request(truth, kLabCell, kEightConditions, 30);
  const TParameterValues values = TranslatedValues(truth, kLabCell, kEightConditions[0]);
  for (const double v : {0.9, 1.0, 1.1, 1.2}) {
    request.Curves[0].Points.push_back(
        {v, static_cast<double>(QuadCurrent(QuadCellOf(values), v))});
  }
  const TJointFitResult fit = JointFit(request);
  ASSERT_EQ(fit.Curves.size(), request.Curves.size());
  for (std::size_t k = 0; k < fit.Curves.size(); ++k) {
    double largest = 0;
    for (const TIVPoint& p : request.Curves[k].Points) {
      largest = std::max(largest, std::fabs(p.Current));
    }
    EXPECT_EQ(fit.Curves[k].CurrentScale, largest) << "curve " << k;
  }
  EXPECT_GT(request.Curves[0].Points.back().Current, 2 * fit.Curves[1].CurrentScale);
  EXPECT_EQ(fit.Curves[0].CurrentScale, request.Curves[0].Points.back().Current);
  for (const TJointParameterRow& row : kJointParameters) {
    EXPECT_LE(Relative(ValueOf(fit.Reference, row.Id), ValueOf(truth, row.Id)), 1e-9)
        << row.Symbol;
  }
}

// The curve sets of the lab cell that leave parameters undetermined, and those that do not: one
// temperature cannot tell alpha (at T_ref its column is 0; elsewhere it moves Jph's column, and
// with Eg_ref freed Eg's moves Jo's), unless alpha is held; the whole matrix determines Eg_ref
// too. Noise of 1e-4 of Isc: a determined parameter's standard error is then below a tenth of
// its value but not 0.
TEST(JointFitUndetermined, NamesWhatTheCurvesCannotTell) {
  const TJointReference truth = Truth(kLabCell, 1e-12, 0.035, 0.5, 5000, 1.3, 1.4e-5);
  const auto atOneTemperature = [](double celsius) {
    std::vector<TConditions> conditions;
    for (double g : {1000.0, 800.0, 600.0, 400.0, 200.0, 100.0}) {
      conditions.push_back(Celsius(g, celsius));
    }
    return conditions;
  };
  const struct {
    const char* Name;
    std::vector<TConditions> Conditions;
    bool FreeBandGap;
    std::optional<double> Alpha;  // held at this
    std::set<TJointParameter> Undetermined;
  } cases[] = {
      {"all_at_the_reference_temperature", atOneTemperature(25), false, {}, {Alpha}},
      {"all_at_50C", atOneTemperature(50), false, {}, {Jph, Alpha}},
      {"all_at_50C_band_gap_freed", atOneTemperature(50), true, {}, {Jo, Jph, Alpha, BandGap}},
      {"all_at_50C_alpha_held", atOneTemperature(50), false, 1.4e-5, {}},
      {"matrix_band_gap_freed", kEightConditions, true, {}, {}},
  };
  for (const auto& c : cases) {
    TJointFitRequest request = Request(truth, kLabCell, c.Conditions, 40, 1e-4);
    request.FreeBandGap = c.FreeBandGap;
    request.Fixed[static_cast<std::size_t>(Alpha)] = c.Alpha;
    const TJointFitResult fit = JointFit(request);
    const std::set<TJointParameter> undetermined(fit.Undetermined.begin(),
                                                 fit.Undetermined.end());
    EXPECT_EQ(undetermined, c.Undetermined) << c.Name;
    EXPECT_TRUE(std::is_sorted(fit.Undetermined.begin(), fit.Undetermined.end())) << c.Name;
    for (const TJointParameterRow& row : kJointParameters) {
      const std::optional<double>& error = fit.StandardErrors[static_cast<std::size_t>(row.Id)];
      const bool held = (row.Id == Alpha && c.Alpha) || (row.Id == BandGap && !c.FreeBandGap);
      EXPECT_EQ(error.has_value(), !held) << c.Name << ": " << row.Symbol;
      if (error && !undetermined.contains(row.Id)) {
        EXPECT_GT(*error, 0) << c.Name << ": " << row.Symbol;
        EXPECT_LT(*error, 0.1 * std::fabs(ValueOf(fit.Reference, row.Id)))
            << c.Name << ": " << row.Symbol;
      }
    }
    if (c.Alpha) {
      EXPECT_EQ(fit.Reference.Coefficients.Alpha, *c.Alpha) << c.Name;
    }
  }
}

// Requests the fit refuses, each with its one line, in the order of the checks.
TEST(JointFitRefusals, OneLineEach) {
  const TJointReference truth = Truth(kLabCell, 1e-12, 0.035, 0.5, 5000, 1.3, 1.4e-5);
  const TJointFitRequest good = Request(truth, kLabCell, kEightConditions, 12);
  const struct {
    const char* Name;
    std::function<void(TJointFitRequest&)> Change;
    const char* Message;
  } cases[] = {
      {"area_zero", [](auto& r) { r.Device.S = 0; }, "S must be positive and finite, not 0"},
      {"cells_in_series_infinite", [](auto& r) { r.Device.Ns = kInf; },
       "Ns must be positive and finite, not inf"},
      {"strings_negative", [](auto& r) { r.Device.Np = -2; },
       "Np must be positive and finite, not -2"},
      {"reference_irradiance_zero", [](auto& r) { r.Device.Reference.Irradiance = 0; },
       "the reference irradiance must be positive and finite"},
      {"reference_temperature_nan", [](auto& r) { r.Device.Reference.Temperature = kNaN; },
       "the reference cell's T must be positive and finite"},
      {"band_gap_slope_infinite", [](auto& r) { r.Device.BandGapSlope = -kInf; },
       "the band gap's temperature slope must be finite"},
      {"band_gap_zero", [](auto& r) { r.BandGap = 0; },
       "the band gap must be positive and finite"},
      {"no_curves", [](auto& r) { r.Curves.clear(); }, "no curves to fit"},
      {"irradiance_zero", [](auto& r) { r.Curves[2].Conditions.Irradiance = 0; },
       "curve 3: the irradiance G must be positive and finite"},
      {"irradiance_negative_labelled",
       [](auto& r) {
         r.Curves[0].Conditions.Irradiance = -800;
         r.Curves[0].Label = "a.csv";
       },
       "a.csv: the irradiance G must be positive and finite"},
      {"temperature_zero", [](auto& r) { r.Curves[7].Conditions.Temperature = 0; },
       "curve 8: the temperature T must be positive and finite"},
      {"curve_without_points", [](auto& r) { r.Curves[1].Points.clear(); },
       "curve 2: the curve has no points"},
      {"point_not_finite", [](auto& r) { r.Curves[4].Points[0].Current = kNaN; },
       "curve 5: a point that is not finite: -0.05 V, nan A"},
      {"every_current_zero",
       [](auto& r) {
         for (TIVPoint& p : r.Curves[6].Points) p.Current = 0;
       },
       "curve 7: every current is 0, which leaves the curve no scale"},
      {"band_gap_fixed", [](auto& r) { r.Fixed[static_cast<std::size_t>(BandGap)] = 1.1; },
       "Eg cannot be fixed: it is held at the given band gap unless freed"},
      {"shunt_fixed_at_zero", [](auto& r) { r.Fixed[static_cast<std::size_t>(Rsh)] = 0; },
       "the fixed Rsh = 0 is outside the fit's range: Rsh from 1e-6 to infinity ohm"},
      {"alpha_fixed_infinite", [](auto& r) { r.Fixed[static_cast<std::size_t>(Alpha)] = kInf; },
       "the fixed alpha = inf is outside the fit's range: alpha finite"},
      {"too_few_points",
       [](auto& r) {
         r.Curves.resize(1);
         r.Curves[0].Points.resize(5);
       },
       "5 points are too few for 6 free parameters"},
      {"stopped", [](auto& r) { r.Proceed = [] { return false; }; }, "the fit was stopped"},
  };
  for (const auto& c : cases) {
    TJointFitRequest request = good;
    c.Change(request);
    try {
      JointFit(request);
      ADD_FAILURE() << c.Name << ": no refusal";
    } catch (const EFitError& error) {
      EXPECT_EQ(std::string(error.what()), c.Message) << c.Name;
    }
  }
  EXPECT_TRUE(JointFit(good).Converged);
}

}  // namespace
}  // namespace ketrano
