#include "core/fixed_decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace ketrano {

namespace {

// Digits that a double holds at most before the rest is rounding noise.
constexpr int kFirstRounding = 18;

// "1234567" -> "1,234,567" with `group` as the comma.
std::string Grouped(std::string_view integer, std::string_view group) {
  if (group.empty()) return std::string(integer);
  std::string text;
  for (std::size_t i = 0; i < integer.size(); ++i) {
    if (i > 0 && (integer.size() - i) % 3 == 0) text += group;
    text += integer[i];
  }
  return text;
}

}  // namespace

TSignificantDigits SignificantDigits(double value, int precision) {
  // "d.ddde+XX", or "de+XX" for one digit; at most 24 characters for the precisions used here.
  char buffer[64];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                     std::chars_format::scientific, precision - 1);
  const std::string_view text(buffer, static_cast<std::size_t>(written.ptr - buffer));
  const std::size_t e = text.find('e');
  TSignificantDigits result;
  for (char c : text.substr(0, e)) {
    if (c != '.') result.Digits += c;
  }
  std::string_view exponent = text.substr(e + 1);
  if (exponent.front() == '+') exponent.remove_prefix(1);
  std::from_chars(exponent.data(), exponent.data() + exponent.size(), result.Exponent);
  return result;
}

std::string FormatFixed(double value, int decimals, const TDecimalSeparator& separator,
                        std::string_view groupSeparator) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  if (value == 0) return "0";

  const TSignificantDigits d = SignificantDigits(value, kFirstRounding);
  // The 18 digits laid out with all their integer digits and exactly decimals + 1 fraction
  // digits; the last one decides the rounding, and digits beyond it cannot matter.
  const int integerDigits = std::max(d.Exponent + 1, 0);
  const int leadingFractionZeros = std::max(-(d.Exponent + 1), 0);
  std::string fixed(static_cast<std::size_t>(integerDigits + decimals + 1), '0');
  for (std::size_t i = 0; i < d.Digits.size(); ++i) {
    const std::size_t at = static_cast<std::size_t>(leadingFractionZeros) + i;
    if (at >= fixed.size()) break;
    fixed[at] = d.Digits[i];
  }
  const bool roundUp = fixed.back() >= '5';  // half away from zero, on the magnitude
  fixed.pop_back();
  if (roundUp) {
    auto digit = fixed.rbegin();
    for (; digit != fixed.rend() && *digit == '9'; ++digit) *digit = '0';
    if (digit != fixed.rend()) {
      ++*digit;
    } else {
      fixed.insert(fixed.begin(), '1');
    }
  }

  const std::size_t pointAt = fixed.size() - static_cast<std::size_t>(decimals);
  std::string_view integer = std::string_view(fixed).substr(0, pointAt);
  std::string_view fraction = std::string_view(fixed).substr(pointAt);
  integer.remove_prefix(std::min(integer.find_first_not_of('0'), integer.size()));
  fraction = fraction.substr(0, fraction.find_last_not_of('0') + 1);  // npos + 1 == 0
  if (integer.empty()) integer = "0";

  std::string text;
  if (value < 0 && !(integer == "0" && fraction.empty())) text += '-';
  text += Grouped(integer, groupSeparator);
  if (!fraction.empty()) {
    text += separator.Text();
    text += fraction;
  }
  return text;
}

}  // namespace ketrano
