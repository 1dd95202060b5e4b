#include "core/cell_curve.h"

#include <cmath>
#include <type_traits>

#include "core/fit_scale.h"
#include "core/junction_figures.h"

namespace ketrano {

namespace {

std::variant<TExactCurve, TTwoDiodeCurve> ModelOf(const TParameterValues& values) {
  if (values[TParameterId::J02] > 0) return TTwoDiodeCurve(ScaledValues(values));
  return TExactCurve(CircuitOf(values));
}

// Written as what must hold, so that a NaN breaks every rule.
bool Keeps(TExactRule rule, double x) {
  switch (rule) {
    case TExactRule::PositiveFinite:
      return x > 0 && std::isfinite(x);
    case TExactRule::Finite:
      return std::isfinite(x);
    case TExactRule::Positive:
      return x > 0;
    case TExactRule::NonNegativeFinite:
      return x >= 0 && std::isfinite(x);
  }
  return false;
}

}  // namespace

std::optional<TExactRule> ExactRuleOf(TParameterId id, TExactUse use, bool secondDiode) {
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
    case S:
    case Jo:
    case n:
    case T:
    case Ns:
    case Np:
      break;
  }
  return TExactRule::PositiveFinite;
}

std::optional<TParameterId> BrokenExactRule(const TParameterValues& values, TExactUse use) {
  const bool secondDiode = values[TParameterId::J02] > 0;
  for (const TParameter& row : kParameters) {
    const std::optional<TExactRule> rule = ExactRuleOf(row.Id, use, secondDiode);
    if (rule && !Keeps(*rule, values[row.Id])) return row.Id;
  }
  return std::nullopt;
}

TCellCurve::TCellCurve(const TParameterValues& values) : Model_(ModelOf(values)) {}

double TCellCurve::Current(double voltage) const {
  return std::visit([voltage](const auto& model) { return model.Current(voltage); }, Model_);
}

std::optional<TExactFigures> ExactFigures(const TParameterValues& values,
                                          double incidentPowerDensity) {
  if (BrokenExactRule(values, TExactUse::Figures)) return std::nullopt;
  using enum TParameterId;
  // S Ns Np: for a single cell S itself, exactly, as ExactFigures of its seven takes it.
  const double area = values[S] * values[Ns] * values[Np];
  return std::visit(
      [&](const auto& model) {
        if constexpr (std::is_same_v<std::decay_t<decltype(model)>, TExactCurve>) {
          return JunctionFigures(model, incidentPowerDensity * area);
        } else {
          return ExactFiguresOf(model, incidentPowerDensity * area);
        }
      },
      TCellCurve(values).Model());
}

}  // namespace ketrano
