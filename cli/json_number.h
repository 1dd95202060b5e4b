#pragma once
// A double as ketrano-cli's JSON writes it: a number, or a string for the values JSON has no
// number for (report/non_finite_name.h).

#include <nlohmann/json.hpp>
#include <string>

#include "report/non_finite_name.h"

namespace ketrano {

inline nlohmann::ordered_json JsonNumber(double value) {
  if (const std::optional<std::string_view> name = NonFiniteName(value)) return std::string(*name);
  return value;
}

}  // namespace ketrano
