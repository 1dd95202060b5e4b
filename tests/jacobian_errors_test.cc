// Standard errors from a Jacobian (core/jacobian_errors.h): the straight line's closed forms,
// whatever the columns' units, and the columns the data do not determine.
#include "core/jacobian_errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace ketrano {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// The straight line y = a + b x through n points: with s^2 = SSE / (n - 2) and
// Sxx = sum (x - mean)^2, se(b) = s / sqrt(Sxx) and se(a) = s sqrt(1/n + mean^2 / Sxx). The
// columns are scaled by `units` (the same line in other units of a and b), which scales each
// error by the inverse.
TEST(JacobianStandardErrors, StraightLineClosedForms) {
  const std::vector<double> xs = {0.5, 1.25, 2, 3.5, 4, 6.75, 7};
  const long double sse = 0.0123L;
  const double n = static_cast<double>(xs.size());
  double mean = 0;
  for (double x : xs) mean += x / n;
  double sxx = 0;
  for (double x : xs) sxx += (x - mean) * (x - mean);
  const double s = std::sqrt(static_cast<double>(sse) / (n - 2));
  for (const double units : {1.0, 1e-9, 3e7}) {
    TJacobianColumns jacobian(2);
    for (const double x : xs) {
      jacobian[0].push_back(units);
      jacobian[1].push_back(units * x);
    }
    const std::vector<double> errors =
        JacobianStandardErrors(jacobian, sse, static_cast<long>(xs.size()) - 2);
    ASSERT_EQ(errors.size(), 2u);
    const double a = s * std::sqrt(1 / n + mean * mean / sxx) / units;
    const double b = s / std::sqrt(sxx) / units;
    EXPECT_NEAR(errors[0], a, 1e-13 * a) << units;
    EXPECT_NEAR(errors[1], b, 1e-13 * b) << units;
  }
}

// A zero column and two proportional ones are undetermined (+inf); the other columns keep
// finite errors. Without degrees of freedom a determined column's error is 0, and a Jacobian
// that is not finite determines nothing.
TEST(JacobianStandardErrors, UndeterminedColumns) {
  const struct {
    const char* Name;
    TJacobianColumns Columns;
    long DegreesOfFreedom;
    std::vector<bool> Finite;
  } cases[] = {
      {"zero_column", {{1, 1, 1, 1}, {0, 0, 0, 0}, {1, 2, 4, 8}}, 1, {true, false, true}},
      {"proportional_columns", {{1, 2, 3, 4}, {1, 1, 1, 1}, {-3, -6, -9, -12}}, 1,
       {false, true, false}},
      {"proportional_in_other_units", {{1e-12, 2e-12, 3e-12, 5e-12}, {1e9, 2e9, 3e9, 5e9},
                                       {1, 0, 1, 0}}, 1, {false, false, true}},
      {"not_finite", {{1, kInf, 3, 4}, {1, 1, 1, 1}}, 2, {false, false}},
  };
  for (const auto& c : cases) {
    const std::vector<double> errors = JacobianStandardErrors(c.Columns, 0.5L, c.DegreesOfFreedom);
    ASSERT_EQ(errors.size(), c.Columns.size()) << c.Name;
    for (std::size_t j = 0; j < errors.size(); ++j) {
      EXPECT_EQ(std::isfinite(errors[j]), c.Finite[j]) << c.Name << " column " << j;
      if (c.Finite[j]) {
        EXPECT_GT(errors[j], 0) << c.Name << " column " << j;
      }
    }
  }
  EXPECT_EQ(JacobianStandardErrors({{1, 3}, {2, 5}}, 0.5L, 0), (std::vector<double>{0, 0}));
}

}  // namespace
}  // namespace ketrano
