#pragma once
// A cell's figures of merit from its exact continuous curve (exact_curve.h), each to near double
// precision, where the sweep's 0.01 V grid and 0.01 A current limit leave some of them empty.
// For any exact model (exact_model.h):
//  - Voc: the zero crossing of I(V). At I = 0 the series resistance carries no current, so Voc
//    is the zero of the model's open-circuit residual, in the bracket the model gives;
//  - Isc: |I(0)|;
//  - the maximum power point over the generating quadrant (0 <= V <= Voc): the root of
//    d(V I)/dV = I + V dI/dV, which rises through the quadrant because I(V) is convex
//    (dI/dV = g / (1 + Rs g) grows with the diodes' conductance g);
//    Vmp, Imp = |I(Vmp)| and Pmax = Vmp Imp;
//  - FF = Pmax / (Voc Isc) and eta = Pmax * 100 / P_in [%] for the incident power P_in, as the
//    window defines them: 0.1 W/cm^2 on the cell's area S unless told otherwise.
// The roots come from Boost.Math's TOMS 748 solver on brackets that are checked.

#include <array>
#include <optional>
#include <string_view>

#include "core/cell_model.h"
#include "core/exact_curve.h"
#include "core/exact_model.h"
#include "core/figure_table.h"
#include "core/physical_constants.h"
#include "core/two_diode_curve.h"

namespace ketrano {

struct TExactFigures {
  double Voc = 0;   // V
  double Isc = 0;   // A
  double Pmax = 0;  // W
  double FF = 0;    // [1]
  double Eta = 0;   // %
  double Vmp = 0;   // V
  double Imp = 0;   // A
};

// The values in the order of kExactFigures (figure_table.h).
inline std::array<double, kExactFigures.size()> ExactFigureValues(const TExactFigures& f) {
  return {f.Voc, f.Isc, f.Pmax, f.FF, f.Eta, f.Vmp, f.Imp};
}

// The figures of a cell that generates power under the incident power density [W/cm^2]: absent
// unless S, Jo, Jph, Rsh, n and T are positive and finite (Rsh may be infinite), Rs >= 0 is
// finite, and every figure comes out finite and positive.
std::optional<TExactFigures> ExactFigures(const TCellParameters& cell,
                                          double incidentPowerDensity = kStandardPowerDensity);

// The figures of a model under the incident power [W] that eta is referred to: absent when the
// model gives no bracket for Voc, a root is not bracketed, or a figure comes out not finite and
// positive. Instantiated in exact_figures.cc for every model.
template <CExactModel M>
std::optional<TExactFigures> ExactFiguresOf(const M& model, double incidentPower);
extern template std::optional<TExactFigures> ExactFiguresOf(const TExactCurve&, double);
extern template std::optional<TExactFigures> ExactFiguresOf(const TTwoDiodeCurve&, double);

}  // namespace ketrano
