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
//    window defines them: 0.1 W/cm^2 on the cell's area S unless told otherwise;
//  - Roc and Rsc: the slope resistance dV/dI at Voc and at 0 V, from the model's analytic dI/dV.
// ExactFiguresOf takes the roots from Boost.Math's TOMS 748 solver on brackets that are checked,
// for any model. The one-diode cell's figures, which the outputs print (ExactFigures), come from
// its curve in the junction's voltage (junction_figures.h): the same figures to within a few units
// in the last place, at a quarter of the cost, and kept by every cell that generates down to the
// double range.

#include <array>
#include <cstddef>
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
  // The slope resistance dV/dI (-dV/dI where the generated current counts positive) [ohm], at
  // Voc and at 0 V: positive, and +inf only where the cell's conductance there lies below the
  // double range.
  double Roc = 0;
  double Rsc = 0;
};

// The member of a figure in kExactOnlyFigures (figure_table.h); null for any other.
constexpr double TExactFigures::*ExactFigureMember(TFigureId id) {
  switch (id) {
    case TFigureId::Voc: return &TExactFigures::Voc;
    case TFigureId::Isc: return &TExactFigures::Isc;
    case TFigureId::Pmax: return &TExactFigures::Pmax;
    case TFigureId::FF: return &TExactFigures::FF;
    case TFigureId::Eta: return &TExactFigures::Eta;
    case TFigureId::Vmp: return &TExactFigures::Vmp;
    case TFigureId::Imp: return &TExactFigures::Imp;
    case TFigureId::Roc: return &TExactFigures::Roc;
    case TFigureId::Rsc: return &TExactFigures::Rsc;
  }
  return nullptr;
}
static_assert(
    [] {
      for (const TFigureId id : kExactOnlyFigures) {
        if (ExactFigureMember(id) == nullptr) return false;
      }
      return true;
    }(),
    "every figure the exact road lists has a member");

// The values of a list of figures, in its order.
template <std::size_t N>
std::array<double, N> ExactFigureValues(const TExactFigures& f,
                                        const std::array<TFigureId, N>& figures) {
  std::array<double, N> values{};
  for (std::size_t i = 0; i < N; ++i) values[i] = f.*ExactFigureMember(figures[i]);
  return values;
}
// The values in the order of kExactFigures: the seven printed beside a run's figures.
inline std::array<double, kExactFigures.size()> ExactFigureValues(const TExactFigures& f) {
  return ExactFigureValues(f, kExactFigures);
}
// The values in the order of kExactOnlyFigures: the seven, then Roc and Rsc.
inline std::array<double, kExactOnlyFigures.size()> ExactOnlyFigureValues(const TExactFigures& f) {
  return ExactFigureValues(f, kExactOnlyFigures);
}

// The figures of a cell that generates power under the incident power density [W/cm^2]: absent
// unless S, Jo, Jph, Rsh, n and T are positive and finite (Rsh may be infinite), Rs >= 0 is
// finite, and the seven of kExactFigures come out normal, finite and positive.
std::optional<TExactFigures> ExactFigures(const TCellParameters& cell,
                                          double incidentPowerDensity = kStandardPowerDensity);

// The figures of the points Voc [V], Isc [A] and (Vmp [V], Imp [A]) under the incident power [W]:
// Pmax = Vmp Imp, FF = Pmax / (Voc Isc), eta = Pmax * 100 / P_in [%]; Roc and Rsc left at 0.
// Absent unless the seven are finite and positive.
std::optional<TExactFigures> FiguresOfPoints(double voc, double isc, double vmp, double imp,
                                             double incidentPower);

// The figures of a model under the incident power [W] that eta is referred to, by TOMS 748 alone:
// absent when the model gives no bracket for Voc, a root is not bracketed, or one of the seven
// comes out not finite and positive. Instantiated in exact_figures.cc for every model.
template <CExactModel M>
std::optional<TExactFigures> ExactFiguresOf(const M& model, double incidentPower);
extern template std::optional<TExactFigures> ExactFiguresOf(const TExactCurve&, double);
extern template std::optional<TExactFigures> ExactFiguresOf(const TTwoDiodeCurve&, double);

}  // namespace ketrano
