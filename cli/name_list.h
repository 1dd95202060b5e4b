#pragma once
// Lists of parameters' and figures' names as texts name them, from the tables.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/figure_table.h"
#include "core/parameter_table.h"

namespace ketrano {

// The rows' symbols ("Jo") and the figures' ASCII names ("eta"), in the given order.
std::vector<std::string> SymbolsOf(std::span<const TParameterId> ids);
std::vector<std::string> NamesOf(std::span<const TFigureId> ids);

// The names with `separator` between them and `last` instead before the last one:
// Listed(names, ", ", " and ") is "Jo, Jph, Rs, Rsh and n".
std::string Listed(const std::vector<std::string>& names, std::string_view separator,
                   std::string_view last);

}  // namespace ketrano
