#pragma once
// The names ketrano-cli's JSON and Python's fit give the values that JSON has no number for.

#include <cmath>
#include <optional>
#include <string_view>

namespace ketrano {

// "NaN", "Infinity" or "-Infinity"; none for a finite value.
inline std::optional<std::string_view> NonFiniteName(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  return std::nullopt;
}

}  // namespace ketrano
