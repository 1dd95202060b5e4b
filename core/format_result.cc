#include "format_result.h"

#include <cmath>

#include "fixed_decimal.h"

namespace ketrano {

namespace {

constexpr int kDecimals = 6;            // "######" after the separator
constexpr int kSignificantDigits = 18;  // precision of the first rounding
constexpr int kScientificFrom = 18;     // decimal exponent from which the scientific form is used
constexpr int kScientificDigits = 15;

// "1E18", "-1.5E20": the separator only when more digits follow the first.
std::string Scientific(double value, const TDecimalSeparator& separator) {
  TSignificantDigits d = SignificantDigits(value, kScientificDigits);
  d.Digits.erase(d.Digits.find_last_not_of('0') + 1);
  std::string text = value < 0 ? "-" : "";
  text += d.Digits[0];
  if (d.Digits.size() > 1) {
    text += separator.Text();
    text.append(d.Digits, 1);
  }
  text += 'E';
  text += std::to_string(d.Exponent);  // integers have no locale-dependent form
  return text;
}

}  // namespace

std::string FormatResult(double value, const TDecimalSeparator& separator) {
  if (std::isfinite(value) && value != 0 &&
      SignificantDigits(value, kSignificantDigits).Exponent >= kScientificFrom) {
    return Scientific(value, separator);
  }
  return FormatFixed(value, kDecimals, separator);
}

}  // namespace ketrano
