/*
 * Converts cell parameters between their own units and the variables the fit moves, along with
 * their standard errors and bounds. The ScaledValues overloads take a whole cell forward through
 * ToFitScale; FromFitScale and ValueError lead back, and need the same current area as the forward
 * step.
 */
#include "core/fit_scale.h"

#include <cmath>

namespace ketrano {

double FromFitScale(TFitScale scale, double variable, double area) {
  switch (scale) {
    case TFitScale::LogOfCurrent:
      return std::exp(variable - std::log(area));
    case TFitScale::Current:
      return variable / area;
    case TFitScale::Reciprocal:
      return 1 / variable;
    case TFitScale::None:
    case TFitScale::Same:
      break;
  }
  return variable;
}

double ValueError(TFitScale scale, double variableError, double variable, double value,
                  double area) {
  switch (scale) {
    case TFitScale::LogOfCurrent:
      return value * variableError;  // d value / d ln(value S) = value
    case TFitScale::Current:
      return variableError / area;
    case TFitScale::Reciprocal:
      // The slope of 1/G has size 1/G^2: G = 0.01 with an error of 0.001 gives 0.001 / 0.0001 = 10
      // on a value of 100.
      return variable > 0 ? variableError / (variable * variable) : HUGE_VAL;
    case TFitScale::None:
    case TFitScale::Same:
      break;
  }
  return variableError;
}

TVariableBounds VariableBounds(const TParameter& row, double area) {
  const TFitRange& range = row.FitRange;
  // A reciprocal reverses order, so Max gives the lower bound: 10 to 1000 becomes 0.001 to 0.1.
  if (row.FitScale == TFitScale::Reciprocal) return {1 / range.Max, 1 / range.Min};
  return {ToFitScale(row.FitScale, range.Min, area), ToFitScale(row.FitScale, range.Max, area)};
}

double CurrentArea(const TParameterValues& values) {
  return CurrentArea(values[TParameterId::S], values[TParameterId::Np]);
}

// S and Np stay unscaled in a scaled cell, so their product needs no conversion.
double CurrentArea(const TScaledValues& cell) {
  return CurrentArea(cell[TParameterId::S], cell[TParameterId::Np]);
}

TScaledValues ScaledValues(const TCellParameters& cell) {
  TScaledValues scaled;
  for (const TParameter& row : kParameters) {
    const double value = row.Member != nullptr ? cell.*row.Member : StartValue(row.Id);
    scaled[row.Id] = ToFitScale(row.FitScale, value, cell.S);  // a single cell: Np = 1
  }
  return scaled;
}

TScaledValues ScaledValues(const TParameterValues& values) {
  TScaledValues scaled;
  const double area = CurrentArea(values);
  for (const TParameter& row : kParameters) {
    scaled[row.Id] = ToFitScale(row.FitScale, values[row.Id], area);
  }
  return scaled;
}

}  // namespace ketrano
