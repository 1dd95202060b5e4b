/*
 * Picks the one-diode or two-diode model once, when a curve is built, and sends later requests to
 * it through std::visit.
 */
#include "core/cell_curve.h"

#include <cmath>
#include <type_traits>

#include "core/fit_scale.h"
#include "core/junction_figures.h"

namespace ketrano {

namespace {

// A J02 that is zero, negative or NaN fails this comparison and takes the one-diode model;
// ExactFigures refuses the last two beforehand.
std::variant<TExactCurve, TTwoDiodeCurve> ModelOf(const TParameterValues& values) {
  if (values[TParameterId::J02] > 0) return TTwoDiodeCurve(ScaledValues(values));
  return TExactCurve(CircuitOf(values));
}

}  // namespace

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
  // Both branches pass total power in watts: 0.1 W/cm^2 on S = 2, Ns = 3, Np = 1 gives 0.1 * 6 =
  // 0.6 W.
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
