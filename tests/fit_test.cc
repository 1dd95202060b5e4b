// The fit against what it must reach: the published optimum of the RTC France cell, the
// parameters of noise-free curves, and for noisy curves an optimum checked independently of the
// fit's own arithmetic. The curves are made by the quad-precision bisection of quad_cell.h, and
// the optimum is checked there too: the residual vector is orthogonal to the column of every free
// parameter (the gradient of the sum of squares vanishes), and a dense set of other starts finds
// no lower sum.
#include "core/fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "core/cell_curve.h"
#include "core/exact_figures.h"
#include "formats/measured_curve.h"
#include "tests/fit_optimum.h"
#include "tests/quad_cell.h"

namespace ketrano {
namespace {

using testing_support::QuadCurrent;
using testing_support::ResidualCosines;
using testing_support::TQuad;

constexpr std::size_t kJo = 0, kJph = 1, kRs = 2, kRsh = 3, kN = 4;
// The one-diode model's parameters, the first of the fit's: those of this file's cells.
constexpr std::size_t kOneDiodeCount = TExactCurve::kVariables.size();
using TMask = std::array<bool, kOneDiodeCount>;
constexpr TMask kAllFree = {true, true, true, true, true};

constexpr const auto& kMembers = testing_support::kFitMembers;

const TCellParameters kOrganic = {0.1, 1e-8, 0.015, 20, 5000, 1.9, 300};
const TCellParameters kLab = {4, 1e-12, 0.035, 0.5, 5000, 1.3, 298};
const TCellParameters kIndustrial = {100, 1e-12, 0.04, 0.005, 1000, 1.2, 300};
const TCellParameters kWafer = {243, 1e-12, 0.04, 0.005, 1000, 1.2, 300};

std::vector<TIVPoint> RtcFrance() {
  std::ifstream file(KETRANO_TEST_DATA_DIR "/rtc_france.csv");
  std::stringstream text;
  text << file.rdbuf();
  return ReadMeasuredCurve(text.str(), "rtc_france.csv").Points;
}
constexpr double kRtcArea = 1;         // cm^2: the literature fits currents, not densities
constexpr double kRtcTemperature = 306.15;  // K, 33 C

// `count` points evenly from -0.2 V to 5 % beyond the cell's Voc, currents from the quad
// solution plus seeded Gaussian noise of `noise` times Isc.
std::vector<TIVPoint> Synthetic(const TCellParameters& cell, int count, double noise,
                                unsigned seed = 1) {
  const std::optional<TExactFigures> figures = ExactFigures(cell);
  const double top = figures ? 1.05 * figures->Voc : 0.8;
  const double isc = figures ? figures->Isc : 1e-3;
  std::mt19937_64 random(seed);
  std::normal_distribution<double> gauss(0, noise * isc);
  std::vector<TIVPoint> points;
  for (int i = 0; i < count; ++i) {
    const double v = -0.2 + (top + 0.2) * i / (count - 1);
    points.push_back({v, static_cast<double>(QuadCurrent(cell, v)) + (noise > 0 ? gauss(random) : 0)});
  }
  return points;
}

TFitRequest Request(const std::vector<TIVPoint>& points, const TCellParameters& cell,
                    const TFitValues& fixed = {}) {
  TFitRequest request;
  request.Points = points;
  request.S = cell.S;
  request.T = cell.T;
  request.Fixed = fixed;
  return request;
}

// At a least-squares optimum the residuals are orthogonal to every free column to within the
// fit's convergence: the largest cosine seen over these tests is 3e-9. (Before the fit polished
// parameters resting on a bound, Ceres stopped short with cosines of 1e-3.)
constexpr double kOrthogonal = 1e-7;

void ExpectOptimum(const std::vector<TIVPoint>& points, const TFitResult& fit, const TMask& free,
                   const std::string& name) {
  EXPECT_TRUE(fit.Converged) << name << ": " << fit.Problem;
  const auto cosines = ResidualCosines(points, fit.Cell, free);
  for (std::size_t j = 0; j < kOneDiodeCount; ++j) {
    EXPECT_LE(cosines[j], kOrthogonal) << name << ": the residuals lean on " << kFitParameterNames[j];
  }
}

// A dense set of starts, spread over decades of Jo and the whole usual range of n, Rs and Rsh,
// finds no lower RMSE than the fit's own starts did. Some of them must reach the same optimum,
// or the set proves nothing.
void ExpectNoLowerMinimum(const TFitRequest& request, const TFitResult& fit, const std::string& name) {
  int lower = 0, same = 0, starts = 0;
  for (const double jo : {1e-14, 1e-11, 1e-8, 1e-5}) {
    for (const double n : {1.0, 1.5, 2.0, 3.0}) {
      for (const double rs : {0.0, fit.Cell.Rs, 5 * fit.Cell.Rs + 1e-3}) {
        for (const double rsh : {0.1 * fit.Cell.Rsh, 10 * fit.Cell.Rsh}) {
          TFitRequest other = request;
          other.Start = TCellParameters{request.S, jo, fit.Cell.Jph, rs, rsh, n, request.T};
          const TFitResult result = FitCurve(other);
          ++starts;
          if (result.Rmse < fit.Rmse * (1 - 1e-9)) {
            ++lower;
            ADD_FAILURE() << name << ": a start at Jo=" << jo << " n=" << n << " Rs=" << rs
                          << " Rsh=" << rsh << " reaches RMSE " << result.Rmse << " below "
                          << fit.Rmse;
          }
          if (result.Rmse <= fit.Rmse * (1 + 1e-9)) ++same;
        }
      }
    }
  }
  EXPECT_EQ(lower, 0) << name;
  EXPECT_GE(same, starts / 4) << name << ": too few starts reach the optimum to say anything";
}

// The best-known benchmark of parameter extraction: the least-squares optimum of the current
// residuals has RMSE 7.7301e-4 A to five significant digits.
TEST(FitRtcFrance, ReachesThePublishedOptimum) {
  const std::vector<TIVPoint> points = RtcFrance();
  ASSERT_EQ(points.size(), 26u);
  TFitRequest request;
  request.Points = points;
  request.S = kRtcArea;
  request.T = kRtcTemperature;
  const TFitResult fit = FitCurve(request);
  EXPECT_GE(fit.Rmse, 7.73005e-4);
  EXPECT_LT(fit.Rmse, 7.73015e-4);
  EXPECT_EQ(fit.Points, 26);
  EXPECT_GT(fit.Iterations, 0);
  EXPECT_TRUE(fit.Undetermined.empty());
  ExpectOptimum(points, fit, kAllFree, "RTC France");
  ExpectNoLowerMinimum(request, fit, "RTC France");
}

struct TCellCase {
  const char* Name;
  TCellParameters Cell;
};

const TCellCase kCells[] = {
    {"organic_0_1cm2", kOrganic},
    {"lab_4cm2", kLab},
    {"industrial_100cm2", kIndustrial},
    {"wafer_243cm2", kWafer},
};

class FitCells : public testing::TestWithParam<TCellCase> {};

// Noise-free curves give back every parameter; the aim is 1e-4 relative, the fit reaches
// about 1e-10, and 1e-7 leaves room for other machines' exp and log.
TEST_P(FitCells, NoiseFreeCurveGivesBackEveryParameter) {
  const TCellParameters& cell = GetParam().Cell;
  for (const int count : {26, 200}) {
    const TFitResult fit = FitCurve(Request(Synthetic(cell, count, 0), cell));
    EXPECT_TRUE(fit.Converged) << fit.Problem;
    for (std::size_t j = 0; j < kOneDiodeCount; ++j) {
      EXPECT_NEAR(fit.Cell.*kMembers[j] / (cell.*kMembers[j]), 1, 1e-7)
          << count << " points: " << kFitParameterNames[j] << " = " << fit.Cell.*kMembers[j];
    }
    EXPECT_EQ(fit.Cell.S, cell.S);
    EXPECT_EQ(fit.Cell.T, cell.T);
  }
}

// Noise of 0.1 % of Isc: the fit reaches the least-squares optimum, checked independently.
TEST_P(FitCells, NoisyCurveReachesTheOptimum) {
  const TCellParameters& cell = GetParam().Cell;
  const std::vector<TIVPoint> points = Synthetic(cell, 40, 1e-3, 7);
  const TFitRequest request = Request(points, cell);
  const TFitResult fit = FitCurve(request);
  ExpectOptimum(points, fit, kAllFree, GetParam().Name);
  ExpectNoLowerMinimum(request, fit, GetParam().Name);
  // The standard errors describe the noise: each parameter lies within five of them of the
  // truth (for the determined ones).
  for (std::size_t j = 0; j < kOneDiodeCount; ++j) {
    ASSERT_TRUE(fit.StandardErrors[j].has_value()) << kFitParameterNames[j];
    const bool undetermined = std::find(fit.Undetermined.begin(), fit.Undetermined.end(),
                                        static_cast<TFitParameter>(j)) != fit.Undetermined.end();
    if (undetermined) continue;
    EXPECT_LE(std::fabs(fit.Cell.*kMembers[j] - cell.*kMembers[j]), 5 * *fit.StandardErrors[j])
        << kFitParameterNames[j];
  }
}

INSTANTIATE_TEST_SUITE_P(Cells, FitCells, testing::ValuesIn(kCells),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TFixedCase {
  const char* Name;
  TCellParameters Truth;
  TMask Fixed;
};

const TFixedCase kFixedCases[] = {
    {"Jo", kLab, {true, false, false, false, false}},
    {"Jph", kLab, {false, true, false, false, false}},
    {"Rs", kLab, {false, false, true, false, false}},
    {"Rsh", kLab, {false, false, false, true, false}},
    {"n", kLab, {false, false, false, false, true}},
    {"Rs_and_n", kOrganic, {false, false, true, false, true}},
    {"dark_curve_Jph_0", {4, 1e-12, 0, 0.5, 5000, 1.3, 298}, {false, true, false, false, false}},
    {"no_series_resistance_Rs_0", {4, 1e-12, 0.035, 0, 5000, 1.3, 298},
     {false, false, true, false, false}},
    {"all_five", kWafer, {true, true, true, true, true}},
};

class FitFixed : public testing::TestWithParam<TFixedCase> {};

TFitValues FixedValues(const TCellParameters& values, const TMask& fixed) {
  TFitValues given;
  for (std::size_t j = 0; j < kOneDiodeCount; ++j) {
    if (fixed[j]) given[j] = values.*kMembers[j];
  }
  return given;
}

TMask Free(const TMask& fixed) {
  TMask free;
  for (std::size_t j = 0; j < kOneDiodeCount; ++j) free[j] = !fixed[j];
  return free;
}

// Held at their true values, the fixed parameters come back exactly and the others as in the
// free fit; they have no standard error.
TEST_P(FitFixed, HeldAtTheTruthTheOthersComeBack) {
  const TFixedCase& c = GetParam();
  const TFitResult fit =
      FitCurve(Request(Synthetic(c.Truth, 40, 0), c.Truth, FixedValues(c.Truth, c.Fixed)));
  EXPECT_TRUE(fit.Converged) << fit.Problem;
  for (std::size_t j = 0; j < kOneDiodeCount; ++j) {
    const double value = fit.Cell.*kMembers[j], truth = c.Truth.*kMembers[j];
    if (c.Fixed[j]) {
      EXPECT_EQ(value, truth) << kFitParameterNames[j];
      EXPECT_FALSE(fit.StandardErrors[j].has_value()) << kFitParameterNames[j];
    } else {
      EXPECT_NEAR(value / truth, 1, 1e-7) << kFitParameterNames[j] << " = " << value;
    }
  }
}

// Held at values 10 % off the truth, on a noisy curve: the others reach the constrained
// optimum, where the residuals are orthogonal to the free columns only.
TEST_P(FitFixed, HeldElsewhereTheOthersReachTheConstrainedOptimum) {
  const TFixedCase& c = GetParam();
  TCellParameters off = c.Truth;
  for (std::size_t j = 0; j < kOneDiodeCount; ++j) off.*kMembers[j] *= 1.1;
  const std::vector<TIVPoint> points = Synthetic(c.Truth, 40, 1e-3, 3);
  const TFitResult fit = FitCurve(Request(points, c.Truth, FixedValues(off, c.Fixed)));
  for (std::size_t j = 0; j < kOneDiodeCount; ++j) {
    if (c.Fixed[j]) {
      EXPECT_EQ(fit.Cell.*kMembers[j], off.*kMembers[j]) << kFitParameterNames[j];
    }
  }
  ExpectOptimum(points, fit, Free(c.Fixed), c.Name);
}

INSTANTIATE_TEST_SUITE_P(Modes, FitFixed, testing::ValuesIn(kFixedCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A shunt of 1 Mohm on a 243 cm^2 wafer passes under a microampere, far below noise of 0.1 % of
// Isc: the data say nothing about it, and the fit says so.
TEST(FitUndetermined, NamesAShuntHiddenByNoise) {
  TCellParameters cell = kWafer;
  cell.Rsh = 1e6;
  const TFitResult fit = FitCurve(Request(Synthetic(cell, 40, 1e-3, 5), cell));
  EXPECT_NE(std::find(fit.Undetermined.begin(), fit.Undetermined.end(), TFitParameter::Rsh),
            fit.Undetermined.end());
  EXPECT_EQ(std::find(fit.Undetermined.begin(), fit.Undetermined.end(), TFitParameter::Jph),
            fit.Undetermined.end());
}

// The same fit on several threads at once gives the same doubles as alone: no shared state, and
// the solver runs on the calling thread only. For both models: the two-diode fit runs a
// one-diode fit for its starts.
TEST(FitDeterminism, SameResultOnConcurrentThreads) {
  TFitRequest twoDiodes = Request(RtcFrance(), {kRtcArea, 0, 0, 0, 0, 0, kRtcTemperature});
  twoDiodes.Model = TDiodeModel::TwoDiode;
  for (const TFitRequest& request : {Request(Synthetic(kLab, 60, 1e-3, 11), kLab), twoDiodes}) {
    const TFitResult alone = FitCurve(request);
    std::vector<TFitResult> results(3);
    std::vector<std::thread> threads;
    for (TFitResult& result : results) {
      threads.emplace_back([&request, &result] { result = FitCurve(request); });
    }
    for (std::thread& thread : threads) thread.join();
    for (const TFitResult& result : results) {
      for (std::size_t j = 0; j < kOneDiodeCount; ++j) {
        EXPECT_EQ(result.Cell.*kMembers[j], alone.Cell.*kMembers[j]);
        EXPECT_EQ(result.StandardErrors[j], alone.StandardErrors[j]);
      }
      EXPECT_EQ(result.Values, alone.Values);
      EXPECT_EQ(result.StandardErrors, alone.StandardErrors);
      EXPECT_EQ(result.Rmse, alone.Rmse);
      EXPECT_EQ(result.Iterations, alone.Iterations);
    }
  }
}

// A 36-cell module's tracer curve from 0 to 22 V fitted with Ns = 36, and the same points per
// cell (every voltage divided by 36 exactly) fitted as one cell, solve one problem: the same RMSE,
// n, Jo and Jph, and the module's Rs and Rsh 36 times the cell's. The RMSE is that of SciPy's fit
// in the file's header, 1.089994e-3 A, to its seven digits.
TEST(FitModule, TracerCurveIsItsCellsCurve) {
  const auto read = [](const char* name) {
    std::ifstream file(std::string(KETRANO_TEST_DATA_DIR "/") + name);
    std::stringstream text;
    text << file.rdbuf();
    return ReadMeasuredCurve(text.str(), name).Points;
  };
  TFitRequest module;
  module.Points = read("module_36.csv");
  module.S = 156.25;
  module.T = 298.15;
  module.Ns = 36;
  TFitRequest cell = module;
  cell.Points = read("module_36_per_cell.csv");
  cell.Ns = 1;
  ASSERT_EQ(module.Points.size(), 61u);
  ASSERT_EQ(cell.Points.size(), 61u);
  const TFitResult moduleFit = FitCurve(module), cellFit = FitCurve(cell);
  ASSERT_TRUE(moduleFit.Converged && cellFit.Converged);
  EXPECT_NEAR(moduleFit.Rmse / cellFit.Rmse, 1, 1e-9);
  EXPECT_NEAR(moduleFit.Rmse / 1.089994e-3, 1, 1e-6);
  EXPECT_NEAR(moduleFit.Cell.n, cellFit.Cell.n, 1e-6);
  EXPECT_NEAR(moduleFit.Cell.Jo / cellFit.Cell.Jo, 1, 1e-6);
  EXPECT_NEAR(moduleFit.Cell.Jph / cellFit.Cell.Jph, 1, 1e-6);
  EXPECT_NEAR(moduleFit.Cell.Rs / (36 * cellFit.Cell.Rs), 1, 1e-6);
  EXPECT_NEAR(moduleFit.Cell.Rsh / (36 * cellFit.Cell.Rsh), 1, 1e-6);
  EXPECT_EQ(moduleFit.Values[TParameterId::Ns], 36);
}

// Noise-free curves of modules of the lab cell, from -0.2 V per cell to 5 % beyond Voc (currents
// from the quad solution): the fit with Ns and Np given gives back the cell's Jo, Jph and n and
// the module's Rs and Rsh, as closely as a single cell's.
TEST(FitModule, NoiseFreeModulesGiveBackTheirCellAndResistances) {
  const struct {
    double Ns, Np;
  } shapes[] = {{36, 1}, {60, 2}, {1, 3}, {144, 4}};
  for (const auto& shape : shapes) {
    TParameterValues truth(kLab);
    truth[TParameterId::Ns] = shape.Ns;
    truth[TParameterId::Np] = shape.Np;
    truth[TParameterId::Rs] = 0.5 * shape.Ns / shape.Np;
    truth[TParameterId::Rsh] = 5000 * shape.Ns / shape.Np;
    const testing_support::TQuadCell quad = testing_support::QuadCellOf(truth);
    const double voc = ExactFigures(truth)->Voc;
    TFitRequest request;
    request.S = kLab.S;
    request.T = kLab.T;
    request.Ns = shape.Ns;
    request.Np = shape.Np;
    for (int i = 0; i < 40; ++i) {
      const double v = -0.2 * shape.Ns + (1.05 * voc + 0.2 * shape.Ns) * i / 39;
      request.Points.push_back({v, static_cast<double>(QuadCurrent(quad, v))});
    }
    const TFitResult fit = FitCurve(request);
    EXPECT_TRUE(fit.Converged) << fit.Problem;
    for (const TParameterId id : TExactCurve::kVariables) {
      EXPECT_NEAR(fit.Values[id] / truth[id], 1, 1e-7)
          << shape.Ns << " x " << shape.Np << ": " << ParameterRow(id).Symbol << " = "
          << fit.Values[id];
    }
  }
}

// Proceed is asked after every step: while it says yes the fit is the same as without it; its
// first no stops the fit at once, whichever start or round is running. On a clean curve, and on
// RTC France with the currents of two points logged as 0, whose fit runs the policy's wider
// search (the starts for wild points, the refits with points set aside) to its last step.
TEST(FitProceed, StopsAtTheFirstNo) {
  std::vector<TIVPoint> wild = RtcFrance();
  wild[1].Current = 0;
  wild[4].Current = 0;
  for (const TFitRequest& plain :
       {Request(Synthetic(kLab, 200, 1e-3, 5), kLab),
        Request(wild, {kRtcArea, 0, 0, 0, 0, 0, kRtcTemperature})}) {
    const TFitResult alone = FitCurve(plain);
    TFitRequest asked = plain;
    int steps = 0;
    asked.Proceed = [&steps] {
      ++steps;
      return true;
    };
    const TFitResult result = FitCurve(asked);
    for (std::size_t j = 0; j < kOneDiodeCount; ++j) {
      EXPECT_EQ(result.Cell.*kMembers[j], alone.Cell.*kMembers[j]);
    }
    EXPECT_EQ(result.Iterations, alone.Iterations);
    // Every start's steps, of which the winner's are a part.
    ASSERT_GT(steps, alone.Iterations);
    for (const int stopAt : {1, 2, alone.Iterations, steps}) {
      int calls = 0;
      asked.Proceed = [&calls, stopAt] { return ++calls < stopAt; };
      try {
        FitCurve(asked);
        ADD_FAILURE() << "stopped at step " << stopAt << ": no error";
      } catch (const EFitError& error) {
        EXPECT_EQ(std::string(error.what()), kFitStoppedMessage) << stopAt;
      }
      EXPECT_EQ(calls, stopAt);
    }
  }
}

struct TErrorCase {
  const char* Name;
  TFitRequest Request;
  const char* Message;
};

TFitRequest Changed(void (*change)(TFitRequest&)) {
  TFitRequest request = Request(Synthetic(kLab, 10, 0), kLab);
  change(request);
  return request;
}

TEST(FitErrors, RefuseRequestsWithTheirMessage) {
  const TErrorCase cases[] = {
      {"no_area", Changed([](TFitRequest& r) { r.S = 0; }), "S must be positive and finite, not 0"},
      {"NaN_temperature", Changed([](TFitRequest& r) { r.T = std::nan(""); }),
       "T must be positive and finite, not nan"},
      {"infinite_voltage", Changed([](TFitRequest& r) { r.Points[2] = {HUGE_VAL, 0.25}; }),
       "a point that is not finite: inf V, 0.25 A"},
      {"negative_Rs", Changed([](TFitRequest& r) { r.Fixed[kRs] = -1; }),
       "the fixed Rs = -1 is outside the fit's range: Rs from 0 to 1e9 ohm"},
      {"zero_Jo", Changed([](TFitRequest& r) { r.Fixed[kJo] = 0; }),
       "the fixed Jo = 0 is outside the fit's range: Jo from 1e-300 to 1 A/cm^2"},
      {"negative_Jph", Changed([](TFitRequest& r) { r.Fixed[kJph] = -0.5; }),
       "the fixed Jph = -0.5 is outside the fit's range: Jph from 0 to 10000 A/cm^2"},
      {"zero_Rsh", Changed([](TFitRequest& r) { r.Fixed[kRsh] = 0; }),
       "the fixed Rsh = 0 is outside the fit's range: Rsh from 1e-6 to infinity ohm"},
      {"tiny_n", Changed([](TFitRequest& r) { r.Fixed[kN] = 0.001; }),
       "the fixed n = 0.001 is outside the fit's range: n from 0.01 to 100"},
      // Values whose arithmetic would overflow or underflow: Jph = S Jph / S at S = 1e-310 is
      // infinite, a = n k T / q at T = 4.9e-324 is 0, G = 1 / Rsh at Rsh = 4.9e-324 is
      // infinite, and the current of n = 1e308 is 1e292 A.
      {"subnormal_area", Changed([](TFitRequest& r) { r.S = 1e-310; }),
       "S = 1e-310 is outside the fit's range: S from 1e-6 to 1e6 cm^2"},
      {"subnormal_temperature", Changed([](TFitRequest& r) { r.T = 4.9e-324; }),
       "T = 5e-324 is outside the fit's range: T from 1 to 1000 K"},
      {"huge_area_before_huge_fixed_Jph", Changed([](TFitRequest& r) {
         r.S = 1e300;
         r.Fixed[kJph] = 1e300;
       }),
       "S = 1e+300 is outside the fit's range: S from 1e-6 to 1e6 cm^2"},
      {"huge_fixed_Jph", Changed([](TFitRequest& r) { r.Fixed[kJph] = 1e300; }),
       "the fixed Jph = 1e+300 is outside the fit's range: Jph from 0 to 10000 A/cm^2"},
      {"subnormal_fixed_Rsh", Changed([](TFitRequest& r) { r.Fixed[kRsh] = 4.9e-324; }),
       "the fixed Rsh = 5e-324 is outside the fit's range: Rsh from 1e-6 to infinity ohm"},
      {"huge_fixed_n", Changed([](TFitRequest& r) { r.Fixed[kN] = 1e308; }),
       "the fixed n = 1e+308 is outside the fit's range: n from 0.01 to 100"},
      {"loss_scale_without_a_loss",
       Changed([](TFitRequest& r) { r.Objective.LossScale = 0.01; }),
       "a loss's scale is given without a robust loss"},
      {"loss_scale_zero", Changed([](TFitRequest& r) {
         r.Objective.Loss = TFitLoss::Huber;
         r.Objective.LossScale = 0;
       }),
       "the loss's scale must be positive and finite, not 0"},
      {"too_few_points", Changed([](TFitRequest& r) { r.Points.resize(4); }),
       "4 points are too few for 5 free parameters"},
      {"one_voltage", Changed([](TFitRequest& r) {
         for (TIVPoint& p : r.Points) p.Voltage = 0.3;
       }),
       "the points have one voltage only"},
  };
  for (const TErrorCase& c : cases) {
    try {
      FitCurve(c.Request);
      ADD_FAILURE() << c.Name << ": no error";
    } catch (const EFitError& error) {
      EXPECT_EQ(std::string(error.what()), c.Message) << c.Name;
    }
  }
}

// One or two parameters held at values.
TFitValues Held(std::size_t j, double value, std::size_t k = kFitParameterCount, double other = 0) {
  TFitValues fixed;
  fixed[j] = value;
  if (k < kFitParameterCount) fixed[k] = other;
  return fixed;
}

// Requests the fit takes whose curves no cell in the fit's range comes near, or whose arithmetic
// runs to the ends of the double range: whatever the fit makes of them, a converged result has
// finite values (Rsh may be infinite), a finite RMSE and standard errors that are numbers of 0
// or more, and a result that did not converge says why in the fit's own words, never Ceres'.
TEST(FitHostile, NothingNonFiniteConvergesAndEveryProblemIsWorded) {
  const std::vector<TIVPoint> base = Synthetic(kLab, 26, 1e-3, 2);
  const auto scaled = [&](double voltage, double current) {
    std::vector<TIVPoint> points = base;
    for (TIVPoint& p : points) p = {p.Voltage * voltage, p.Current * current};
    return points;
  };
  const auto oneWild = [&](TIVPoint wild) {
    std::vector<TIVPoint> points = base;
    points[5] = wild;
    return points;
  };
  struct TCase {
    const char* Name;
    std::vector<TIVPoint> Points;
    double S, T;
    TFitValues Fixed;
  };
  const TCase cases[] = {
      {"a_voltage_of_1e300", oneWild({1e300, 0.1}), 4, 298, {}},
      {"a_current_of_1e300", oneWild({0.3, 1e300}), 4, 298, {}},
      {"voltages_times_1e300", scaled(1e300, 1), 4, 298, {}},
      {"currents_times_1e300", scaled(1, 1e300), 4, 298, {}},
      // The standard errors' arithmetic underflows: its NaN is caught.
      {"currents_times_1e-300", scaled(1, 1e-300), 4, 298, {}},
      {"coldest", base, 4, 1, {}},
      {"hottest", base, 4, 1000, {}},
      {"smallest_cell", base, 1e-6, 298, {}},
      {"largest_cell", base, 1e6, 298, {}},
      {"largest_n_held", base, 4, 298, Held(kN, 100)},
      {"largest_Rs_held", base, 4, 298, Held(kRs, 1e9)},
      {"smallest_Rsh_held", base, 4, 298, Held(kRsh, 1e-6)},
      {"smallest_Jo_largest_n_held", base, 1e-6, 1, Held(kJo, 1e-300, kN, 100)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFitRequest request;
    request.Points = c.Points;
    request.S = c.S;
    request.T = c.T;
    request.Fixed = c.Fixed;
    const TFitResult fit = FitCurve(request);
    EXPECT_GE(fit.Iterations, 0);
    if (fit.Converged) {
      EXPECT_TRUE(fit.Problem.empty());
      for (const TParameterId id : kFittedParameters) {
        EXPECT_FALSE(std::isnan(fit.Values[id])) << ParameterRow(id).Symbol;
        if (id != TParameterId::Rsh) {
          EXPECT_TRUE(std::isfinite(fit.Values[id])) << ParameterRow(id).Symbol;
        }
      }
      EXPECT_TRUE(std::isfinite(fit.Rmse));
      for (const std::optional<double>& error : fit.StandardErrors) {
        if (error) {
          EXPECT_GE(*error, 0);
        }
      }
    } else {
      EXPECT_FALSE(fit.Problem.empty());
      EXPECT_EQ(fit.Problem.find("ParameterBlock"), std::string::npos) << fit.Problem;
      EXPECT_EQ(fit.Problem.find("Terminating"), std::string::npos) << fit.Problem;
      EXPECT_EQ(fit.Problem.find("evaluation failed"), std::string::npos) << fit.Problem;
    }
  }
}

}  // namespace
}  // namespace ketrano
