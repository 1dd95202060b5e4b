#pragma once
// The rows the exact road takes beyond the form's seven (J02, n2, Ns and Np): the texts of every
// row, whether those rows leave one cell with one diode, which is what the stepping sweep models,
// and the rules they keep.

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "core/decimal_separator.h"
#include "core/parameter_table.h"
#include "core/parameters.h"

namespace ketrano {

// The texts of every row of the parameter table, by TParameterId: the form's seven first, in the
// order of TParameterTexts.
using TRowTexts = std::array<std::string, kParameterCount>;

// The rows that have no field of the form, in table order: J02, n2, Ns, Np.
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

// The first rule of the rows beyond the form's that fails, in table order, as the form's rules
// word theirs (ValidateParameters: " Ns エラー　"); nothing when all hold. J02 >= 0 and finite;
// n2 positive and finite where J02 > 0; Ns and Np whole numbers of at least 1 (they count cells
// and strings). A NaN fails every rule.
std::optional<std::string> ValidateBeyondForm(const TParameterValues& values);

}  // namespace ketrano
