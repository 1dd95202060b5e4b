#pragma once
// The models a measured curve can be fitted with, once: the name a program's option takes
// ("--model two-diode"), a description, and the table rows each model takes. The rows are the
// exact models' own (kVariables), so that a fit asked of a model knows which parameters it may
// fix or free.

#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "core/exact_curve.h"
#include "core/parameter_table.h"
#include "core/two_diode_curve.h"

namespace ketrano {

enum class TDiodeModel { OneDiode, TwoDiode };

struct TDiodeModelRow {
  TDiodeModel Model;
  std::string_view Name;                    // as an option takes it: "two-diode"
  std::string_view Description;             // in words, lower case: "the two-diode model"
  std::span<const TParameterId> Variables;  // the fitted rows it takes, in its slopes' order
};

// The rows in TDiodeModel's order.
inline constexpr std::array<TDiodeModelRow, 2> kDiodeModels = {{
    {TDiodeModel::OneDiode, "one-diode", "the one-diode model", TExactCurve::kVariables},
    {TDiodeModel::TwoDiode, "two-diode", "the two-diode model", TTwoDiodeCurve::kVariables},
}};

static_assert(
    [] {
      for (std::size_t i = 0; i < kDiodeModels.size(); ++i) {
        if (kDiodeModels[i].Model != static_cast<TDiodeModel>(i)) return false;
      }
      return true;
    }(),
    "kDiodeModels is indexed by TDiodeModel");

constexpr const TDiodeModelRow& DiodeModelRow(TDiodeModel model) {
  return kDiodeModels[static_cast<std::size_t>(model)];
}

// The model of that name, if any.
constexpr std::optional<TDiodeModel> DiodeModelNamed(std::string_view name) {
  for (const TDiodeModelRow& row : kDiodeModels) {
    if (row.Name == name) return row.Model;
  }
  return std::nullopt;
}

// Whether the model takes the row.
constexpr bool TakesParameter(TDiodeModel model, TParameterId id) {
  for (const TParameterId variable : DiodeModelRow(model).Variables) {
    if (variable == id) return true;
  }
  return false;
}

}  // namespace ketrano
