#pragma once
// The text of a parameter value that an input field takes back to exactly the same double: the
// shortest std::to_chars form, with the given decimal separator. The fields read a text at x87
// extended precision first and round that to double (text_to_float.h); a shortest text that lies
// near the middle between two doubles could round twice to the wrong one, so the text is read
// back by those rules, and where it misses, more significant digits are written until it hits.

#include <optional>
#include <string>

#include "core/decimal_separator.h"

namespace ketrano {

// Absent for an infinity or a NaN, which no field takes.
std::optional<std::string> FieldText(double value, const TDecimalSeparator& separator = {});

}  // namespace ketrano
