#include "formats/curve_fields.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace ketrano {

namespace {

// Bytes of a number with a decimal comma copied to the stack for std::from_chars; a longer field
// is copied to the heap.
constexpr std::size_t kShortNumberBytes = 64;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Split at every `separator`, the fields trimmed.
void SplitAt(std::string_view line, char separator, std::vector<std::string_view>& fields) {
  for (;;) {
    const std::size_t at = line.find(separator);
    fields.push_back(Trimmed(line.substr(0, at)));
    if (at == std::string_view::npos) return;
    line.remove_prefix(at + 1);
  }
}

void SplitAtBlanks(std::string_view line, std::vector<std::string_view>& fields) {
  std::size_t pos = 0;
  for (;;) {
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    if (pos == line.size()) return;
    const std::size_t start = pos;
    while (pos < line.size() && !IsBlank(line[pos])) ++pos;
    fields.push_back(line.substr(start, pos - start));
  }
}

// Commas, semicolons and blanks all separate; blanks around a comma or a semicolon belong to it,
// and two of those with nothing between leave an empty field. `add` takes each field and returns
// false to stop.
template <class TAdd>
void SplitMixed(std::string_view line, TAdd add) {
  const auto isSeparator = [](char c) { return c == ',' || c == ';'; };
  std::size_t pos = 0;
  const auto skipBlanks = [&] {
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
  };
  skipBlanks();
  while (pos < line.size()) {
    const std::size_t start = pos;
    while (pos < line.size() && !IsBlank(line[pos]) && !isSeparator(line[pos])) ++pos;
    if (!add(line.substr(start, pos - start))) return;
    skipBlanks();
    if (pos < line.size() && isSeparator(line[pos])) {
      ++pos;
      skipBlanks();
      if (pos == line.size() && !add(std::string_view())) return;
    }
  }
}

std::optional<double> PointNumber(std::string_view field) {
  if (field.size() > 1 && field.front() == '+' && field[1] != '-' && field[1] != '+') {
    field.remove_prefix(1);
  }
  double value = 0;
  const char* end = field.data() + field.size();
  const auto [ptr, error] = std::from_chars(field.data(), end, value);
  if (error != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<double> CommaNumber(std::string_view field) {
  const std::size_t comma = field.find(',');
  if (comma == std::string_view::npos) return PointNumber(field);
  if (field.find('.') != std::string_view::npos ||
      field.find(',', comma + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  if (field.size() <= kShortNumberBytes) {
    char copy[kShortNumberBytes];
    field.copy(copy, field.size());
    copy[comma] = '.';
    return PointNumber(std::string_view(copy, field.size()));
  }
  std::string copy(field);
  copy[comma] = '.';
  return PointNumber(copy);
}

// Whether a field with a comma reads as a number with a decimal comma.
bool HasCommaNumber(const std::vector<std::string_view>& fields) {
  return std::any_of(fields.begin(), fields.end(), [](std::string_view f) {
    return f.find(',') != std::string_view::npos && CommaNumber(f).has_value();
  });
}

// Whether the line, split at commas, semicolons and blanks, is two or three numbers.
bool IsPlainNumbers(std::string_view line) {
  std::size_t count = 0;
  bool numbers = true;
  SplitMixed(line, [&](std::string_view f) {
    numbers = ++count <= 3 && PointNumber(f).has_value();
    return numbers;
  });
  return numbers && count >= 2;
}

// Drops the empty field a separator at the end of the line leaves.
TDecimalMark TrimmedEnd(std::vector<std::string_view>& fields, TDecimalMark mark) {
  if (fields.size() > 1 && fields.back().empty()) fields.pop_back();
  return mark;
}

}  // namespace

TDecimalMark SplitFields(std::string_view line, bool decimalComma,
                         std::vector<std::string_view>& fields) {
  fields.clear();
  const auto mixed = [&] {
    SplitMixed(line, [&](std::string_view f) {
      fields.push_back(f);
      return true;
    });
    return TrimmedEnd(fields, TDecimalMark::Point);
  };
  if (line.find(';') != std::string_view::npos) {
    SplitAt(line, ';', fields);
    if (decimalComma || HasCommaNumber(fields)) return TrimmedEnd(fields, TDecimalMark::Comma);
    // No decimal comma: a line of two or three numbers split at commas, semicolons and blanks
    // ("0.6,-2.1 ; 0.031") reads as such, as it always did; any other keeps its semicolons'
    // fields ("cell A;0.1;0.2").
    if (IsPlainNumbers(line)) {
      fields.clear();
      return mixed();
    }
    return TrimmedEnd(fields, TDecimalMark::Point);
  }
  if (line.find('\t') != std::string_view::npos &&
      (decimalComma || (line.find(',') != std::string_view::npos &&
                        line.find('.') == std::string_view::npos))) {
    SplitAt(Trimmed(line), '\t', fields);
    return TrimmedEnd(fields, TDecimalMark::Comma);
  }
  if (decimalComma) {
    SplitAtBlanks(line, fields);
    return TrimmedEnd(fields, TDecimalMark::Comma);
  }
  return mixed();
}

std::optional<double> FieldNumber(std::string_view field, TDecimalMark mark) {
  return mark == TDecimalMark::Comma ? CommaNumber(field) : PointNumber(field);
}

}  // namespace ketrano
