// Feeds any bytes to the text conversion. It must never crash or read outside the text, and a text
// it accepts must agree with an independent reading of the same characters: the C library's
// strtold, after this file's own check of the grammar and with the separator replaced by ".".
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/text_to_float.h"

namespace {

bool Digit(char c) { return c >= '0' && c <= '9'; }

// The number's characters without blanks, with "." as separator, or "" when the grammar rejects
// the text. Written independently of the converter: a plain scan with explicit states.
std::string Normalise(std::string_view text, char separator) {
  std::size_t b = 0, e = text.size();
  while (b < e && text[b] == ' ') ++b;
  while (e > b && text[e - 1] == ' ') --e;
  std::string out;
  std::size_t i = b;
  if (i < e && (text[i] == '+' || text[i] == '-')) out += text[i++];
  std::size_t digits = 0;
  bool separatorTaken = false;
  while (i < e && Digit(text[i])) out += text[i++], ++digits;
  if (i < e && text[i] == separator) {
    out += '.';
    ++i, separatorTaken = true;
    while (i < e && Digit(text[i])) out += text[i++], ++digits;
  }
  if (digits == 0 && !separatorTaken) return "";
  if (digits == 0) out.back() = '0';  // the separator alone reads as zero
  if (i < e && (text[i] == 'e' || text[i] == 'E')) {
    std::string exponent;
    ++i;
    if (i < e && (text[i] == '+' || text[i] == '-')) exponent += text[i++];
    long value = 0;
    while (i < e && Digit(text[i]) && value < 500) value = value * 10 + (text[i] - '0'), exponent += text[i++];
    if (i < e && Digit(text[i])) return "";
    out += 'e' + exponent + (exponent.empty() || !Digit(exponent.back()) ? "0" : "");
  }
  if (i != e) return "";
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the separator, so both "." and "," are exercised.
  const char separator = (data[0] & 1) ? ',' : '.';
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const ketrano::TConversion result =
      ketrano::TryTextToFloat(text, std::string_view(&separator, 1));
  const std::string normalised = Normalise(text, separator);
  if (normalised.empty() != (result.Status == ketrano::TConversionStatus::NotANumber)) {
    // A rejected text whose value lies beyond the extended range is the one allowed mismatch.
    const long double reference = std::strtold(normalised.c_str(), nullptr);
    if (normalised.empty() || !std::isinf(reference)) std::abort();
    return 0;
  }
  if (result.Status == ketrano::TConversionStatus::NotANumber) return 0;
  const long double reference = std::strtold(normalised.c_str(), nullptr);
  const double expected = static_cast<double>(reference);
  if (result.Status == ketrano::TConversionStatus::Overflow) {
    if (!std::isinf(expected) || std::isinf(reference)) std::abort();
    return 0;
  }
  if (std::memcmp(&expected, &result.Value, sizeof expected) != 0) std::abort();
  return 0;
}
