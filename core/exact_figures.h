#pragma once
// A cell's figures of merit from its exact continuous curve (exact_curve.h), each to near double
// precision, where the sweep's 0.01 V grid and 0.01 A current limit leave some of them empty:
//  - Voc: the zero crossing of I(V). At I = 0 the series resistance carries no current, so Voc
//    is the root of Io expm1(V/a) + G V - Iph, between 0 and a ln(1 + Iph/Io);
//  - Isc: |I(0)|;
//  - the maximum power point over the generating quadrant (0 <= V <= Voc): the root of
//    d(V I)/dV = I + V dI/dV, which rises through the quadrant because I(V) is convex
//    (dI/dV = g / (1 + Rs g) grows with the diode's conductance g); Vmp, Imp = |I(Vmp)| and
//    Pmax = Vmp Imp;
//  - FF = Pmax / (Voc Isc) and eta = Pmax * 100 / (P S) [%] for the incident power density P,
//    as the window defines them.
// The roots come from Boost.Math's TOMS 748 solver on brackets that are checked.

#include <array>
#include <optional>
#include <string_view>

#include "core/cell_model.h"
#include "core/figure_table.h"
#include "core/physical_constants.h"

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

}  // namespace ketrano
