#include "core/text_to_float.h"

#include <locale.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/float_faults.h"

namespace ketrano {

namespace {

// Exponent digits are read only while the exponent so far is below this.
constexpr int kExponentDigitLimit = 500;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The C locale, so that an application that called setlocale() cannot change how the
// normalised text is read.
locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

}  // namespace

TConversion TryTextToFloat(std::string_view text, const TDecimalSeparator& separator) {
  const std::string_view decimalSeparator = separator.Text();
  const TConversion invalid{TConversionStatus::NotANumber, 0};
  std::size_t pos = 0;
  const std::size_t end = text.size();
  while (pos < end && text[pos] == ' ') {
    ++pos;
  }
  bool negative = false;
  if (pos < end && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }

  // Significant digits of integer and fraction together, leading zeros dropped; the value is
  // digits * 10^(exponent - fractionDigits).
  std::string digits;
  std::int64_t fractionDigits = 0;
  bool tookMantissa = false;
  for (; pos < end && IsDigit(text[pos]); ++pos) {
    tookMantissa = true;
    if (!digits.empty() || text[pos] != '0') {
      digits.push_back(text[pos]);
    }
  }
  if (text.substr(pos).starts_with(decimalSeparator)) {
    tookMantissa = true;
    pos += decimalSeparator.size();
    for (; pos < end && IsDigit(text[pos]); ++pos) {
      ++fractionDigits;
      if (!digits.empty() || text[pos] != '0') {
        digits.push_back(text[pos]);
      }
    }
  }
  if (!tookMantissa) {
    return invalid;
  }

  std::int64_t exponent = 0;
  if (pos < end && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    bool negativeExponent = false;
    if (pos < end && (text[pos] == '+' || text[pos] == '-')) {
      negativeExponent = text[pos] == '-';
      ++pos;
    }
    for (; pos < end && IsDigit(text[pos]) && exponent < kExponentDigitLimit; ++pos) {
      exponent = exponent * 10 + (text[pos] - '0');
    }
    if (pos < end && IsDigit(text[pos])) {
      return invalid;
    }
    if (negativeExponent) {
      exponent = -exponent;
    }
  }
  while (pos < end && text[pos] == ' ') {
    ++pos;
  }
  if (pos != end) {
    return invalid;
  }

  if (digits.empty()) {
    return {TConversionStatus::Ok, negative ? -0.0 : 0.0};
  }
  // Correctly rounded to extended by the C library, from a text with no decimal point (so no
  // locale can misread it).
  const std::string normalised =
      digits + "e" + std::to_string(exponent - fractionDigits);
  long double extended = strtold_l(normalised.c_str(), nullptr, CLocale());
  if (std::isinf(extended)) {
    return invalid;
  }
  if (negative) {
    extended = -extended;
  }
  const double value = static_cast<double>(extended);
  if (std::isinf(value)) {
    return {TConversionStatus::Overflow, 0};
  }
  return {TConversionStatus::Ok, value};
}

double TextToFloat(std::string_view text, const TDecimalSeparator& separator) {
  const TConversion conversion = TryTextToFloat(text, separator);
  switch (conversion.Status) {
    case TConversionStatus::Ok:
      return conversion.Value;
    case TConversionStatus::Overflow:
      RaiseFault(TFaultKind::Overflow);
    case TConversionStatus::NotANumber:
      break;
  }
  throw EConvertError(std::string(text));
}

}  // namespace ketrano
