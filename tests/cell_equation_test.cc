#include "core/cell_equation.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <optional>

#include "core/float_faults.h"
#include "tests/support/default_cell.h"

namespace ketrano {
namespace {

using testing_support::DefaultCell;

TCellParameters Cell(double T, double Jo, double Rsh = 50000) {
  TCellParameters p = DefaultCell();
  p.T = T;
  p.Jo = Jo;
  p.Rsh = Rsh;
  return p;
}

// With T = 10 K, x = V * q/(nkT) is about 1160 V^-1 times V: beyond exp's range at 1 V (the
// range error), below its underflow edge at -1 V.
struct TEvaluationCase {
  const char* Name;
  TCellParameters Cell;
  double Voltage;  // V
  double Current;  // A
  bool RangeError;
  std::optional<TFaultKind> Fault;
  double Residual;  // r when there is no fault: +-inf, or 0 for "finite"
};

class EvaluationRow : public testing::TestWithParam<TEvaluationCase> {};

TEST_P(EvaluationRow, MeetsTheRangeErrorAndFaultsInTheModelsOrder) {
  const TEvaluationCase& c = GetParam();
  const TEvaluation ev = TCellEquation(c.Cell).Evaluate(c.Voltage, c.Current);
  EXPECT_EQ(ev.RangeError, c.RangeError);
  EXPECT_EQ(ev.Faulted, c.Fault.has_value());
  if (c.Fault) {
    EXPECT_EQ(ev.Fault, *c.Fault);
    return;
  }
  if (c.Residual == 0) {
    EXPECT_TRUE(std::isfinite(ev.R)) << ev.R;
  } else {
    EXPECT_EQ(ev.R, c.Residual);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EvaluationRow,
    testing::Values(
        TEvaluationCase{"default_cell_near_its_solution", DefaultCell(), 0.5, -0.004, false,
                        std::nullopt, 0},
        // exp(x) is taken as +inf after the range error: the diode term dominates with its sign.
        TEvaluationCase{"range_error_positive_saturation", Cell(10, 1e-13), 1, 0, true,
                        std::nullopt, -HUGE_VAL},
        TEvaluationCase{"range_error_negative_saturation", Cell(10, -1e-13), 1, 0, true,
                        std::nullopt, HUGE_VAL},
        // 0 * inf: the range error is reported, then the invalid operation.
        TEvaluationCase{"range_error_zero_saturation", Cell(10, 0), 1, 0, true,
                        TFaultKind::InvalidOp, 0},
        // Below exp's underflow edge e is -1 exactly and no range error is met.
        TEvaluationCase{"below_underflow_edge", Cell(10, 1e-13), -1, 0, false, std::nullopt, 0},
        // The range error comes with x, before the shunt term's own overflow.
        TEvaluationCase{"range_error_then_shunt_overflow", Cell(10, 1e-13, 1e-320), 1, 0, true,
                        TFaultKind::Overflow, 0},
        TEvaluationCase{"shunt_overflow", Cell(300, 1e-13, 1e-320), 1, 0, false,
                        TFaultKind::Overflow, 0},
        // n*T*k is about 1.4e-343: zero as a double, not in extended precision, so x overflows
        // instead of dividing by zero.
        TEvaluationCase{"tiny_temperature", Cell(1e-320, 1e-13), 0.5, 0, false,
                        TFaultKind::Overflow, 0},
        // The residual itself leaves the double range: Jo*S*e is about -2e309.
        TEvaluationCase{"residual_overflow", Cell(300, -1e308), 0.1, 0, false,
                        TFaultKind::Overflow, 0}),
    [](const testing::TestParamInfo<TEvaluationCase>& info) { return info.param.Name; });

TEST(Evaluation, BelowTheUnderflowEdgeTheExponentialTermIsMinusOne) {
  const TEvaluation ev = TCellEquation(Cell(10, 1e-13)).Evaluate(-1, 0);
  EXPECT_LE(ev.X, kExpUnderflow);
  EXPECT_EQ(ev.E, -1.0);
}

// The stepping search's residual reports the range error before it raises the fault of the same
// evaluation.
TEST(Residual, ReportsTheRangeErrorBeforeRaisingTheFault) {
  int reports = 0;
  try {
    TCellEquation(Cell(10, 0)).Residual(1, 0, [&] { ++reports; });
    FAIL() << "no fault";
  } catch (const EMathError& error) {
    EXPECT_EQ(error.Kind(), TFaultKind::InvalidOp);
  }
  EXPECT_EQ(reports, 1);
}

// Both edges lie inside exp's true double range, so every x between them has a finite, non-zero
// exponential, and the range error is the evaluation's choice, not exp's overflow.
TEST(FloatingPointFacts, ExpIsFiniteAndNonZeroBetweenTheRangeEdges) {
  for (double x : {kExpOverflow, std::nextafter(kExpOverflow, 0.0)}) {
    EXPECT_TRUE(std::isfinite(std::exp(x))) << std::hexfloat << x;
    EXPECT_LT(std::exp(x), DBL_MAX) << std::hexfloat << x;
  }
  for (double x : {kExpUnderflow, std::nextafter(kExpUnderflow, 0.0)}) {
    EXPECT_GT(std::exp(x), 0.0) << std::hexfloat << x;
  }
}

struct TStartCase {
  const char* Name;
  double S;      // cm^2
  double Jph;    // A/cm^2
  double Start;  // A, -(Jph*S + 0.0001) worked out by hand
};

class FirstStartRow : public testing::TestWithParam<TStartCase> {};

TEST_P(FirstStartRow, IsMinusThePhotocurrentAndTheOffset) {
  const TStartCase& c = GetParam();
  TCellParameters p = DefaultCell();
  p.S = c.S;
  p.Jph = c.Jph;
  EXPECT_DOUBLE_EQ(FirstStartCurrent(p), c.Start);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FirstStartRow,
    testing::Values(TStartCase{"default_cell", 0.5, 0.01, -0.0051},
                    TStartCase{"dark_cell", 0.5, 0, -0.0001},
                    TStartCase{"negative_photocurrent", 2, -0.01, 0.0199},
                    TStartCase{"wafer", 243, 0.04, -9.7201}),
    [](const testing::TestParamInfo<TStartCase>& info) { return info.param.Name; });

TEST(FirstStart, AboveTheDoubleRangeIsAnOverflow) {
  TCellParameters p = DefaultCell();
  p.S = 10;
  p.Jph = 1e308;
  try {
    FirstStartCurrent(p);
    FAIL() << "no fault";
  } catch (const EMathError& error) {
    EXPECT_EQ(error.Kind(), TFaultKind::Overflow);
  }
}

}  // namespace
}  // namespace ketrano
