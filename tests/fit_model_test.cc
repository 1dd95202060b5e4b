// The fit's machinery against a second model: a straight line I = G V - Iph, the shunt and the
// photocurrent alone, whose variables come in the opposite order to the table's. The fit must
// move exactly the model's variables, each in its row's scale and bound, and report them in the
// rows' units, whatever their order.
#include "core/fit_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace ketrano {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

class TShuntLine {
 public:
  static constexpr std::array<TParameterId, 2> kVariables = {TParameterId::Rsh,
                                                             TParameterId::Jph};

  explicit TShuntLine(const TScaledValues& cell)
      : G_(cell[TParameterId::Rsh]), Iph_(cell[TParameterId::Jph]) {}

  double Current(double voltage) const { return G_ * voltage - Iph_; }
  TCurrentAndConductance CurrentAndConductance(double voltage) const {
    return {Current(voltage), G_};
  }
  TModelSlopes<2> Slopes(double voltage) const { return {Current(voltage), G_, {voltage, -1}}; }
  double OpenCircuitResidual(double voltage) const { return Current(voltage); }
  std::optional<TBracket> OpenCircuitBracket() const { return TBracket{0, 2 * Iph_ / G_}; }

 private:
  double G_;    // S
  double Iph_;  // A
};

class TShuntLineFit final : public TFitModelOf<TShuntLine> {
 public:
  // One start, far from every curve below.
  std::vector<TScaledValues> Starts(const std::vector<TIVPoint>&, const TScaledValues& held,
                                    const TParameterMask& free) const override {
    TScaledValues start = held;
    if (free[TParameterId::Rsh]) start[TParameterId::Rsh] = 0.1;
    if (free[TParameterId::Jph]) start[TParameterId::Jph] = 1;
    return {start};
  }
};

constexpr double kArea = 2;  // cm^2

// I = G V - Jph S at 21 voltages from -0.2 V to 0.6 V.
std::vector<TIVPoint> Line(double g, double jph) {
  std::vector<TIVPoint> points;
  for (int i = 0; i <= 20; ++i) {
    const double v = -0.2 + 0.04 * i;
    points.push_back({v, g * v - jph * kArea});
  }
  return points;
}

TFitRequest Request(std::vector<TIVPoint> points) {
  TFitRequest request;
  request.Points = std::move(points);
  request.S = kArea;
  request.T = 300;
  return request;
}

std::optional<double> Error(const TFitResult& fit, TParameterId id) {
  return fit.StandardErrors[static_cast<std::size_t>(*FitParameterOf(id))];
}

TEST(FitModel, FitsTheModelsVariablesInTheirRowsUnits) {
  const TFitResult fit = FitModel(Request(Line(0.002, 0.015)), TShuntLineFit());
  ASSERT_TRUE(fit.Converged) << fit.Problem;
  EXPECT_NEAR(fit.Cell.Rsh, 500, 1e-9);      // ohm, from G = 0.002 S
  EXPECT_NEAR(fit.Cell.Jph, 0.015, 1e-14);   // A/cm^2, from Iph = 0.03 A on 2 cm^2
  EXPECT_EQ(fit.Cell.S, kArea);
  EXPECT_EQ(fit.Cell.T, 300);
  EXPECT_LT(fit.Rmse, 1e-15);
  // The rows the model does not take are neither fitted nor given an error.
  EXPECT_EQ(fit.Cell.Jo, StartValue(TParameterId::Jo));
  EXPECT_EQ(fit.Cell.Rs, StartValue(TParameterId::Rs));
  EXPECT_EQ(fit.Cell.n, StartValue(TParameterId::n));
  for (const TParameterId id : {TParameterId::Jo, TParameterId::Rs, TParameterId::n}) {
    EXPECT_FALSE(Error(fit, id).has_value()) << ParameterRow(id).Symbol;
  }
  EXPECT_TRUE(Error(fit, TParameterId::Rsh).has_value());
  EXPECT_TRUE(Error(fit, TParameterId::Jph).has_value());
}

// A held variable keeps the value it is given, and only the other one moves.
TEST(FitModel, HoldsAFixedVariable) {
  TFitRequest request = Request(Line(0.002, 0.015));
  request.Fixed[static_cast<std::size_t>(TFitParameter::Jph)] = 0.015;
  const TFitResult fit = FitModel(request, TShuntLineFit());
  ASSERT_TRUE(fit.Converged) << fit.Problem;
  EXPECT_EQ(fit.Cell.Jph, 0.015);
  EXPECT_FALSE(Error(fit, TParameterId::Jph).has_value());
  EXPECT_NEAR(fit.Cell.Rsh, 500, 1e-9);
}

// A line falling with V would need G < 0: the conductance ends on its row's bound 0, no shunt,
// and the photocurrent is then the mean of -I = 0.03 A + 0.001 S * V over the points, whose
// mean voltage is 0.2 V (to Ceres' tolerances).
TEST(FitModel, HoldsAVariableOnItsRowsBound) {
  const TFitResult fit = FitModel(Request(Line(-0.001, 0.015)), TShuntLineFit());
  ASSERT_TRUE(fit.Converged) << fit.Problem;
  EXPECT_EQ(fit.Cell.Rsh, kInf);
  EXPECT_NEAR(fit.Cell.Jph * kArea, 0.03 + 0.001 * 0.2, 1e-12);
}

// The checks of the model's variables, with the messages of their rows.
TEST(FitModel, RefusesAFixedValueOutsideItsRowsRange) {
  TFitRequest request = Request(Line(0.002, 0.015));
  request.Fixed[static_cast<std::size_t>(TFitParameter::Rsh)] = -5;
  try {
    FitModel(request, TShuntLineFit());
    FAIL() << "no error";
  } catch (const EFitError& e) {
    EXPECT_STREQ(e.what(), "the fixed Rsh = -5 is outside the fit's range: Rsh from 1e-6 to infinity ohm");
  }
  request = Request({{0, -0.03}});
  try {
    FitModel(request, TShuntLineFit());
    FAIL() << "no error";
  } catch (const EFitError& e) {
    EXPECT_STREQ(e.what(), "1 points are too few for 2 free parameters");
  }
}

}  // namespace
}  // namespace ketrano
