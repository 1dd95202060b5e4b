#pragma once
// Whether a fit ended at an optimum of its objective, checked apart from the fit's arithmetic:
// the residuals and the columns of the free parameters in quad precision (quad_cell.h), from the
// objective's definition (core/fit_objective.h) written out again here.

#include <quadmath.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/exact_curve.h"
#include "core/fit.h"
#include "tests/quad_cell.h"

namespace ketrano::testing_support {

// The one-diode model's parameters, the first of the fit's (TFitParameter).
inline constexpr std::size_t kOneDiodeCount = TExactCurve::kVariables.size();
// Their members of a cell, by TFitParameter.
inline constexpr std::array<double TCellParameters::*, kOneDiodeCount> kFitMembers = {
    &TCellParameters::Jo, &TCellParameters::Jph, &TCellParameters::Rs, &TCellParameters::Rsh,
    &TCellParameters::n};

// An objective in quad precision: the residual of a model's current at a measured one, and the
// weight rho'(r^2) its robust loss gives it.
class TQuadObjective {
 public:
  TQuadObjective() = default;  // absolute residuals, no loss
  // `objective` as a result gives it (its loss's scale as used); the floor from the points.
  TQuadObjective(const TFitObjective& objective, const std::vector<TIVPoint>& points)
      : Objective_(objective), Scale_(objective.LossScale.value_or(0)) {
    TQuad largest = 0;
    for (const TIVPoint& p : points) largest = fmaxq(largest, fabsq(TQuad(p.Current)));
    Floor_ = TQuad(kCurrentFloorShare) * largest;
  }

  TQuad Residual(TQuad current, double measured) const {
    switch (Objective_.Residuals) {
      case TFitResiduals::Relative:
        return (current - measured) / fmaxq(fabsq(TQuad(measured)), Floor_);
      case TFitResiduals::Log:
        return asinhq(current / (2 * Floor_)) - asinhq(TQuad(measured) / (2 * Floor_));
      case TFitResiduals::Absolute:
        break;
    }
    return current - measured;
  }

  TQuad Weight(TQuad residual) const {
    const TQuad size = fabsq(residual);
    switch (Objective_.Loss) {
      case TFitLoss::Huber:
        return size <= Scale_ ? TQuad(1) : Scale_ / size;
      case TFitLoss::Cauchy:
        return 1 / (1 + (size / Scale_) * (size / Scale_));
      case TFitLoss::None:
        break;
    }
    return 1;
  }

 private:
  TFitObjective Objective_;
  TQuad Scale_ = 0;
  TQuad Floor_ = 0;
};

// For each free parameter p: cos of the angle between the residual vector r_i of the objective
// and the column dr_i/dp, in the loss's weights w_i (sum w r dr / sqrt(sum w r^2 sum w dr^2)),
// in quad precision (central differences with a relative step of 1e-9). Zero at an
// unconstrained optimum. A parameter at its bound (0, or an infinite Rsh: no shunt conductance)
// gets instead the sign check of a constrained one: the cost must not fall as it leaves the
// bound (value 0 when it does not, 1 when it does).
inline std::array<double, kOneDiodeCount> ResidualCosines(
    const std::vector<TIVPoint>& points, const TCellParameters& cell,
    const std::array<bool, kOneDiodeCount>& free, const TQuadObjective& objective = {}) {
  std::array<double, kOneDiodeCount> cosines{};
  std::vector<TQuad> residuals, weights;
  TQuad residualNorm = 0;
  for (const TIVPoint& p : points) {
    residuals.push_back(objective.Residual(QuadCurrent(cell, p.Voltage), p.Current));
    weights.push_back(objective.Weight(residuals.back()));
    residualNorm += weights.back() * residuals.back() * residuals.back();
  }
  for (std::size_t j = 0; j < kOneDiodeCount; ++j) {
    if (!free[j]) continue;
    const double value = cell.*kFitMembers[j];
    TCellParameters up = cell, down = cell;
    const bool atBound = value == 0 || std::isinf(value);
    const double h = 1e-9;
    if (!atBound) {
      up.*kFitMembers[j] = value * (1 + h);
      down.*kFitMembers[j] = value * (1 - h);
    } else if (value == 0) {
      up.*kFitMembers[j] = h;
    } else {
      up.*kFitMembers[j] = 1e12;  // ohm: a shunt conductance of 1e-12 S
    }
    TQuad dot = 0, columnNorm = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const TIVPoint& p = points[i];
      const TQuad column = objective.Residual(QuadCurrent(up, p.Voltage), p.Current) -
                           objective.Residual(QuadCurrent(down, p.Voltage), p.Current);
      dot += weights[i] * residuals[i] * column;
      columnNorm += weights[i] * column * column;
    }
    cosines[j] = atBound ? (dot < 0 ? 1.0 : 0.0)
                         : std::fabs(static_cast<double>(dot / sqrtq(residualNorm * columnNorm)));
  }
  return cosines;
}

}  // namespace ketrano::testing_support
