#pragma once
// The exact road alone, without the stepping sweep's run: a cell given by every row of the
// parameter table's exact road, its exact figures (kExactOnlyFigures) or why it has none, for
// ketrano-cli --batch --exact-only and Python's exact_figures, current and voltage.

#include <optional>
#include <string>
#include <string_view>

#include "core/cell_curve.h"
#include "core/exact_figures.h"
#include "core/parameter_table.h"

namespace ketrano {

// The rows a cell on the exact road is given by, in table order.
inline constexpr auto kExactParameters = ParametersOf<kExactRoad>();

// Why a cell that keeps the figures' rules has no figures all the same.
inline constexpr std::string_view kNoExactFiguresMessage =
    "no exact figures: the cell generates no power whose figures the double range holds";

// A cell's exact figures, or why it has none: the row that breaks its rule, or neither (the
// figures leave the double range).
struct TExactOutcome {
  std::optional<TExactFigures> Figures;
  std::optional<TParameterId> Broken;
};

// The exact figures of the values (ExactFigures), eta referred to their G.
TExactOutcome ExactOutcome(const TParameterValues& values);

// The message of a row that breaks its rule for a use: "Jph: must be positive and finite".
std::string ExactRuleMessage(TParameterId row, TExactUse use);
// The error text of an outcome: empty where it has figures.
std::string ExactOutcomeMessage(const TExactOutcome& outcome);

}  // namespace ketrano
