#pragma once
// What the exact road asks of a model of a cell's current. The exact figures (exact_figures.h)
// and the fit (fit_model.h) are written against this interface; the one-diode cell (TExactCurve,
// exact_curve.h) is its first model. A model is a concrete object built once per set of
// parameters, from the cell in the fit's scales (fit_scale.h), so that the root finders and the
// fit call it directly at every point, never through a virtual call. Currents are negative while
// the cell generates.

#include <array>
#include <concepts>
#include <cstddef>
#include <optional>

#include "core/fit_scale.h"
#include "core/parameter_table.h"

namespace ketrano {

// A range of voltages [V], Low <= High.
struct TBracket {
  double Low = 0;
  double High = 0;
};

// The current and its slope by the voltage at one voltage.
struct TCurrentAndConductance {
  double Current = 0;      // I [A]
  double Conductance = 0;  // dI/dV [S]
};

// The current and its derivatives at one voltage, by V and by each of the model's variables.
template <std::size_t Count>
struct TModelSlopes {
  double Current = 0;  // I [A]
  double Voltage = 0;  // dI/dV [S]
  // dI/d(variable) for the rows of the model's kVariables, in their order, each by its fit scale
  // (dI/d ln Io [A], dI/dG [A/S], ...).
  std::array<double, Count> Variables{};
};

template <class M>
concept CExactModel = requires(const M& model, const TScaledValues& cell, double voltage) {
  // The table's fitted rows the model takes, in the order of its slopes.
  requires std::same_as<std::remove_cv_t<decltype(M::kVariables)>,
                        std::array<TParameterId, M::kVariables.size()>>;
  M(cell);
  // I(V) [A].
  { model.Current(voltage) } -> std::same_as<double>;
  { model.CurrentAndConductance(voltage) } -> std::same_as<TCurrentAndConductance>;
  { model.Slopes(voltage) } -> std::same_as<TModelSlopes<M::kVariables.size()>>;
  // The current at V with none flowing through the series resistance, whose zero is Voc [A]:
  // it rises with V.
  { model.OpenCircuitResidual(voltage) } -> std::same_as<double>;
  // Voltages from 0 V to above Voc that bracket the zero of OpenCircuitResidual; absent when the
  // model's parameters cannot generate power (a photocurrent that is not positive, say).
  { model.OpenCircuitBracket() } -> std::same_as<std::optional<TBracket>>;
};

}  // namespace ketrano
