#pragma once
// The irradiance-temperature matrix of IEC 61853-1 (2011), Table 2: the conditions at which a
// module's power is measured for its rating. Of the 7 irradiances 100-1100 W/m^2 and the 4
// temperatures 15-75 degrees C, 22 pairs: the standard leaves out 1100 W/m^2 at 15 degrees C, 100
// and 200 W/m^2 at 50 degrees C, and 100-400 W/m^2 at 75 degrees C.
// The pairs as pvlib-python (BSD-3-Clause) lists them: the test fixture iec61853_conditions of
// tests/ivtools/sdm/test_pvsyst.py, and the matrix measurements of the gallery example
// docs/examples/adr-pvarray/plot_fit_to_matrix.py, taken from A. Driesse and J. S. Stein, "From
// IEC 61853 power measurements to PV system simulations", Sandia report SAND2020-3877 (2020),
// doi:10.2172/1615179.

#include <array>
#include <cstddef>

#include "core/desoto_translation.h"

namespace ketrano {

struct TRatingPoint {
  double Irradiance;  // G [W/m^2]
  double Celsius;     // the cell's temperature [degrees C], as the standard writes it
};

// By irradiance, then temperature, both rising.
inline constexpr std::array<TRatingPoint, 22> kRatingGrid = {{
    {100, 15}, {100, 25},
    {200, 15}, {200, 25},
    {400, 15}, {400, 25}, {400, 50},
    {600, 15}, {600, 25}, {600, 50}, {600, 75},
    {800, 15}, {800, 25}, {800, 50}, {800, 75},
    {1000, 15}, {1000, 25}, {1000, 50}, {1000, 75},
    {1100, 25}, {1100, 50}, {1100, 75},
}};

// The point as the translation takes it, T in kelvin.
constexpr TConditions ConditionsOf(const TRatingPoint& point) {
  return {point.Irradiance, point.Celsius + kZeroCelsius};
}

static_assert(
    [] {
      for (std::size_t i = 1; i < kRatingGrid.size(); ++i) {
        const TRatingPoint &a = kRatingGrid[i - 1], &b = kRatingGrid[i];
        if (!(a.Irradiance < b.Irradiance ||
              (a.Irradiance == b.Irradiance && a.Celsius < b.Celsius))) {
          return false;
        }
      }
      return true;
    }(),
    "kRatingGrid is ordered by irradiance, then temperature, without repeats");

}  // namespace ketrano
