#pragma once
// Fields every JSON output of ketrano-cli's other-conditions roads writes alike: a cell's seven,
// the translation's coefficients and a report's error.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "cli/json_number.h"
#include "core/cell_model.h"
#include "core/parameter_table.h"
#include "report/report_error.h"
#include "report/translation_report.h"

namespace ketrano {

// The seven by symbol, in the form's order; null for none.
inline nlohmann::ordered_json CellJson(const std::optional<TCellParameters>& cell) {
  if (!cell) return nullptr;
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (const TParameterId id : kFormParameters) {
    const TParameter& row = ParameterRow(id);
    out[std::string(row.Symbol)] = JsonNumber((*cell).*row.Member);
  }
  return out;
}

// The coefficients the translation took, by symbol: alpha [A/(cm^2 K)], Eg, dEgdT, Gref
// (alpha_percent, which only sets alpha, is not repeated); null for none.
inline nlohmann::ordered_json CoefficientsJson(const std::optional<TCoefficientValues>& values) {
  if (!values) return nullptr;
  const TDeSotoCoefficients& c = values->Coefficients;
  const double numbers[] = {c.Alpha, c.BandGap, c.BandGapSlope, c.ReferenceIrradiance};
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  std::size_t k = 0;
  for (const TCoefficientRow& row : kCoefficients) {
    if (row.Id == TCoefficient::AlphaPercent) continue;
    out[std::string(row.Symbol)] = JsonNumber(numbers[k++]);
  }
  return out;
}

// {"kind", "message"}, the message as ErrorLine writes it; null for none.
inline nlohmann::ordered_json ErrorJson(const std::optional<TReportError>& error) {
  if (!error) return nullptr;
  return {{"kind", ErrorKindName(error->Kind)}, {"message", ErrorLine(*error)}};
}

}  // namespace ketrano
