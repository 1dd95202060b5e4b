#pragma once
// Figures of merit read directly off measured points, without a model, to set beside those of a
// fitted cell. The points are taken in voltage order (points of equal voltage in their given
// order), currents in Ketrano's convention (negative while the cell delivers power):
//  - Voc: where the current first turns from negative to >= 0, by linear interpolation between
//    those two neighbours;
//  - Isc: minus the current at 0 V: the mean of the points at exactly 0 V, otherwise linearly
//    interpolated between the nearest points on either side; absent when 0 V lies outside them;
//  - Pmax: the largest -V I among the points with V > 0 and I < 0, Vmp and Imp = -I of the first
//    point that reaches it;
//  - FF = Pmax / (Voc Isc) and eta = Pmax * 100 / (P S) [%] for the incident power density P,
//    as the window defines them.
// A figure whose operands are missing is absent.

#include <optional>
#include <vector>

#include "core/cell_model.h"
#include "core/figure_table.h"
#include "core/physical_constants.h"

namespace ketrano {

struct TMeasuredFigures {
  std::optional<double> Voc;   // V
  std::optional<double> Isc;   // A
  std::optional<double> Pmax;  // W
  std::optional<double> FF;    // [1]
  std::optional<double> Eta;   // %
  std::optional<double> Vmp;   // V
  std::optional<double> Imp;   // A
};

// S [cm^2] and the incident power density [W/cm^2] only scale eta.
TMeasuredFigures MeasuredFigures(const std::vector<TIVPoint>& points, double S,
                                 double incidentPowerDensity = kStandardPowerDensity);

// A figure by its id, for whatever lists the figures by the figure table; none for a figure
// outside kMeasuredFigures.
std::optional<double> MeasuredFigure(const TMeasuredFigures& figures, TFigureId id);

}  // namespace ketrano
