#pragma once
// The fit's parameters (TFitParameter, core/fit.h) as rows of the parameter table: they are its
// fitted rows, in table order, so that the fit's names, units and ranges come from the table.

#include <cstddef>
#include <optional>

#include "core/fit.h"
#include "core/parameter_table.h"

namespace ketrano {

static_assert(
    [] {
      if (kFittedParameters.size() != kFitParameterCount) return false;
      for (std::size_t j = 0; j < kFitParameterCount; ++j) {
        if (ParameterRow(kFittedParameters[j]).Symbol != kFitParameterNames[j]) return false;
      }
      return true;
    }(),
    "TFitParameter follows the parameter table's fitted rows");

constexpr const TParameter& FitParameterRow(TFitParameter parameter) {
  return ParameterRow(kFittedParameters[static_cast<std::size_t>(parameter)]);
}

// The fit's parameter of a row; none for a row the fit does not find (a given one).
constexpr std::optional<TFitParameter> FitParameterOf(TParameterId id) {
  for (std::size_t j = 0; j < kFittedParameters.size(); ++j) {
    if (kFittedParameters[j] == id) return static_cast<TFitParameter>(j);
  }
  return std::nullopt;
}

}  // namespace ketrano
