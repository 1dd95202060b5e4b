#include "core/parameters.h"

#include "core/text_to_float.h"

namespace ketrano {

TParameterTexts StartTexts(const TDecimalSeparator& separator) {
  TParameterTexts texts;
  for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = separator.Localize(kStartTexts[i]);
  return texts;
}

TCellParameters ParseParameters(const TParameterTexts& texts, const TDecimalSeparator& separator,
                                std::array<std::optional<double>, 7>* converted) {
  TCellParameters p;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    double& member = p.*ParameterRow(kFormParameters[i]).Member;
    member = TextToFloat(texts[i], separator);
    if (converted != nullptr) (*converted)[i] = member;
  }
  return p;
}

std::optional<std::string> ValidateParameters(const TCellParameters& p) {
  // Each rule is written as what must hold, so that a NaN (every comparison false) fails it.
  // Messages: one ASCII space before, one ideographic space (U+3000) after.
  if (!(p.Rsh > 0)) return " Rsh エラー　";
  if (!(p.T > 0)) return " T エラー　";
  if (!(p.S > 0)) return " S エラー　";
  if (!(p.Rs >= 0)) return " Rs エラー　";
  if (!(p.n >= 1 && p.n <= 2)) return " n エラー　";
  return std::nullopt;
}

}  // namespace ketrano
