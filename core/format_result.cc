#include "core/format_result.h"

#include <cmath>

#include "core/fixed_decimal.h"

namespace ketrano {

namespace {

constexpr int kDecimals = 6;  // "######" after the separator
// The magnitude from which the scientific form is used. Its test on the 18-digit rounding
// (decimal exponent 18 or more) is the same as this one on the double: 1e18 is a double, and every
// double below it is an integer of at most 18 digits, which that rounding keeps as it is.
constexpr double kScientificFrom = 1e18;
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
  std::string text;
  AppendResult(text, value, separator);
  return text;
}

void AppendResult(std::string& text, double value, const TDecimalSeparator& separator) {
  if (std::isfinite(value) && std::fabs(value) >= kScientificFrom) {
    text += Scientific(value, separator);
    return;
  }
  AppendFixed(text, value, kDecimals, separator);
}

}  // namespace ketrano
