#pragma once
// The columns of a batch that carry its cells to other conditions: the translation's
// coefficients (alpha, alpha_percent, Eg, dEgdT, Gref) and targets (at_G, at_T), named as
// report/translation_report.h's tables name them. A header that names any of them makes every
// row the translated cell's (batch_translation_row.h).

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "report/translation_report.h"

namespace ketrano {

struct TConditionColumns {
  std::array<std::optional<std::size_t>, kCoefficients.size()> Coefficients;  // by TCoefficient
  std::array<std::optional<std::size_t>, kTargets.size()> Targets;            // by TTarget

  bool Any() const {
    for (const auto& field : Coefficients) {
      if (field) return true;
    }
    for (const auto& field : Targets) {
      if (field) return true;
    }
    return false;
  }
};

enum class TConditionColumn { NotOne, Taken, Twice };

// Whether the header's name `name` (field `c`) is a condition's column, and takes it.
inline TConditionColumn TakeConditionColumn(std::string_view name, std::size_t c,
                                            TConditionColumns& columns) {
  std::optional<std::size_t>* field = nullptr;
  for (const TCoefficientRow& row : kCoefficients) {
    if (row.Symbol == name) field = &columns.Coefficients[static_cast<std::size_t>(row.Id)];
  }
  for (const TTargetRow& row : kTargets) {
    if (row.Column == name) field = &columns.Targets[static_cast<std::size_t>(row.Id)];
  }
  if (field == nullptr) return TConditionColumn::NotOne;
  if (*field) return TConditionColumn::Twice;
  *field = c;
  return TConditionColumn::Taken;
}

}  // namespace ketrano
