#pragma once
// The family of exact curves of the form's cell at other irradiances or temperatures, as plain
// values (no widget): the dialog's texts, their values, and each curve's points and legend. The
// form's cell is the reference at 1000 W/m² and its own T; the translation is De Soto's
// (core/desoto_translation.h) with crystalline silicon's band gap and its slope.

#include <string>
#include <string_view>
#include <vector>

#include "chart/chart_curves.h"
#include "core/cell_model.h"
#include "core/decimal_separator.h"

namespace ketrano {

enum class TFamilyVariable {
  Irradiance,   // G varies; T is the cell's
  Temperature,  // T varies; G is 1000 W/m²
};

// The dialog's texts as its fields hold them.
struct TFamilyTexts {
  TFamilyVariable Variable = TFamilyVariable::Irradiance;
  std::string Irradiances;   // G [W/m²], a list
  std::string Temperatures;  // T [K], a list
  std::string Alpha;         // Jph's temperature coefficient [%/K] of Jph at the reference
};

// The irradiances and temperatures the dialog starts with, and α: crystalline silicon's
// short-circuit current grows by about 0.05 %/K, as data sheets give it.
inline constexpr std::array<double, 5> kStartIrradiances = {200, 400, 600, 800, 1000};  // W/m²
inline constexpr std::array<double, 4> kStartTemperatures = {275, 300, 325, 350};       // K
inline constexpr double kStartAlphaPercent = 0.05;                                      // %/K

// The start texts with the window's decimal separator (lists separated as ValueListItems reads).
TFamilyTexts StartFamilyTexts(const TDecimalSeparator& separator);

// The items of a list of numbers: separated by blanks and semicolons, and by commas where the
// decimal separator is not a comma.
std::vector<std::string> ValueListItems(std::string_view text, const TDecimalSeparator& separator);

// At most as many curves as the chart has styles.
inline constexpr std::size_t kMostFamilyCurves = kCurveStyleCount;

struct TFamilyCurve {
  std::string Legend;            // "G = 200 W/m²", "T = 300 K"
  std::vector<TIVPoint> Points;  // the exact current at the sweep's voltages
};

// The curves of the reference cell (already converted and checked as a run checks it) at each
// value of the texts' list, in the list's order. A text that is no number raises EConvertError
// (or EMathError above the double range), as a run's field does; an empty list, too long a list
// and a value the translation refuses raise std::runtime_error with the Japanese reason.
std::vector<TFamilyCurve> MakeFamily(const TCellParameters& reference, const TFamilyTexts& texts,
                                     const TDecimalSeparator& separator);

// The exact current of a cell at the sweep's voltages (-0.2 V by 0.01 V), while it stays below
// the sweep's current limit: the points a sweep of the cell accepts, without its search.
std::vector<TIVPoint> ExactSweepPoints(const TCellParameters& cell);

}  // namespace ketrano
