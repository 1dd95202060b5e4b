#include "core/fixed_decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>

#include "core/powers_of_ten.h"

namespace ketrano {

namespace {

// Digits that a double holds at most before the rest is rounding noise.
constexpr int kFirstRounding = 18;

// "1234567" -> "1,234,567" with `group` as the comma.
void AppendGrouped(std::string& text, std::string_view integer, std::string_view group) {
  if (group.empty()) {
    text += integer;
    return;
  }
  for (std::size_t i = 0; i < integer.size(); ++i) {
    if (i > 0 && (integer.size() - i) % 3 == 0) text += group;
    text += integer[i];
  }
}

// The digits of |value| as std::to_chars writes them in scientific form with `precision` digits,
// into a buffer of the caller's: no allocation, as a batch formats nine figures a cell.
struct TDigitRun {
  char Digits[64];  // the digits alone, `precision` of them
  int Count = 0;
  int Exponent = 0;
};

TDigitRun DigitRun(double value, int precision) {
  // "d.ddde+XX", or "de+XX" for one digit: precision + 6 characters at most.
  char buffer[80];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                     std::chars_format::scientific, precision - 1);
  const std::string_view text(buffer, static_cast<std::size_t>(written.ptr - buffer));
  const std::size_t e = text.find('e');
  TDigitRun run;
  for (char c : text.substr(0, e)) {
    if (c != '.') run.Digits[run.Count++] = c;
  }
  std::string_view exponent = text.substr(e + 1);
  if (exponent.front() == '+') exponent.remove_prefix(1);
  std::from_chars(exponent.data(), exponent.data() + exponent.size(), run.Exponent);
  return run;
}

}  // namespace

TSignificantDigits SignificantDigits(double value, int precision) {
  const TDigitRun run = DigitRun(value, precision);
  return {std::string(run.Digits, static_cast<std::size_t>(run.Count)), run.Exponent};
}

namespace {

// |value| * 10^decimals rounded half up to an integer, the magnitude's digits with `decimals`
// of them after the point, worked out in extended arithmetic where that is the same as rounding
// the 18 digits first: the product is within 2^-64 of itself and the 18-digit rounding moves the
// value by at most 5e-18 of itself, so a product further than 1e-16 of itself from the tie
// between two integers rounds the same either way. Absent near a tie and beyond 10^18.
std::optional<std::uint64_t> RoundedScaled(double magnitude, int decimals) {
  if (decimals < 0 || decimals >= 18) return std::nullopt;
  // First in double arithmetic, free of the x87 control-word changes that rounding an extended
  // value and converting it to an integer cost. The product and the addition of 0.5 round once
  // each: from 0.5 on, the sum is within 3 * 2^-53 (3.4e-16) of the scaled value of the true
  // product plus 0.5, so a sum further than 8e-16 of the scaled value from an integer leaves the
  // true product further than 4.6e-16 of itself from a tie, and the argument above holds. Below
  // 0.5 the true result is 0, and the sum is below 1 or exactly 1 (then within the margin).
  // Below 2^52 the integer part and the fraction are exact.
  if (decimals <= 15) {  // 10^decimals is a double
    const double scaled =
        magnitude *
        static_cast<double>(kExactPowersOfTen[static_cast<std::size_t>(decimals)]);
    if (scaled < 0x1p52) {
      const double shifted = scaled + 0.5;
      const auto whole = static_cast<std::int64_t>(shifted);  // non-negative: truncation is floor
      const double fraction = shifted - static_cast<double>(whole);
      const double margin = scaled * 8e-16;
      if (fraction > margin && 1 - fraction > margin) return static_cast<std::uint64_t>(whole);
    }
  }
  const long double scaled =
      static_cast<long double>(magnitude) * kExactPowersOfTen[static_cast<std::size_t>(decimals)];
  if (!(scaled < 1e18L)) return std::nullopt;
  const long double shifted = scaled + 0.5L;  // exact: below 2^60, the spacing is 2^-4 or finer
  const long double whole = std::floor(shifted);
  const long double margin = scaled * 1e-16L;
  if (shifted - whole <= margin || whole + 1 - shifted <= margin) return std::nullopt;
  return static_cast<std::uint64_t>(whole);
}

}  // namespace

std::string FormatFixed(double value, int decimals, const TDecimalSeparator& separator,
                        std::string_view groupSeparator) {
  std::string text;
  AppendFixed(text, value, decimals, separator, groupSeparator);
  return text;
}

void AppendFixed(std::string& text, double value, int decimals, const TDecimalSeparator& separator,
                 std::string_view groupSeparator) {
  if (std::isnan(value)) {
    text += "NAN";
    return;
  }
  if (std::isinf(value)) {
    text += value > 0 ? "INF" : "-INF";
    return;
  }
  if (value == 0) {
    text += '0';
    return;
  }

  // The rounded magnitude's digits with exactly `decimals` of them after the point, in `fixed`.
  char onStack[400];  // every double below 1e308 with the decimals the formats use
  std::string onHeap;
  char* fixed = nullptr;
  std::size_t size = 0;
  if (const std::optional<std::uint64_t> rounded = RoundedScaled(std::fabs(value), decimals)) {
    char* end = onStack + 40;  // 20 digits and the zeros before them at most
    fixed = end;
    for (std::uint64_t rest = *rounded; rest != 0 || end - fixed <= decimals; rest /= 10) {
      *--fixed = static_cast<char>('0' + rest % 10);
    }
    size = static_cast<std::size_t>(end - fixed);
  } else {
    const TDigitRun d = DigitRun(value, kFirstRounding);
    // The 18 digits laid out with all their integer digits and exactly decimals + 1 fraction
    // digits; the last one decides the rounding, and digits beyond it cannot matter. One more
    // place in front takes a carry out of the first digit.
    const int integerDigits = std::max(d.Exponent + 1, 0);
    const int leadingFractionZeros = std::max(-(d.Exponent + 1), 0);
    const std::size_t laidOut = static_cast<std::size_t>(integerDigits + decimals + 1);
    char* place = onStack;
    if (laidOut + 1 > sizeof onStack) {
      onHeap.resize(laidOut + 1);
      place = onHeap.data();
    }
    std::fill(place, place + laidOut + 1, '0');
    fixed = place + 1;
    for (int i = 0; i < d.Count; ++i) {
      const std::size_t at = static_cast<std::size_t>(leadingFractionZeros + i);
      if (at >= laidOut) break;
      fixed[at] = d.Digits[i];
    }
    size = laidOut - 1;
    if (fixed[size] >= '5') {  // half away from zero, on the magnitude
      char* digit = fixed + size - 1;
      for (; digit >= fixed && *digit == '9'; --digit) *digit = '0';
      if (digit >= fixed) {
        ++*digit;
      } else {
        *--fixed = '1';
        ++size;
      }
    }
  }

  const std::size_t pointAt = size - static_cast<std::size_t>(decimals);
  std::string_view integer(fixed, pointAt);
  std::string_view fraction(fixed + pointAt, size - pointAt);
  integer.remove_prefix(std::min(integer.find_first_not_of('0'), integer.size()));
  fraction = fraction.substr(0, fraction.find_last_not_of('0') + 1);  // npos + 1 == 0
  if (integer.empty()) integer = "0";

  if (value < 0 && !(integer == "0" && fraction.empty())) text += '-';
  AppendGrouped(text, integer, groupSeparator);
  if (!fraction.empty()) {
    text += separator.Text();
    text += fraction;
  }
}

}  // namespace ketrano
