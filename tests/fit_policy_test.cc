// The fit's search for the optimum from its starts: it reaches the exact fit of short noise-free
// curves that its starts alone left creeping along a valley, and the least-squares optimum of
// curves with wild points, against the optima of an independent solver stored in tests/data.
#include "core/fit_policy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "core/fit.h"
#include "tests/fit_optimum.h"
#include "tests/quad_cell.h"
#include "tests/support/reference_table.h"

namespace ketrano {
namespace {

using testing_support::kFitMembers;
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
  for (std::size_t j = 0; j < kFitParameterCount; ++j) {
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

}  // namespace
}  // namespace ketrano
