#pragma once
// A text a fit is given (S, T, a held value, a curve's G) converted as the window converts its
// fields, or the report's error for it.

#include <optional>
#include <string>
#include <string_view>

#include "core/decimal_separator.h"
#include "core/parameter_table.h"
#include "report/report_error.h"

namespace ketrano {

// The value of `text` by TryTextToFloat into `value`, or the error: kind Conversion with the
// window's message for a text that is no number, kind Overflow for one above the double range.
// The error names the table's row `parameter` where there is one (ErrorLine puts its symbol
// first), else its message starts with `prefix`.
std::optional<TReportError> ConvertText(const std::string& text,
                                        const TDecimalSeparator& separator, double& value,
                                        std::optional<TParameterId> parameter,
                                        std::string_view prefix = {});

}  // namespace ketrano
