// The fit's search for the optimum from its starts: it reaches the exact fit of short noise-free
// curves that its starts alone left creeping along a valley, and the least-squares optimum of
// curves with wild points, against the optima of an independent solver stored in tests/data
// (wild_point_optima.csv says how they were found).
#include "core/fit_policy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/fit.h"
#include "formats/measured_curve.h"
#include "tests/fit_optimum.h"
#include "tests/quad_cell.h"
#include "tests/support/reference_table.h"

namespace ketrano {
namespace {

using testing_support::kFitMembers;
using testing_support::kOneDiodeCount;
using testing_support::TReferenceRow;
using testing_support::TReferenceTable;

struct TShortCurve {
  std::string Name;
  TCellParameters Cell;
  std::vector<double> Voltages;
};

void PrintTo(const TShortCurve& c, std::ostream* out) { *out << c.Name; }

std::vector<TShortCurve> ShortCurves() {
  const TReferenceTable table(KETRANO_TEST_DATA_DIR "/short_noise_free_cells.csv");
  std::vector<TShortCurve> curves;
  for (const TReferenceRow& row : table.Rows()) {
    TShortCurve c{row.Text("name"), {}, {}};
    for (const TParameter& p : kParameters) {
      if (p.Member != nullptr) c.Cell.*p.Member = row.Number(std::string(p.Symbol));
    }
    std::stringstream voltages(row.Text("voltages_V"));
    for (double v; voltages >> v;) c.Voltages.push_back(v);
    curves.push_back(c);
  }
  return curves;
}

class FitShortCurves : public testing::TestWithParam<TShortCurve> {};

// Five to sixteen noise-free points that determine the cell: the fit converges and gives back
// every parameter, to 1e-6 relative (the worst seen is 4e-9; the conditions of these curves'
// Jacobians reach 5e6).
TEST_P(FitShortCurves, ConvergeToTheirCell) {
  const TShortCurve& c = GetParam();
  ASSERT_GE(c.Voltages.size(), 5u);
  ASSERT_LE(c.Voltages.size(), 16u);
  TFitRequest request;
  request.S = c.Cell.S;
  request.T = c.Cell.T;
  for (const double v : c.Voltages) {
    request.Points.push_back({v, static_cast<double>(testing_support::QuadCurrent(c.Cell, v))});
  }
  const TFitResult fit = FitCurve(request);
  EXPECT_TRUE(fit.Converged) << fit.Problem;
  for (std::size_t j = 0; j < kOneDiodeCount; ++j) {
    EXPECT_NEAR(fit.Cell.*kFitMembers[j] / (c.Cell.*kFitMembers[j]), 1, 1e-6)
        << kFitParameterNames[j] << " = " << fit.Cell.*kFitMembers[j];
  }
}

INSTANTIATE_TEST_SUITE_P(Cells, FitShortCurves, testing::ValuesIn(ShortCurves()),
                         [](const auto& info) {
                           std::string name = info.param.Name;
                           for (char& ch : name) ch = ch == '-' ? '_' : ch;
                           return name;
                         });

std::vector<TIVPoint> ReadCurve(const std::string& name) {
  std::ifstream file(KETRANO_TEST_DATA_DIR "/" + name);
  std::stringstream text;
  text << file.rdbuf();
  return ReadMeasuredCurve(text.str(), name).Points;
}

// One row of wild_point_optima.csv: a curve of tests/data, the points made wild (by index in the
// file's order) and how, and the independent solver's optimum.
struct TWildCase {
  std::string Name, File;
  double S, T;
  // zero, flip, current_times_10, voltage_times_100 or _1000, or none for a file whose points
  // are wild
  std::string Change;
  std::vector<std::size_t> Wild;  // the points changed
  double ReferenceRmse;           // [A]
};

void PrintTo(const TWildCase& c, std::ostream* out) { *out << c.Name; }

std::vector<TWildCase> WildCases() {
  const TReferenceTable table(KETRANO_TEST_DATA_DIR "/wild_point_optima.csv");
  std::vector<TWildCase> cases;
  for (const TReferenceRow& row : table.Rows()) {
    TWildCase c{row.Text("name"), row.Text("file"), row.Number("S"), row.Number("T"),
                row.Text("change"), {}, row.Number("reference_rmse_A")};
    std::stringstream wild(row.Text("points"));
    for (std::size_t i; wild >> i;) c.Wild.push_back(i);
    cases.push_back(c);
  }
  return cases;
}

std::vector<TIVPoint> Changed(const TWildCase& c) {
  std::vector<TIVPoint> points = ReadCurve(c.File);
  for (const std::size_t i : c.Wild) {
    TIVPoint& p = points.at(i);
    if (c.Change == "zero") {
      p.Current = 0;
    } else if (c.Change == "flip") {
      p.Current = -p.Current;
    } else if (c.Change == "current_times_10") {
      p.Current *= 10;
    } else if (c.Change == "voltage_times_100") {
      p.Voltage *= 100;
    } else if (c.Change == "voltage_times_1000") {
      p.Voltage *= 1000;
    } else if (c.Change != "none") {
      ADD_FAILURE() << c.Name << ": no change " << c.Change;
    }
  }
  return points;
}

class FitWildPoints : public testing::TestWithParam<TWildCase> {};

// Curves with one to three wild points: the fit converges at the independent solver's optimum
// within the fit's range, to 1e-4 of its RMSE (the solver stops within about 1e-6 of it). A fit
// below the reference by more than that would mean the reference missed the optimum, and fails
// too.
TEST_P(FitWildPoints, ReachTheLeastSquaresOptimum) {
  const TWildCase& c = GetParam();
  TFitRequest request;
  request.Points = Changed(c);
  request.S = c.S;
  request.T = c.T;
  const TFitResult fit = FitCurve(request);
  EXPECT_TRUE(fit.Converged) << fit.Problem;
  EXPECT_LE(fit.Rmse, c.ReferenceRmse * (1 + 1e-4));
  EXPECT_GE(fit.Rmse, c.ReferenceRmse * (1 - 1e-6)) << "below the reference's optimum";
  for (const TParameterId id : TExactCurve::kVariables) {
    EXPECT_TRUE(InFitRange(ParameterRow(id), fit.Values[id])) << ParameterRow(id).Symbol;
  }
  // Every free parameter's standard error is a number (+inf where the data leave it open).
  for (std::size_t j = 0; j < kOneDiodeCount; ++j) {
    const std::optional<double>& error = fit.StandardErrors[j];
    ASSERT_TRUE(error.has_value()) << kFitParameterNames[j];
    EXPECT_GE(*error, 0) << kFitParameterNames[j];
  }
}

INSTANTIATE_TEST_SUITE_P(Curves, FitWildPoints, testing::ValuesIn(WildCases()),
                         [](const auto& info) { return info.param.Name; });

}  // namespace
}  // namespace ketrano
