#pragma once
// The exact road of a cell given by every row of the parameter table (TParameterValues): the
// one-diode curve (exact_curve.h) while J02 = 0, so that a cell's figures stay those of its
// seven parameters, and the two-diode curve (two_diode_curve.h) where J02 > 0; a module of Ns
// cells in series and Np strings in parallel either way. Its figures refer eta to the light on
// the module's cells: the incident power density times S Ns Np.

#include <optional>
#include <variant>

#include "core/exact_curve.h"
#include "core/exact_figures.h"
#include "core/parameter_table.h"
#include "core/physical_constants.h"
#include "core/two_diode_curve.h"

namespace ketrano {

class TCellCurve {
 public:
  explicit TCellCurve(const TParameterValues& values);

  // I(V) [A] of the module.
  double Current(double voltage) const;
  bool HasSecondDiode() const { return std::holds_alternative<TTwoDiodeCurve>(Model_); }
  const std::variant<TExactCurve, TTwoDiodeCurve>& Model() const { return Model_; }

 private:
  std::variant<TExactCurve, TTwoDiodeCurve> Model_;
};

// The figures of a cell or module that generates power, under the incident power density
// [W/cm^2]: absent unless S, Jo, Jph, n, T, Ns and Np are positive and finite, Rsh > 0 (it may be
// infinite), Rs >= 0 and J02 >= 0 are finite, n2 is positive and finite where J02 > 0, and every
// figure comes out finite and positive. For the rows of a cell (J02 = 0, Ns = Np = 1), the same
// doubles as ExactFigures of its seven.
std::optional<TExactFigures> ExactFigures(const TParameterValues& values,
                                          double incidentPowerDensity = kStandardPowerDensity);

}  // namespace ketrano
