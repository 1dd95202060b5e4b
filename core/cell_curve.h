#pragma once
// The exact road of a cell given by every row of the parameter table (TParameterValues): the
// one-diode curve (exact_curve.h) while J02 = 0, so that a cell's figures stay those of its
// seven parameters, and the two-diode curve (two_diode_curve.h) where J02 > 0; a module of Ns
// cells in series and Np strings in parallel either way. Its figures refer eta to the light on
// the module's cells: the incident power density times S Ns Np.

#include <cmath>
#include <optional>
#include <variant>

#include "core/exact_curve.h"
#include "core/exact_figures.h"
#include "core/parameter_table.h"
#include "core/physical_constants.h"
#include "core/two_diode_curve.h"

namespace ketrano {

// The rules a row's value must keep on the exact road.
enum class TExactRule {
  PositiveFinite,     // > 0 and finite
  Finite,             // any finite value
  Positive,           // > 0, +inf included (a shunt's resistance: no shunt)
  NonNegativeFinite,  // >= 0 and finite
  Count,              // a whole number of at least 1 (cells in series, strings in parallel)
};

// What a cell's values are taken for: its curve (the current at any voltage, which a dark cell,
// Jph = 0, has too) or its figures, which only a cell that generates has.
enum class TExactUse { Curve, Figures };

// The rule of a row for a use: S, Jo, n and T positive and finite; Jph finite, and positive for
// the figures; Rsh positive; Rs and J02 zero or positive and finite; n2 positive and finite where
// the cell has a second diode (J02 > 0), and free of any rule where it has none; Ns and Np whole
// numbers of at least 1; G positive and finite for the figures, free of any rule for the curve.
// Inline, as the next two: they run for every cell and point of a batch.
constexpr std::optional<TExactRule> ExactRuleOf(TParameterId id, TExactUse use,
                                                bool secondDiode) {
  using enum TParameterId;
  switch (id) {
    case Jph:
      return use == TExactUse::Figures ? TExactRule::PositiveFinite : TExactRule::Finite;
    case Rsh:
      return TExactRule::Positive;
    case Rs:
    case J02:
      return TExactRule::NonNegativeFinite;
    case n2:
      if (!secondDiode) return std::nullopt;
      return TExactRule::PositiveFinite;
    case Ns:
    case Np:
      return TExactRule::Count;
    case G:  // eta's denominator: the curve does not take it
      if (use == TExactUse::Curve) return std::nullopt;
      return TExactRule::PositiveFinite;
    case S:
    case Jo:
    case n:
    case T:
      break;
  }
  return TExactRule::PositiveFinite;
}

// Whether a value keeps a rule; each is written as what must hold, so that a NaN breaks every
// rule.
inline bool KeepsExactRule(TExactRule rule, double x) {
  switch (rule) {
    case TExactRule::PositiveFinite:
      return x > 0 && std::isfinite(x);
    case TExactRule::Finite:
      return std::isfinite(x);
    case TExactRule::Positive:
      return x > 0;
    case TExactRule::NonNegativeFinite:
      return x >= 0 && std::isfinite(x);
    case TExactRule::Count:
      return x >= 1 && std::isfinite(x) && std::floor(x) == x;
  }
  return false;
}

// The first row, in table order, whose value breaks its rule; none when all hold.
inline std::optional<TParameterId> BrokenExactRule(const TParameterValues& values,
                                                   TExactUse use) {
  const bool secondDiode = values[TParameterId::J02] > 0;
  for (const TParameter& row : kParameters) {
    const std::optional<TExactRule> rule = ExactRuleOf(row.Id, use, secondDiode);
    if (rule && !KeepsExactRule(*rule, values[row.Id])) return row.Id;
  }
  return std::nullopt;
}

class TCellCurve {
 public:
  // Meaningful for values that keep the curve's rules (BrokenExactRule).
  explicit TCellCurve(const TParameterValues& values);

  // I(V) [A] of the module.
  double Current(double voltage) const;
  bool HasSecondDiode() const { return std::holds_alternative<TTwoDiodeCurve>(Model_); }
  const std::variant<TExactCurve, TTwoDiodeCurve>& Model() const { return Model_; }

 private:
  std::variant<TExactCurve, TTwoDiodeCurve> Model_;
};

// The figures of a cell or module that generates power, under the incident power density
// [W/cm^2]: absent unless the values keep the figures' rules (BrokenExactRule) and every figure
// comes out finite and positive. For the rows of a cell (J02 = 0, Ns = Np = 1), the same
// doubles as ExactFigures of its seven.
std::optional<TExactFigures> ExactFigures(const TParameterValues& values,
                                          double incidentPowerDensity = kStandardPowerDensity);

}  // namespace ketrano
