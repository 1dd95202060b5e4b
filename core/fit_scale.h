#pragma once
// The fit's own variables, from the parameter table's fit scales (TFitScale): for the one-diode
// cell ln(Jo S Np), Jph S Np, Rs, G = 1/Rsh and n, the currents being those of the module's Np
// strings in parallel. The exact models (exact_model.h) are built from a cell in these scales, so
// that the fit moves the very quantities a model takes.

#include <array>
#include <cmath>
#include <cstddef>

#include "core/cell_model.h"
#include "core/parameter_table.h"

namespace ketrano {

// One T for every row of the parameter table, indexed by TParameterId.
template <class T>
class TPerParameter {
 public:
  T& operator[](TParameterId id) { return Values_[static_cast<std::size_t>(id)]; }
  const T& operator[](TParameterId id) const { return Values_[static_cast<std::size_t>(id)]; }
  bool operator==(const TPerParameter&) const = default;

 private:
  std::array<T, kParameterCount> Values_{};
};

// A cell as the exact models take it: every fitted row in its fit scale, every other row (S, T,
// Ns, Np) as it is. The row of Rsh holds the conductance G [S], the row of Jo ln(Io / 1 A).
using TScaledValues = TPerParameter<double>;
// Which rows the fit moves.
using TParameterMask = TPerParameter<bool>;

// The area [cm^2] whose current densities give the module's currents: S Np, the cells of one
// position in the strings. S for a single cell (Np = 1), exactly.
inline double CurrentArea(double area, double parallel) { return area * parallel; }
double CurrentArea(const TParameterValues& values);
double CurrentArea(const TScaledValues& cell);

// The variable of a value (in its row's unit) for a current area [cm^2] (CurrentArea); the value
// itself for TFitScale::None. Inline: every exact curve built from a cell takes its rows through
// it.
inline double ToFitScale(TFitScale scale, double value, double area) {
  switch (scale) {
    case TFitScale::LogOfCurrent:
      // ln(value) + ln(S) rather than ln(value * S), so that no product underflows.
      return std::log(value) + std::log(area);
    case TFitScale::Current:
      return value * area;
    case TFitScale::Reciprocal:
      return 1 / value;
    case TFitScale::None:
    case TFitScale::Same:
      break;
  }
  return value;
}
// The value of a variable.
double FromFitScale(TFitScale scale, double variable, double area);
// The standard error of a value from its variable's, by the linearisation of the change of
// variables at (variable, value); +inf where it has no slope (a conductance of 0).
double ValueError(TFitScale scale, double variableError, double variable, double value,
                  double area);
// The bounds of a fitted row's variable, its FitRange in the fit's scale for a current area
// [cm^2] (CurrentArea): ln Io from ln Min + ln area to ln Max + ln area, G from 1 / Max (0 for
// an infinite Max) to 1 / Min, and so on. A value in the range maps to a variable within them.
struct TVariableBounds {
  double Lower;
  double Upper;
};
TVariableBounds VariableBounds(const TParameter& row, double area);

// Every row of a cell in its scale.
TScaledValues ScaledValues(const TParameterValues& values);
// Those of the cell's seven members, the rows beyond them at their start values (a single cell
// without a second diode).
TScaledValues ScaledValues(const TCellParameters& cell);

}  // namespace ketrano
