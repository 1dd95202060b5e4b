#include "format_result.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace ketrano {

namespace {

constexpr int kSignificantDigits = 18;   // precision of the first rounding
constexpr int kDecimals = 6;             // "######" after the separator
constexpr int kScientificFrom = 18;      // decimal exponent from which the scientific form is used
constexpr int kScientificDigits = 15;

// |value| = d1.d2...dN * 10^Exponent.
struct TDecimal {
  std::string Digits;
  int Exponent = 0;
};

// |value| correctly rounded to `precision` significant digits (ties to even on exact ties).
TDecimal ToDecimal(double value, int precision) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*e", precision - 1, std::fabs(value));
  TDecimal d;
  const char* p = buffer;
  for (; *p != 'e'; ++p) {
    if (*p != '.') d.Digits.push_back(*p);
  }
  d.Exponent = std::atoi(p + 1);
  return d;
}

std::string Scientific(double value, std::string_view separator) {
  TDecimal d = ToDecimal(value, kScientificDigits);
  while (d.Digits.size() > 1 && d.Digits.back() == '0') d.Digits.pop_back();
  std::string text = value < 0 ? "-" : "";
  text += d.Digits[0];
  if (d.Digits.size() > 1) {
    text += separator;
    text.append(d.Digits, 1);
  }
  text += 'E';
  text += std::to_string(d.Exponent);
  return text;
}

}  // namespace

std::string FormatResult(double value, std::string_view separator) {
  if (separator.empty()) separator = ".";
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  if (value == 0) return "0";

  const TDecimal d = ToDecimal(value, kSignificantDigits);
  if (d.Exponent >= kScientificFrom) return Scientific(value, separator);

  // Fixed-point digits of the 18-digit value with exactly kDecimals + 1 decimals (the last one
  // decides the rounding); digits beyond that cannot matter.
  const int integerDigits = d.Exponent + 1;  // may be <= 0 for values below 1
  std::string fixed;                         // integer digits then kDecimals + 1 decimals
  const int total = std::max(integerDigits, 0) + kDecimals + 1;
  for (int i = 0; i < total; ++i) {
    // Position i of `fixed` holds the digit of weight 10^(max(integerDigits,0) - 1 - i).
    const int index = i - std::max(integerDigits, 0) + integerDigits;  // index into d.Digits
    fixed.push_back(index >= 0 && index < static_cast<int>(d.Digits.size()) ? d.Digits[index]
                                                                           : '0');
  }
  const bool roundUp = fixed.back() >= '5';
  fixed.pop_back();
  if (roundUp) {
    int i = static_cast<int>(fixed.size()) - 1;
    for (; i >= 0 && fixed[i] == '9'; --i) fixed[i] = '0';
    if (i >= 0) {
      ++fixed[i];
    } else {
      fixed.insert(fixed.begin(), '1');
    }
  }
  std::string integer = fixed.substr(0, fixed.size() - kDecimals);
  std::string fraction = fixed.substr(fixed.size() - kDecimals);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  const std::size_t firstNonZero = integer.find_first_not_of('0');
  integer = firstNonZero == std::string::npos ? "0" : integer.substr(firstNonZero);

  const bool isZero = integer == "0" && fraction.empty();
  std::string text = (value < 0 && !isZero) ? "-" : "";
  text += integer;
  if (!fraction.empty()) {
    text += separator;
    text += fraction;
  }
  return text;
}

}  // namespace ketrano
