#pragma once
// The physical constants of the one-diode equation and the light the efficiency is referred to,
// rounded to four significant digits (not CODATA's values): every output is computed with these.
// Every road takes them from here: the sweep (cell_equation.h), the exact curve and its figures,
// the fit and the figures read off points.

namespace ketrano {

inline constexpr double kElementaryCharge = 1.602e-19;   // q [C]
inline constexpr double kBoltzmannConstant = 1.381e-23;  // k [J/K]

// The standard incident power density [W/cm^2] (1000 W/m^2): the figures' default, which the
// stepping sweep's run always takes.
inline constexpr double kStandardPowerDensity = 0.1;

}  // namespace ketrano
