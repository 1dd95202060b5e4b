/*
 * Turns one text into a double, or its failure into the error a report carries: the status of
 * TryTextToFloat picks the outcome, and `value` is written on success alone, so a caller's default
 * survives a failed text.
 */
#include "report/text_value.h"

#include "core/float_faults.h"
#include "core/text_to_float.h"

namespace ketrano {

std::optional<TReportError> ConvertText(const std::string& text,
                                        const TDecimalSeparator& separator, double& value,
                                        std::optional<TParameterId> parameter,
                                        std::string_view prefix) {
  const TConversion conversion = TryTextToFloat(text, separator);
  switch (conversion.Status) {
    case TConversionStatus::Ok:
      value = conversion.Value;
      return std::nullopt;
    case TConversionStatus::NotANumber:
      return TReportError{TErrorKind::Conversion,
                          std::string(prefix) + EConvertError(text).Message(), parameter};
    case TConversionStatus::Overflow:
      // Leaves the switch for the overflow error below, so the function ends in a return.
      break;
  }
  return TReportError{TErrorKind::Overflow, std::string(prefix) + kOverflowMessage, parameter};
}

}  // namespace ketrano
