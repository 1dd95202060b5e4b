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
      return variable > 0 ? variableError / (variable * variable) : HUGE_VAL;
    case TFitScale::None:
    case TFitScale::Same:
      break;
  }
  return variableError;
}

bool InFitRange(const TParameter& row, double value, double area) {
  const double bound = row.FitLowerBound.value_or(-HUGE_VAL);  // on the variable
  switch (row.FitScale) {
    case TFitScale::LogOfCurrent:
      return value > 0 && std::isfinite(value);
    case TFitScale::Current:
      return value >= bound / area && std::isfinite(value);
    case TFitScale::Same:
      return value >= bound && std::isfinite(value);
    case TFitScale::Reciprocal:
      return value > 0 && 1 / value >= bound;
    case TFitScale::None:
      break;
  }
  return false;
}

double CurrentArea(const TParameterValues& values) {
  return CurrentArea(values[TParameterId::S], values[TParameterId::Np]);
}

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
