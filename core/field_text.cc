#include "core/field_text.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "core/text_to_float.h"

namespace ketrano {

namespace {

// Significant digits tried after the shortest form. 17 always identify a double when read
// with one rounding; the extended-precision step moves a text by at most 2^-11 of the double's
// last place, so a few more digits always suffice.
constexpr int kFirstPrecision = 17;
constexpr int kLastPrecision = 25;

bool ReadsBackAs(const std::string& text, double value, const TDecimalSeparator& separator) {
  const TConversion back = TryTextToFloat(text, separator);
  return back.Status == TConversionStatus::Ok &&
         std::bit_cast<std::uint64_t>(back.Value) == std::bit_cast<std::uint64_t>(value);
}

}  // namespace

std::optional<std::string> FieldText(double value, const TDecimalSeparator& separator) {
  if (!std::isfinite(value)) return std::nullopt;
  char buffer[64];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  std::string text = separator.Localize(std::string_view(buffer, end - buffer));
  for (int precision = kFirstPrecision;
       !ReadsBackAs(text, value, separator) && precision <= kLastPrecision; ++precision) {
    end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific,
                        precision - 1)
              .ptr;
    text = separator.Localize(std::string_view(buffer, end - buffer));
  }
  return text;
}

}  // namespace ketrano
