/*
 * Collects table names for help and error texts and joins them into one phrase.
 */
#include "cli/name_list.h"

namespace ketrano {

std::vector<std::string> SymbolsOf(std::span<const TParameterId> ids) {
  std::vector<std::string> symbols;
  for (const TParameterId id : ids) symbols.emplace_back(ParameterRow(id).Symbol);
  return symbols;
}

std::vector<std::string> NamesOf(std::span<const TFigureId> ids) {
  std::vector<std::string> names;
  for (const TFigureId id : ids) names.emplace_back(FigureRow(id).Name);
  return names;
}

std::string Listed(const std::vector<std::string>& names, std::string_view separator,
                   std::string_view last) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The first name gets nothing before it, so one name stands alone and two are joined by `last`
    // only: "Rs and n".
    if (i > 0) text.append(i + 1 == names.size() ? last : separator);
    text.append(names[i]);
  }
  return text;
}

}  // namespace ketrano
