/*
 * Looks up residual and loss kinds by name, and computes residuals with their slopes. The
 * constructor scans the points once for the largest current and the floor, which the later calls
 * only read.
 */
#include "core/fit_objective.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ketrano {

std::optional<TFitResiduals> FitResidualsNamed(std::string_view name) {
  for (const TFitResidualsRow& row : kFitResidualsRows) {
    // The match is exact and case-sensitive: "Log" finds nothing.
    if (row.Name == name) return row.Residuals;
  }
  return std::nullopt;
}

std::optional<TFitLoss> FitLossNamed(std::string_view name) {
  for (const TFitLossRow& row : kFitLossRows) {
    if (row.Name == name) return row.Loss;
  }
  return std::nullopt;
}

TResidualForm::TResidualForm(TFitResiduals residuals, std::span<const TIVPoint> points)
    : Residuals_(residuals), Largest_(0) {
  // A NaN current compares false and leaves the maximum as it was.
  for (const TIVPoint& p : points) Largest_ = std::max(Largest_, std::fabs(p.Current));
  // A curve of currents 0 only still gets a floor that divides.
  Floor_ = std::max(kCurrentFloorShare * Largest_, std::numeric_limits<double>::min());
}

TResidualForm::TResidual TResidualForm::Of(double current, double measured) const {
  switch (Residuals_) {
    case TFitResiduals::Relative: {
      // With a largest |I| of 2 A, a point measured at 0 A is divided by 2e-9 A.
      const double scale = std::max(std::fabs(measured), Floor_);
      return {(current - measured) / scale, 1 / scale};
    }
    case TFitResiduals::Log: {
      const double twice = 2 * Floor_;
      return {std::asinh(current / twice) - std::asinh(measured / twice),
              1 / std::hypot(current, twice)};  // d asinh(x / 2f) / dx = 1 / sqrt(x^2 + 4f^2)
    }
    case TFitResiduals::Absolute:
      break;
  }
  return {current - measured, 1};
}

double TResidualForm::DefaultLossScale() const {
  // For a largest |I| of 2 A: 0.02 A if absolute, else 0.01.
  return Residuals_ == TFitResiduals::Absolute ? kLossScaleShare * Largest_ : kLossScaleShare;
}

}  // namespace ketrano
