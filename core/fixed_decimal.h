#pragma once
// Decimal texts of doubles that no locale can change: the digits come from std::to_chars, which
// ignores the C library's locale, and the separators are put in afterwards. Both the result
// fields ("#0.######") and the chart's axis labels ("#,##0.###") are written by FormatFixed.

#include <string>
#include <string_view>

#include "core/decimal_separator.h"

namespace ketrano {

// |value| = D.DDD... x 10^Exponent, with Digits holding the D's.
struct TSignificantDigits {
  std::string Digits;
  int Exponent = 0;
};

// The `precision` (1 to 64) most significant decimal digits of |value| (finite, non-zero),
// correctly rounded, exact ties to even.
TSignificantDigits SignificantDigits(double value, int precision);

// The value by a fixed-point pattern with at most `decimals` decimals:
//  - reduced first to its 18 most significant decimal digits (round to nearest);
//  - those rounded to `decimals` decimals, half away from zero;
//  - trailing fraction zeros dropped, and the separator with them when none is left;
//  - at least one integer digit; integer digits in groups of three joined by groupSeparator when
//    it is not empty;
//  - a minus sign only when the rounded text is not zero (never "-0");
//  - "INF", "-INF" and "NAN" for the values that have no digits.
std::string FormatFixed(double value, int decimals, const TDecimalSeparator& separator,
                        std::string_view groupSeparator = {});
// The same text appended to `text`: for a caller writing many into one line.
void AppendFixed(std::string& text, double value, int decimals, const TDecimalSeparator& separator,
                 std::string_view groupSeparator = {});

}  // namespace ketrano
