#pragma once
// Display text of a result value, by the pattern "#0.######":
//  - the value is first reduced to its 18 most significant decimal digits (round to nearest);
//  - those are rounded to at most six decimals, half away from zero;
//  - trailing fraction zeros and a bare separator are dropped, at least one integer digit stays,
//    no grouping, and no text reads "-0";
//  - a magnitude of 1e18 or more (after the first rounding) is written in scientific form with at
//    most 15 significant digits: "1E18", "-1.5E20";
//  - "INF", "-INF", "NAN".

#include <string>

#include "core/decimal_separator.h"

namespace ketrano {

std::string FormatResult(double value, const TDecimalSeparator& separator = {});
// The same text appended to `text`.
void AppendResult(std::string& text, double value, const TDecimalSeparator& separator = {});

}  // namespace ketrano
