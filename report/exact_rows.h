#pragma once
// The rows the exact road takes beyond the form's seven (J02, n2, Ns, Np and G): the texts of
// every row, whether those rows leave one cell with one diode at the standard light, which is
// what the stepping sweep models, and the rules they keep.

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "core/decimal_separator.h"
#include "core/parameter_table.h"
#include "core/parameters.h"
#include "core/physical_constants.h"

namespace ketrano {

// The texts of every row of the parameter table, by TParameterId: the form's seven first, in the
// order of TParameterTexts.
using TRowTexts = std::array<std::string, kParameterCount>;

// The rows that have no field of the form, in table order: J02, n2, Ns, Np, G.
inline constexpr auto kBeyondFormParameters = [] {
  std::array<TParameterId, kParameterCount - kFormParameters.size()> ids{};
  std::size_t k = 0;
  for (const TParameter& p : kParameters) {
    if (!(p.Roads & kFormRoad)) ids[k++] = p.Id;
  }
  return ids;
}();

// Every row's start text, written with the separator.
TRowTexts StartRowTexts(const TDecimalSeparator& separator);
// The form's seven of a row's texts.
TParameterTexts FormTexts(const TRowTexts& texts);

// Whether the rows describe one cell with one diode: Ns = Np = 1 and J02 = 0 (n2 then changes
// nothing). Only such a cell has the stepping sweep.
bool IsOneCellWithOneDiode(const TParameterValues& values);

// cm^2 per m^2: an irradiance G [W/m^2] is the incident power density G / 10^4 [W/cm^2], which
// the figures take. The quotient is correctly rounded, so 1000 W/m^2 gives kStandardPowerDensity
// (0.1) exactly.
inline constexpr double kSquareCentimetresPerSquareMetre = 1e4;
constexpr double PowerDensityOf(double irradiance) {
  return irradiance / kSquareCentimetresPerSquareMetre;
}
static_assert(PowerDensityOf(1000) == kStandardPowerDensity);

// The incident power density [W/cm^2] of the rows' G, that eta is referred to.
double IncidentPowerDensity(const TParameterValues& values);

// Whether the stepping sweep gives the rows' figures: one cell with one diode, at the sweep's
// light, G = 1000 W/m^2 (its eta is referred to 0.1 W/cm^2 always).
bool TakesTheSweep(const TParameterValues& values);

// The first rule of the rows beyond the form's that fails, in table order, as the form's rules
// word theirs (ValidateParameters: " Ns エラー　"); nothing when all hold. J02 >= 0 and finite;
// n2 positive and finite where J02 > 0; Ns and Np whole numbers of at least 1 (they count cells
// and strings); G positive and finite. A NaN fails every rule.
std::optional<std::string> ValidateBeyondForm(const TParameterValues& values);

}  // namespace ketrano
