#pragma once
// From the seven input texts to a parameter set that may be swept.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/cell_model.h"
#include "core/decimal_separator.h"
#include "core/parameter_table.h"

namespace ketrano {

// The seven texts in the order S, Jo, Jph, Rs, Rsh, n, T.
using TParameterTexts = std::array<std::string, 7>;

// The form's parameters' symbols, in that order.
inline constexpr std::array<std::string_view, 7> kParameterNames = [] {
  std::array<std::string_view, 7> names{};
  for (std::size_t i = 0; i < names.size(); ++i) {
    names[i] = ParameterRow(kFormParameters[i]).Symbol;
  }
  return names;
}();

// What the input fields hold when the program starts, written with "." as separator.
inline constexpr std::array<std::string_view, 7> kStartTexts = [] {
  std::array<std::string_view, 7> texts{};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    texts[i] = ParameterRow(kFormParameters[i]).StartText;
  }
  return texts;
}();

// The start texts written with the given decimal separator, so that they convert under it.
TParameterTexts StartTexts(const TDecimalSeparator& separator);

// Converts all seven texts in order before anything is checked. The first text that is no number
// raises EConvertError (later texts are not read); a value above the double range raises
// EMathError(Overflow). When `converted` is given, each value is recorded in it as soon as it
// is read, so the values before a failing text stay known.
TCellParameters ParseParameters(const TParameterTexts& texts, const TDecimalSeparator& separator,
                                std::array<std::optional<double>, 7>* converted = nullptr);

// The message of the first rule that fails, in the fixed order Rsh > 0, T > 0, S > 0, Rs >= 0,
// 1 <= n <= 2; nothing when all hold. A NaN fails every rule.
std::optional<std::string> ValidateParameters(const TCellParameters& parameters);

}  // namespace ketrano
