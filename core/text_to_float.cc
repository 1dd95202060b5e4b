#include "core/text_to_float.h"

#include <locale.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/float_faults.h"
#include "core/powers_of_ten.h"

namespace ketrano {

namespace {

// Exponent digits are read only while the exponent so far is below this.
constexpr int kExponentDigitLimit = 500;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Significant digits gathered into an integer while there are at most kFastDigits of them: every
// such integer is below 10^19 < 2^64, so it is exact in the extended significand.
constexpr std::int64_t kFastDigits = 19;
struct TMantissa {
  std::uint64_t Value = 0;
  std::int64_t Significant = 0;  // digits from the first non-zero one on, all of them
  void Take(char digit) {
    if (Significant == 0 && digit == '0') return;
    if (Significant < kFastDigits) Value = Value * 10 + static_cast<unsigned>(digit - '0');
    ++Significant;
  }
};

// Value * 10^decimalExponent correctly rounded to extended, when a single operation on exact
// operands gives it: an integer of at most 19 digits and a power of ten up to 10^27, multiplied or
// divided once, rounded once by the x87 unit at its 64-bit precision (which powers_of_ten.h
// pins): the value the C library's correctly rounded reading gives.
std::optional<long double> FastExtended(const TMantissa& mantissa, std::int64_t decimalExponent) {
  const auto last = static_cast<std::int64_t>(kExactPowersOfTen.size()) - 1;
  if (mantissa.Significant > kFastDigits || decimalExponent < -last || decimalExponent > last) {
    return std::nullopt;
  }
  const long double value = static_cast<long double>(mantissa.Value);
  const long double power = kExactPowersOfTen[static_cast<std::size_t>(std::abs(decimalExponent))];
  return decimalExponent >= 0 ? value * power : value / power;
}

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

  // The mantissa's integer and fraction digits; the value is their significant digits (leading
  // zeros dropped) times 10^(exponent - fraction digits). The first kFastDigits significant
  // digits are gathered into an integer on the way.
  TMantissa mantissa;
  const std::size_t integerStart = pos;
  for (; pos < end && IsDigit(text[pos]); ++pos) mantissa.Take(text[pos]);
  std::string_view integerDigits = text.substr(integerStart, pos - integerStart);
  std::string_view fractionDigits;
  if (text.substr(pos).starts_with(decimalSeparator)) {
    pos += decimalSeparator.size();
    const std::size_t fractionStart = pos;
    for (; pos < end && IsDigit(text[pos]); ++pos) mantissa.Take(text[pos]);
    fractionDigits = text.substr(fractionStart, pos - fractionStart);
  } else if (integerDigits.empty()) {
    return invalid;  // neither a digit nor the separator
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

  if (mantissa.Significant == 0) {
    return {TConversionStatus::Ok, negative ? -0.0 : 0.0};
  }
  const std::int64_t decimalExponent = exponent - static_cast<std::int64_t>(fractionDigits.size());
  long double extended = 0;
  if (const std::optional<long double> exact = FastExtended(mantissa, decimalExponent)) {
    extended = *exact;
  } else {
    // Correctly rounded to extended by the C library, from a text with no decimal point (so no
    // locale can misread it).
    std::string normalised;
    for (const std::string_view digits : {integerDigits, fractionDigits}) {
      for (const char c : digits) {
        if (!normalised.empty() || c != '0') normalised += c;
      }
    }
    // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on "e" + a temporary.
    normalised += 'e';
    normalised += std::to_string(decimalExponent);
    extended = strtold_l(normalised.c_str(), nullptr, CLocale());
    if (std::isinf(extended)) {
      return invalid;
    }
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
