#pragma once
// Measured curves for the reader's tests: the exact one-diode curves of a light and a dark cell,
// and a text of points written the way one instrument or another would (convention, column
// order, separator, decimal mark, units, extra columns, trailing separators, lines around).
// Numbers are written in their shortest round-trip form, so that a reader that reads them
// rightly gets the very doubles back (up to its unit factor).

#include <charconv>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/cell_model.h"
#include "core/exact_curve.h"

namespace ketrano::testing_support {

// A 1 cm² cell of Voc about 0.62 V and Isc 35 mA, and the same cell dark with a better shunt.
inline constexpr TCellParameters kLightCell = {1, 1e-10, 0.035, 0.5, 1000, 1.3, 300};
inline constexpr TCellParameters kDarkCell = {1, 1e-10, 0, 0.5, 1e5, 1.3, 300};

// Voltages from `low` to `high` [V] in `count` even steps.
inline std::vector<double> Steps(double low, double high, int count) {
  std::vector<double> v;
  for (int i = 0; i < count; ++i) v.push_back(low + (high - low) * i / (count - 1));
  return v;
}

// The exact curve of `cell` at `voltages`, in Ketrano's convention.
inline std::vector<TIVPoint> CurveOf(const TCellParameters& cell,
                                     const std::vector<double>& voltages) {
  const TExactCurve curve(CircuitOf(cell));
  std::vector<TIVPoint> points;
  for (const double v : voltages) points.push_back({v, curve.Current(v)});
  return points;
}

// The points with a seeded normal noise of `sigma` [A] on the currents.
inline std::vector<TIVPoint> WithNoise(std::vector<TIVPoint> points, double sigma,
                                       unsigned seed = 1) {
  std::mt19937_64 random(seed);
  std::normal_distribution<double> noise(0, sigma);
  for (TIVPoint& p : points) p.Current += noise(random);
  return points;
}

// How a text writes its points.
struct TTextForm {
  std::string Header = {};        // the lines before the points, each ending in "\n"
  std::string Separator = ",";
  bool DecimalComma = false;      // "," for "." in every number
  bool Generator = false;         // currents positive at short circuit
  bool CurrentFirst = false;      // the current's column before the voltage's
  double VoltageScale = 1;        // numbers written = volts times this
  double CurrentScale = 1;        // numbers written = amperes times this
  std::string Extra = {};         // more fields after the two, each line ("12.5;25.1")
  bool TrailingSeparator = false; // a separator ends every line
  std::string Footer = {};        // the lines after the points
};

inline std::string NumberText(double value, bool decimalComma) {
  char buffer[64];
  std::string text(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
  if (decimalComma) {
    for (char& c : text) c = c == '.' ? ',' : c;
  }
  return text;
}

inline std::string Text(const std::vector<TIVPoint>& points, const TTextForm& form) {
  std::string text = form.Header;
  for (const TIVPoint& p : points) {
    const std::string v = NumberText(p.Voltage * form.VoltageScale, form.DecimalComma);
    const std::string i =
        NumberText((form.Generator ? -p.Current : p.Current) * form.CurrentScale,
                   form.DecimalComma);
    text += form.CurrentFirst ? i + form.Separator + v : v + form.Separator + i;
    if (!form.Extra.empty()) text += form.Separator + form.Extra;
    if (form.TrailingSeparator) text += form.Separator;
    text += "\n";
  }
  return text + form.Footer;
}

}  // namespace ketrano::testing_support
