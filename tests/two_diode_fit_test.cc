// The two-diode fit against what it must reach: the RTC France optimum found by an independent
// SciPy solver (tests/data/rtc_france_two_diode.csv), the parameters of noise-free two-diode
// curves of cells and a module (tests/data/two_diode_*.csv), and a second diode the data cannot
// determine. The optimum is checked in quad precision (quad_cell.h): the residual vector is
// orthogonal to the column of every free parameter, and a dense set of other starts finds no
// lower sum.
#include "core/two_diode_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/fit.h"
#include "formats/measured_curve.h"
#include "tests/quad_cell.h"
#include "tests/support/reference_table.h"

namespace ketrano {
namespace {

using testing_support::QuadCellOf;
using testing_support::QuadCurrent;
using testing_support::TQuad;
using testing_support::TReferenceRow;
using testing_support::TReferenceTable;

std::vector<TIVPoint> ReadCurve(const std::string& name) {
  std::ifstream file(KETRANO_TEST_DATA_DIR "/" + name);
  std::stringstream text;
  text << file.rdbuf();
  return ReadMeasuredCurve(text.str(), name).Points;
}

constexpr std::size_t Index(TFitParameter p) { return static_cast<std::size_t>(p); }

bool IsUndetermined(const TFitResult& fit, TFitParameter p) {
  return std::find(fit.Undetermined.begin(), fit.Undetermined.end(), p) != fit.Undetermined.end();
}

// The RTC France curve as the literature fits it: currents rather than densities (S = 1 cm^2),
// at 33 C; the two-diode model with n2 held at 2.
TFitRequest RtcFrance() {
  TFitRequest request;
  request.Points = ReadCurve("rtc_france.csv");
  request.S = 1;
  request.T = 306.15;
  request.Model = TDiodeModel::TwoDiode;
  return request;
}

// For each free row: |cos| of the angle between the residual vector r_i = I(V_i) - I_i and the
// column dI(V_i)/dp, both in quad precision (central differences with a relative step of 1e-9).
// Zero at an unconstrained optimum.
std::map<TParameterId, double> ResidualCosines(const std::vector<TIVPoint>& points,
                                               const TParameterValues& cell,
                                               const std::vector<TParameterId>& free) {
  std::vector<TQuad> residuals;
  TQuad residualNorm = 0;
  const auto quad = QuadCellOf(cell);
  for (const TIVPoint& p : points) {
    residuals.push_back(QuadCurrent(quad, p.Voltage) - p.Current);
    residualNorm += residuals.back() * residuals.back();
  }
  std::map<TParameterId, double> cosines;
  for (const TParameterId id : free) {
    TParameterValues up = cell, down = cell;
    up[id] *= 1 + 1e-9;
    down[id] *= 1 - 1e-9;
    const auto quadUp = QuadCellOf(up), quadDown = QuadCellOf(down);
    TQuad dot = 0, columnNorm = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const TQuad column =
          QuadCurrent(quadUp, points[i].Voltage) - QuadCurrent(quadDown, points[i].Voltage);
      dot += residuals[i] * column;
      columnNorm += column * column;
    }
    cosines[id] = std::fabs(static_cast<double>(dot / sqrtq(residualNorm * columnNorm)));
  }
  return cosines;
}

// As for the one-diode fit (fit_test.cc): the largest cosine seen here is 1e-9.
constexpr double kOrthogonal = 1e-7;

void ExpectOptimum(const std::vector<TIVPoint>& points, const TFitResult& fit,
                   const std::vector<TParameterId>& free, const std::string& name) {
  EXPECT_TRUE(fit.Converged) << name << ": " << fit.Problem;
  for (const auto& [id, cosine] : ResidualCosines(points, fit.Values, free)) {
    EXPECT_LE(cosine, kOrthogonal) << name << ": the residuals lean on " << ParameterRow(id).Symbol;
  }
}

const std::vector<TParameterId> kSixFree = {TParameterId::Jo, TParameterId::Jph,
                                            TParameterId::Rs, TParameterId::Rsh,
                                            TParameterId::n,  TParameterId::J02};

// The reference optimum: one row per quantity, with its value and standard error.
class TRtcReference {
 public:
  TRtcReference() : Table_(KETRANO_TEST_DATA_DIR "/rtc_france_two_diode.csv") {
    for (const TReferenceRow& row : Table_.Rows()) Rows_.emplace(row.Text("quantity"), &row);
  }
  double Value(const std::string& quantity) const { return Rows_.at(quantity)->Number("value"); }
  double Error(const std::string& quantity) const {
    return Rows_.at(quantity)->Number("standard_error");
  }

 private:
  TReferenceTable Table_;
  std::map<std::string, const TReferenceRow*> Rows_;
};

// The reference's optimum has RMSE 7.32622e-4 A, below the one-diode fit's 7.73006e-4 A. The fit
// reaches its parameters to about 1e-9 (SciPy's own double-precision fits spread by up to 2e-6)
// and its standard errors to their three digits.
TEST(TwoDiodeFitRtcFrance, ReachesTheIndependentOptimum) {
  const TRtcReference reference;
  const TFitRequest request = RtcFrance();
  const TFitResult fit = FitCurve(request);
  EXPECT_LE(fit.Rmse, 7.3263e-4);
  EXPECT_GE(fit.Rmse, reference.Value("rmse") * (1 - 1e-9));
  EXPECT_TRUE(fit.Undetermined.empty());
  const struct {
    const char* Quantity;
    TFitParameter Parameter;
  } rows[] = {{"J01", TFitParameter::Jo}, {"J02", TFitParameter::J02}, {"Jph", TFitParameter::Jph},
              {"Rs", TFitParameter::Rs},  {"Rsh", TFitParameter::Rsh}, {"n1", TFitParameter::n}};
  for (const auto& row : rows) {
    const double value = fit.Values[ParameterOf(row.Parameter)];
    EXPECT_NEAR(value / reference.Value(row.Quantity), 1, 1e-7) << row.Quantity << " = " << value;
    const std::optional<double>& error = fit.StandardErrors[Index(row.Parameter)];
    ASSERT_TRUE(error.has_value()) << row.Quantity;
    EXPECT_NEAR(*error / reference.Error(row.Quantity), 1, 0.01) << row.Quantity << " ± " << *error;
  }
  // n2 is held at 2 unless freed, and the given rows are as given.
  EXPECT_EQ(fit.Values[TParameterId::n2], 2);
  EXPECT_FALSE(fit.StandardErrors[Index(TFitParameter::n2)].has_value());
  EXPECT_EQ(fit.Values[TParameterId::Ns], 1);
  EXPECT_EQ(fit.Values[TParameterId::Np], 1);
  EXPECT_EQ(fit.Cell.Jo, fit.Values[TParameterId::Jo]);
  ExpectOptimum(request.Points, fit, kSixFree, "RTC France");
}

// Starts spread over decades of both saturation currents and the usual range of n, Rs and Rsh
// reach no lower RMSE than the fit's own starts; enough of them reach the same optimum for the
// set to say something (the others stop where a diode switches off).
TEST(TwoDiodeFitRtcFrance, NoOtherStartFindsALowerMinimum) {
  const TFitRequest request = RtcFrance();
  const TFitResult fit = FitCurve(request);
  int lower = 0, same = 0, starts = 0;
  for (const double j01 : {1e-10, 1e-8, 1e-6}) {
    for (const double j02 : {1e-8, 1e-6, 1e-4}) {
      for (const double n1 : {1.0, 1.3, 1.6, 2.0}) {
        for (const double rs : {0.01, 0.04}) {
          for (const double rsh : {20.0, 200.0}) {
            TFitRequest other = request;
            TParameterValues start(TCellParameters{1, j01, 0.76, rs, rsh, n1, 306.15});
            start[TParameterId::J02] = j02;
            other.Start = start;
            const TFitResult result = FitCurve(other);
            ++starts;
            if (result.Rmse < fit.Rmse * (1 - 1e-9)) {
              ++lower;
              ADD_FAILURE() << "a start at J01=" << j01 << " J02=" << j02 << " n1=" << n1
                            << " Rs=" << rs << " Rsh=" << rsh << " reaches RMSE " << result.Rmse
                            << " below " << fit.Rmse;
            }
            if (result.Rmse <= fit.Rmse * (1 + 1e-9)) ++same;
          }
        }
      }
    }
  }
  EXPECT_EQ(lower, 0);
  EXPECT_GE(same, starts / 5) << "too few starts reach the optimum to say anything";
}

// Freed, n2 leaves 2 for the optimum the reference's side check found with SciPy: RMSE
// 6.91540e-4 A at n2 = 7.1696, a second diode that bends the curve like a shunt that is not
// linear. The data hardly determine it, and the fit says so.
TEST(TwoDiodeFitRtcFrance, FreedN2ReachesItsOwnOptimum) {
  TFitRequest request = RtcFrance();
  request.Freed[Index(TFitParameter::n2)] = true;
  const TFitResult fit = FitCurve(request);
  EXPECT_NEAR(fit.Rmse / 6.91540e-4, 1, 1e-5);
  EXPECT_NEAR(fit.Values[TParameterId::n2], 7.1696, 1e-4);
  EXPECT_TRUE(fit.StandardErrors[Index(TFitParameter::n2)].has_value());
  EXPECT_TRUE(IsUndetermined(fit, TFitParameter::n2));
  std::vector<TParameterId> free = kSixFree;
  free.push_back(TParameterId::n2);
  ExpectOptimum(request.Points, fit, free, "RTC France, n2 freed");
}

// One row of two_diode_cells.csv: a synthetic curve and the parameters it was made with.
struct TCurveCase {
  std::string File;
  TParameterValues Truth;
  bool Determined;  // whether the data determine J02
};

void PrintTo(const TCurveCase& c, std::ostream* out) { *out << c.File; }

std::vector<TCurveCase> CurveCases() {
  const TReferenceTable table(KETRANO_TEST_DATA_DIR "/two_diode_cells.csv");
  std::vector<TCurveCase> cases;
  for (const TReferenceRow& row : table.Rows()) {
    TCurveCase c{row.Text("file"), {}, row.Text("J02_determined") == "yes"};
    for (const TParameter& p : kParameters) {
      if (p.FitRole == TFitRole::Condition) continue;  // the file's curves are at 1000 W/m^2
      c.Truth[p.Id] = row.Number(std::string(p.Symbol));
    }
    cases.push_back(c);
  }
  return cases;
}

// The fit of a curve with the truth's S, T, Ns and Np given, n2 held at its value, and Jph at 0
// for a curve in the dark.
TFitRequest CurveRequest(const TCurveCase& c) {
  TFitRequest request;
  request.Points = ReadCurve(c.File);
  request.S = c.Truth[TParameterId::S];
  request.T = c.Truth[TParameterId::T];
  request.Ns = c.Truth[TParameterId::Ns];
  request.Np = c.Truth[TParameterId::Np];
  request.Model = TDiodeModel::TwoDiode;
  request.Fixed[Index(TFitParameter::n2)] = c.Truth[TParameterId::n2];
  if (c.Truth[TParameterId::Jph] == 0) request.Fixed[Index(TFitParameter::Jph)] = 0.0;
  return request;
}

class TwoDiodeFitCurves : public testing::TestWithParam<TCurveCase> {};

// Noise-free curves where each diode carries at least 10 % of the current somewhere give back
// every parameter: 1e-4 relative is the aim, the fit reaches about 1e-12, and 1e-7 leaves room
// for other machines' exp and log. Where the second diode never matters and the points carry
// noise, the fit names J02 as undetermined, and only it.
TEST_P(TwoDiodeFitCurves, GiveBackTheirParametersOrNameJ02) {
  const TCurveCase& c = GetParam();
  const TFitRequest request = CurveRequest(c);
  ASSERT_GE(request.Points.size(), 30u);
  const TFitResult fit = FitCurve(request);
  EXPECT_TRUE(fit.Converged) << fit.Problem;
  if (!c.Determined) {
    EXPECT_EQ(fit.Undetermined, std::vector<TFitParameter>{TFitParameter::J02});
    return;
  }
  EXPECT_TRUE(fit.Undetermined.empty());
  for (const TParameterId id : kSixFree) {
    const double truth = c.Truth[id];
    if (truth == 0) {
      EXPECT_EQ(fit.Values[id], 0) << ParameterRow(id).Symbol;
    } else {
      EXPECT_NEAR(fit.Values[id] / truth, 1, 1e-7)
          << ParameterRow(id).Symbol << " = " << fit.Values[id];
    }
  }
  for (const TParameterId id :
       {TParameterId::S, TParameterId::T, TParameterId::Ns, TParameterId::Np, TParameterId::n2}) {
    EXPECT_EQ(fit.Values[id], c.Truth[id]) << ParameterRow(id).Symbol;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, TwoDiodeFitCurves, testing::ValuesIn(CurveCases()),
                         [](const auto& info) {
                           std::string name = info.param.File;
                           return name.substr(0, name.find('.'));
                         });

// Held at their true values, the fixed parameters come back exactly and the others as in the
// free fit, whichever of the two saturation currents is held.
TEST(TwoDiodeFitFixed, HeldAtTheTruthTheOthersComeBack) {
  const TCurveCase cell = CurveCases().front();
  ASSERT_EQ(cell.File, "two_diode_cell.csv");
  const std::vector<std::vector<TFitParameter>> holds = {{TFitParameter::J02},
                                                         {TFitParameter::Jo},
                                                         {TFitParameter::Jo, TFitParameter::J02},
                                                         {TFitParameter::n, TFitParameter::Rs}};
  for (const std::vector<TFitParameter>& held : holds) {
    TFitRequest request = CurveRequest(cell);
    std::string name;
    for (const TFitParameter p : held) {
      request.Fixed[Index(p)] = cell.Truth[ParameterOf(p)];
      name += std::string(FitParameterRow(p).Symbol) + " ";
    }
    const TFitResult fit = FitCurve(request);
    EXPECT_TRUE(fit.Converged) << name << fit.Problem;
    for (const TParameterId id : kSixFree) {
      const bool fixed = request.Fixed[Index(*FitParameterOf(id))].has_value();
      if (fixed) {
        EXPECT_EQ(fit.Values[id], cell.Truth[id]) << name << "held: " << ParameterRow(id).Symbol;
      } else {
        EXPECT_NEAR(fit.Values[id] / cell.Truth[id], 1, 1e-7)
            << name << "held: " << ParameterRow(id).Symbol << " = " << fit.Values[id];
      }
    }
  }
}

struct TErrorCase {
  const char* Name;
  void (*Change)(TFitRequest&);
  const char* Message;
};

// The requests a model refuses, with their messages, in the order of FitCurve's checks.
TEST(TwoDiodeFitErrors, RefuseRequestsWithTheirMessage) {
  const TErrorCase cases[] = {
      {"J02_fixed_in_the_one_diode_model",
       [](TFitRequest& r) {
         r.Model = TDiodeModel::OneDiode;
         r.Fixed[Index(TFitParameter::J02)] = 1e-8;
       },
       "the one-diode model has no parameter J02 to fix"},
      {"n2_freed_in_the_one_diode_model",
       [](TFitRequest& r) {
         r.Model = TDiodeModel::OneDiode;
         r.Freed[Index(TFitParameter::n2)] = true;
       },
       "the one-diode model has no parameter n2 to free"},
      {"no_cells_in_series", [](TFitRequest& r) { r.Ns = 0; },
       "Ns must be positive and finite, not 0"},
      {"infinite_strings", [](TFitRequest& r) { r.Np = HUGE_VAL; },
       "Np must be positive and finite, not inf"},
      {"n2_fixed_and_freed",
       [](TFitRequest& r) {
         r.Fixed[Index(TFitParameter::n2)] = 2;
         r.Freed[Index(TFitParameter::n2)] = true;
       },
       "n2 is both fixed and freed"},
      {"zero_J02", [](TFitRequest& r) { r.Fixed[Index(TFitParameter::J02)] = 0.0; },
       "the fixed J02 = 0 is outside the fit's range: J02 from 1e-300 to 1 A/cm^2"},
      {"tiny_n2", [](TFitRequest& r) { r.Fixed[Index(TFitParameter::n2)] = 0.001; },
       "the fixed n2 = 0.001 is outside the fit's range: n2 from 0.01 to 100"},
      {"too_few_points", [](TFitRequest& r) { r.Points.resize(5); },
       "5 points are too few for 6 free parameters"},
      {"too_few_points_n2_freed",
       [](TFitRequest& r) {
         r.Points.resize(6);
         r.Freed[Index(TFitParameter::n2)] = true;
       },
       "6 points are too few for 7 free parameters"},
  };
  for (const TErrorCase& c : cases) {
    TFitRequest request = RtcFrance();
    c.Change(request);
    try {
      FitCurve(request);
      ADD_FAILURE() << c.Name << ": no error";
    } catch (const EFitError& error) {
      EXPECT_EQ(std::string(error.what()), c.Message) << c.Name;
    }
  }
}

// The names the model option takes, each once.
TEST(DiodeModel, NamesFindTheirModels) {
  for (const TDiodeModelRow& row : kDiodeModels) {
    EXPECT_EQ(DiodeModelNamed(row.Name), row.Model) << row.Name;
  }
  EXPECT_EQ(DiodeModelNamed("two-diode"), TDiodeModel::TwoDiode);
  EXPECT_FALSE(DiodeModelNamed("Two-diode").has_value());
  EXPECT_FALSE(DiodeModelNamed("").has_value());
}

}  // namespace
}  // namespace ketrano
