// The fit's change of variables as the parameter table's scales define it.
#include "core/fit_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/exact_curve.h"

namespace ketrano {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct TScaleCase {
  const char* Name;
  TParameterId Id;
  double Value;     // in the row's unit
  double Area;      // cm^2
  double Variable;  // expected, worked by hand
};

// Every fitted row on a 4 cm^2 cell; Jo's variable is ln(1e-12 * 4).
const TScaleCase kScaleCases[] = {
    {"Jo_as_log_of_current", TParameterId::Jo, 1e-12, 4, -26.244726754808656},
    {"Jph_as_current", TParameterId::Jph, 0.035, 4, 0.14},
    {"Rs_as_itself", TParameterId::Rs, 0.5, 4, 0.5},
    {"Rsh_as_conductance", TParameterId::Rsh, 5000, 4, 2e-4},
    {"Rsh_infinite_as_no_conductance", TParameterId::Rsh, kInf, 4, 0},
    {"n_as_itself", TParameterId::n, 1.3, 4, 1.3},
    {"S_not_fitted", TParameterId::S, 4, 4, 4},
    {"T_not_fitted", TParameterId::T, 298, 4, 298},
};

class FitScale : public testing::TestWithParam<TScaleCase> {};

TEST_P(FitScale, MapsAValueToItsVariableAndBack) {
  const TScaleCase& c = GetParam();
  const TFitScale scale = ParameterRow(c.Id).FitScale;
  const double variable = ToFitScale(scale, c.Value, c.Area);
  EXPECT_NEAR(variable, c.Variable, 1e-15 * std::fabs(c.Variable));
  const double back = FromFitScale(scale, variable, c.Area);
  if (std::isinf(c.Value)) {
    EXPECT_EQ(back, c.Value);
  } else {
    // exp carries the rounding of ln(value * S), |ln| ulps of it: 26 for Jo.
    EXPECT_NEAR(back, c.Value, 1e-14 * c.Value);
  }
}

// The linearised error against the central difference of the value by its variable, in
// magnitude (a conductance falls as its resistance rises).
TEST_P(FitScale, ValueErrorIsTheSlopeOfTheChangeOfVariables) {
  const TScaleCase& c = GetParam();
  if (std::isinf(c.Value)) return;  // no slope at a conductance of 0: the next test
  const TFitScale scale = ParameterRow(c.Id).FitScale;
  const double variable = ToFitScale(scale, c.Value, c.Area);
  const double h = 1e-6 * std::fabs(variable);
  const double slope = (FromFitScale(scale, variable + h, c.Area) -
                        FromFitScale(scale, variable - h, c.Area)) / (2 * h);
  const double variableError = 0.25;
  EXPECT_NEAR(ValueError(scale, variableError, variable, c.Value, c.Area),
              variableError * std::fabs(slope), 1e-8 * std::fabs(variableError * slope));
}

INSTANTIATE_TEST_SUITE_P(Rows, FitScale, testing::ValuesIn(kScaleCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(FitScale, AConductanceOfZeroLeavesTheShuntUndetermined) {
  EXPECT_EQ(ValueError(TFitScale::Reciprocal, 1e-6, 0, kInf, 1), kInf);
}

// A row's range maps to its variable's bounds, with the area of the current (S Np) where the
// variable is a current: worked by hand on a 4 cm^2 cell.
TEST(VariableBounds, AreTheRangeInTheFitsScale) {
  const struct {
    TParameterId Id;
    double Lower, Upper;
  } cases[] = {
      {TParameterId::Jo, std::log(1e-300) + std::log(4.0), std::log(4.0)},
      {TParameterId::Jph, 0, 4e4},
      {TParameterId::Rs, 0, 1e9},
      {TParameterId::Rsh, 0, 1e6},
      {TParameterId::n, 0.01, 100},
  };
  for (const auto& c : cases) {
    const TVariableBounds bounds = VariableBounds(ParameterRow(c.Id), 4);
    EXPECT_EQ(bounds.Lower, c.Lower) << ParameterRow(c.Id).Symbol;
    EXPECT_EQ(bounds.Upper, c.Upper) << ParameterRow(c.Id).Symbol;
    // Both ends of the range map onto the bounds, as a held value at an end would.
    const TFitRange& range = ParameterRow(c.Id).FitRange;
    const double low = ToFitScale(ParameterRow(c.Id).FitScale, range.Min, 4);
    const double high = ToFitScale(ParameterRow(c.Id).FitScale, range.Max, 4);
    EXPECT_EQ(std::min(low, high), bounds.Lower) << ParameterRow(c.Id).Symbol;
    EXPECT_EQ(std::max(low, high), bounds.Upper) << ParameterRow(c.Id).Symbol;
  }
}

// The exact curve's circuit of a cell, row by row from its scaled values; a cell whose values all
// differ, so that no row can stand in for another.
TEST(ScaledValues, MakeTheExactCurvesCircuit) {
  const TCellParameters cell = {4, 1e-12, 0.035, 0.5, 5000, 1.3, 298};
  const TCircuit circuit = CircuitOf(cell);
  EXPECT_NEAR(circuit.LogIo, std::log(4e-12), 1e-14);
  EXPECT_NEAR(circuit.Iph, 0.14, 1e-16);
  EXPECT_EQ(circuit.Rs, 0.5);
  EXPECT_NEAR(circuit.G, 2e-4, 1e-19);
  EXPECT_EQ(circuit.n, 1.3);
  EXPECT_EQ(circuit.T, 298);
  EXPECT_EQ(ScaledValues(TParameterValues(cell))[TParameterId::S], 4);
}

// A cell's seven scale as the same cell given by every row: the rows beyond them at their start
// values (no second diode, a single cell), whichever way the cell comes in.
TEST(ScaledValues, ACellsSevenScaleAsItsRows) {
  for (const TCellParameters& cell : {TCellParameters{4, 1e-12, 0.035, 0.5, 5000, 1.3, 298},
                                      TCellParameters{0.1, 1e-8, 0.015, 20, kInf, 1.9, 300}}) {
    const TScaledValues scaled = ScaledValues(cell);
    EXPECT_EQ(scaled, ScaledValues(TParameterValues(cell)));
    EXPECT_EQ(scaled[TParameterId::J02], -kInf);
    EXPECT_EQ(scaled[TParameterId::Ns], 1);
    EXPECT_EQ(scaled[TParameterId::Np], 1);
  }
}

// A module's currents are those of its Np strings in parallel: the densities scale with S Np,
// and neither the resistances nor Ns change.
TEST(ScaledValues, ModuleCurrentsAreThoseOfItsStrings) {
  TParameterValues module(TCellParameters{4, 1e-12, 0.035, 0.5, 5000, 1.3, 298});
  module[TParameterId::J02] = 1e-8;
  module[TParameterId::Ns] = 36;
  module[TParameterId::Np] = 3;
  const TScaledValues scaled = ScaledValues(module);
  EXPECT_EQ(CurrentArea(module), 12);
  EXPECT_NEAR(scaled[TParameterId::Jo], std::log(12e-12), 1e-14);
  EXPECT_NEAR(scaled[TParameterId::J02], std::log(12e-8), 1e-14);
  EXPECT_NEAR(scaled[TParameterId::Jph], 0.42, 1e-15);
  EXPECT_EQ(scaled[TParameterId::Rs], 0.5);
  EXPECT_EQ(scaled[TParameterId::Rsh], 1.0 / 5000);
  EXPECT_EQ(scaled[TParameterId::Ns], 36);
  EXPECT_EQ(scaled[TParameterId::Np], 3);
}

}  // namespace
}  // namespace ketrano
