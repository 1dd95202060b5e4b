#pragma once
// Text to double, by the rules the input fields follow:
//  - blanks are ASCII spaces only, allowed before and after the number;
//  - an optional sign with no blank after it;
//  - digits, optionally the decimal separator and more digits; at least a digit or the separator
//    (the separator alone is 0);
//  - optionally "e"/"E", an optional sign and digits; exponent digits are taken while the exponent
//    read so far is below 500, and a digit left over makes the text invalid;
//  - no thousands separators, nothing else.
// The value is rounded to x87 extended precision (64-bit significand) and then to double. Beyond
// the extended range the text is invalid; above the double range (but within extended) storing it
// is the overflow fault; below the double range it quietly becomes a denormal or zero.

#include <string_view>

#include "core/decimal_separator.h"

namespace ketrano {

enum class TConversionStatus { Ok, NotANumber, Overflow };

struct TConversion {
  TConversionStatus Status = TConversionStatus::NotANumber;
  double Value = 0;  // meaningful only with Ok
};

TConversion TryTextToFloat(std::string_view text, const TDecimalSeparator& separator);

// The same, raising EConvertError for a text that is no number and EMathError(Overflow) above
// the double range.
double TextToFloat(std::string_view text, const TDecimalSeparator& separator);

}  // namespace ketrano
