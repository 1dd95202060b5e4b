#include "core/parameter_table.h"

#include <charconv>

#include "core/text_to_float.h"

namespace ketrano {

namespace {

// An end of a range as "1e-6", "1e6", "0.01", "100" or "infinity": the shortest text of the
// double, its exponent without a plus sign or leading zeros.
std::string EndText(double value) {
  if (std::isinf(value)) return "infinity";
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  const std::string text(buffer, end);
  const std::size_t e = text.find('e');
  if (e == std::string::npos) return text;
  std::size_t digits = e + 1;
  const bool negative = text[digits] == '-';
  if (text[digits] == '-' || text[digits] == '+') ++digits;
  while (digits + 1 < text.size() && text[digits] == '0') ++digits;
  std::string shortest = text.substr(0, e + 1);
  if (negative) shortest += '-';
  shortest += text.substr(digits);
  return shortest;
}

}  // namespace

std::string FitRangeText(const TParameter& row) {
  // Piece by piece: GCC 12 at -O3 sees a false overlap in "literal" + std::string.
  std::string text(row.Symbol);
  text += " from ";
  text += EndText(row.FitRange.Min);
  text += " to ";
  text += EndText(row.FitRange.Max);
  if (!row.AsciiUnit.empty()) {
    text += ' ';
    text += row.AsciiUnit;
  }
  return text;
}

double StartValue(TParameterId id) {
  // Read once: the start texts are plain decimal numbers that every conversion reads alike.
  static const std::array<double, kParameterCount> values = [] {
    std::array<double, kParameterCount> v{};
    for (const TParameter& p : kParameters) {
      v[static_cast<std::size_t>(p.Id)] = TextToFloat(p.StartText, TDecimalSeparator());
    }
    return v;
  }();
  return values[static_cast<std::size_t>(id)];
}

TParameterValues::TParameterValues() {
  for (const TParameter& p : kParameters) (*this)[p.Id] = StartValue(p.Id);
}

TParameterValues::TParameterValues(const TCellParameters& cell) : TParameterValues() {
  for (const TParameter& p : kParameters) {
    if (p.Member != nullptr) (*this)[p.Id] = cell.*p.Member;
  }
}

TCellParameters TParameterValues::Cell() const {
  TCellParameters cell;
  for (const TParameter& p : kParameters) {
    if (p.Member != nullptr) cell.*p.Member = (*this)[p.Id];
  }
  return cell;
}

}  // namespace ketrano
