/*
 * Three separate passes over a voltage-sorted copy of the points find Voc, Isc and the power
 * maximum, and the ratios are then formed from whichever of these exist.
 */
#include "core/measured_figures.h"

#include <algorithm>

namespace ketrano {

TMeasuredFigures MeasuredFigures(const std::vector<TIVPoint>& points, double S,
                                 double incidentPowerDensity) {
  std::vector<TIVPoint> sorted = points;
  // Stability matters: among equal voltages the caller's order decides which neighbours bracket
  // Voc and which of two equal powers is kept.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const TIVPoint& a, const TIVPoint& b) { return a.Voltage < b.Voltage; });
  TMeasuredFigures figures;

  for (std::size_t i = 1; i < sorted.size(); ++i) {
    const TIVPoint& a = sorted[i - 1];
    const TIVPoint& b = sorted[i];
    // From (0.5 V, -0.01 A) to (0.6 V, 0.03 A) the fraction is 0.01/0.04 = 0.25, so Voc = 0.525 V.
    if (a.Current < 0 && b.Current >= 0) {
      // b.Current - a.Current > 0; a.Voltage == b.Voltage leaves Voc at that voltage.
      figures.Voc = a.Voltage + (b.Voltage - a.Voltage) * (-a.Current / (b.Current - a.Current));
      break;
    }
  }

  double atZero = 0;
  int zeros = 0;
  for (const TIVPoint& p : sorted) {
    if (p.Voltage == 0) {
      atZero += p.Current;
      ++zeros;
    }
  }
  if (zeros > 0) {
    figures.Isc = -atZero / zeros;
  } else {
    const auto above = std::find_if(sorted.begin(), sorted.end(),
                                    [](const TIVPoint& p) { return p.Voltage > 0; });
    // No point lies at 0 V here, so the predecessor's voltage is negative and the divisor below is
    // positive.
    if (above != sorted.begin() && above != sorted.end()) {
      const TIVPoint& a = *(above - 1);
      const TIVPoint& b = *above;
      figures.Isc = -(a.Current + (b.Current - a.Current) * (-a.Voltage / (b.Voltage - a.Voltage)));
    }
  }

  for (const TIVPoint& p : sorted) {
    // An empty Pmax compares less than any value, so the first generating point is taken; a tie
    // keeps the earlier one.
    if (p.Voltage > 0 && p.Current < 0 && !(figures.Pmax >= -p.Voltage * p.Current)) {
      figures.Pmax = -p.Voltage * p.Current;
      figures.Vmp = p.Voltage;
      figures.Imp = -p.Current;
    }
  }
  if (figures.Pmax) {
    figures.Eta = *figures.Pmax * 100 / (incidentPowerDensity * S);
    // Isc is negative if the current at 0 V is positive; the check then leaves FF absent, and also
    // prevents division by zero.
    if (figures.Voc && figures.Isc && *figures.Voc * *figures.Isc > 0) {
      figures.FF = *figures.Pmax / (*figures.Voc * *figures.Isc);
    }
  }
  return figures;
}

std::optional<double> MeasuredFigure(const TMeasuredFigures& figures, TFigureId id) {
  switch (id) {
    case TFigureId::Voc:
      return figures.Voc;
    case TFigureId::Isc:
      return figures.Isc;
    case TFigureId::Pmax:
      return figures.Pmax;
    case TFigureId::FF:
      return figures.FF;
    case TFigureId::Eta:
      return figures.Eta;
    case TFigureId::Vmp:
      return figures.Vmp;
    case TFigureId::Imp:
      return figures.Imp;
    case TFigureId::Roc:
    case TFigureId::Rsc:
      break;
  }
  return std::nullopt;
}

}  // namespace ketrano
