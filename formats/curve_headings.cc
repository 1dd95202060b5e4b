/*
 * Turns header lines into headings and written column choices into references, then matches them
 * to column indices. SplitHeader cuts a line and passes each piece to ParseHeading, which parts
 * name from unit; FindColumn looks up one reference, and NamedColumns picks both columns from
 * names and units. A heading's Text and Name are views into the given line, whose characters must
 * outlive them, while a TColumnRef owns its name.
 */
#include "formats/curve_headings.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace ketrano {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameCaseBlind(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

bool HoldsCaseBlind(std::string_view text, std::string_view word) {
  if (word.size() > text.size()) return false;
  for (std::size_t at = 0; at + word.size() <= text.size(); ++at) {
    if (SameCaseBlind(text.substr(at, word.size()), word)) return true;
  }
  return false;
}

constexpr std::array<std::string_view, 6> kVoltageNames = {"v", "u", "vd", "volt", "volts", "bias"};
constexpr std::array<std::string_view, 4> kCurrentNames = {"i", "j", "id", "jd"};

// Short names must match whole, as a search inside would find "v" in "level" or "i" in "time";
// only the long word may stand anywhere.
bool NamedBy(std::string_view name, const auto& names, std::string_view word) {
  return HoldsCaseBlind(name, word) ||
         std::any_of(names.begin(), names.end(),
                     [&](std::string_view n) { return SameCaseBlind(name, n); });
}

// A unit in brackets at the end: "Voltage (V)" -> "Voltage", "V"; "J/(mA/cm2)" -> "J", "mA/cm2".
bool SplitBracketed(std::string_view text, std::string_view& name, std::string_view& unit) {
  if (text.size() < 2 || (text.back() != ')' && text.back() != ']')) return false;
  const char open = text.back() == ')' ? '(' : '[';
  // For "J/(mA/cm2)" `at` is 2, so the name is "J/" until its slash is dropped, and the unit is
  // the 6 characters from index 3. The closing bracket comes after `at`, so the length below can't
  // wrap.
  const std::size_t at = text.rfind(open);
  if (at == std::string_view::npos) return false;
  name = Trimmed(text.substr(0, at));
  if (!name.empty() && (name.back() == '/' || name.back() == '_')) {
    name = Trimmed(name.substr(0, name.size() - 1));
  }
  unit = Trimmed(text.substr(at + 1, text.size() - at - 2));
  return true;
}

// Fails on an empty text, a sign or a value too large for std::size_t; ParseColumnRef then takes
// any text left as a name.
bool IsNumber(std::string_view text) {
  std::size_t value = 0;
  const auto [ptr, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && ptr == text.data() + text.size();
}

}  // namespace

THeading ParseHeading(std::string_view text) {
  THeading heading;
  heading.Text = Trimmed(text);
  heading.Name = heading.Text;
  std::string_view name, unit;
  if (SplitBracketed(heading.Text, name, unit)) {
    heading.Name = name;
    heading.Unit = UnitNamed(unit);
    return heading;
  }
  // Tried before the split below, so that a known unit which itself holds a slash is not cut in
  // two.
  if ((heading.Unit = UnitNamed(heading.Text))) {
    heading.Name = {};
    return heading;
  }
  // "voltage_V", "I/mA": the unit after the first "_" or "/" that leaves one.
  for (std::size_t at = heading.Text.find_first_of("_/"); at != std::string_view::npos;
       at = heading.Text.find_first_of("_/", at + 1)) {
    // Going from the left tries the longest rest first: "J_mA/cm2" is tested as "mA/cm2" before
    // "cm2", which would leave "J_mA" as the name.
    if (const auto known = UnitNamed(heading.Text.substr(at + 1))) {
      heading.Name = Trimmed(heading.Text.substr(0, at));
      heading.Unit = known;
      return heading;
    }
  }
  return heading;
}

std::vector<THeading> SplitHeader(std::string_view line) {
  std::vector<THeading> headings;
  for (const char separator : {';', '\t', ','}) {
    if (line.find(separator) == std::string_view::npos) continue;
    for (;;) {
      const std::size_t at = line.find(separator);
      headings.push_back(ParseHeading(line.substr(0, at)));
      if (at == std::string_view::npos) break;
      line.remove_prefix(at + 1);
    }
    // A separator at the line's end adds no column: "V,I," gives two headings. Empty ones before
    // it stay, so "V,,I" keeps its current at index 2.
    if (headings.size() > 1 && headings.back().Text.empty()) headings.pop_back();
    return headings;
  }
  // Blanks: a bracketed unit alone joins the word before it.
  std::size_t pos = 0;
  const char* wordStart = nullptr;
  while (pos < line.size()) {
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    if (pos == line.size()) break;
    const std::size_t start = pos;
    while (pos < line.size() && !IsBlank(line[pos])) ++pos;
    const std::string_view word = line.substr(start, pos - start);
    const bool unitAlone = word.size() > 2 && (word.front() == '(' || word.front() == '[') &&
                           (word.back() == ')' || word.back() == ']');
    // The heading is parsed again from its first word to this bracket, so "Voltage" becomes
    // "Voltage (V)". A null wordStart means there is no heading yet for back() to replace, and the
    // bracket starts its own.
    if (unitAlone && wordStart != nullptr) {
      headings.back() = ParseHeading(
          std::string_view(wordStart, static_cast<std::size_t>(word.end() - wordStart)));
    } else {
      headings.push_back(ParseHeading(word));
      wordStart = word.data();
    }
  }
  return headings;
}

bool NamesVoltage(std::string_view name) { return NamedBy(name, kVoltageNames, "voltage"); }

bool NamesCurrent(std::string_view name) { return NamedBy(name, kCurrentNames, "current"); }

std::string TColumnRef::Quoted() const {
  return Number != 0 ? std::to_string(Number) : "'" + Name + "'";
}

TColumnRef ParseColumnRef(std::string_view text) {
  const std::string_view trimmed = Trimmed(text);
  TColumnRef column;
  if (IsNumber(trimmed)) {
    std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), column.Number);
    // 0 marks a choice by name in TColumnRef, so it can't pass as a number.
    if (column.Number == 0) {
      throw EColumnChoiceError("columns are numbered from 1: '" + std::string(text) + "'");
    }
    return column;
  }
  // An empty name would match a heading with empty text in FindColumn.
  if (trimmed.empty()) {
    throw EColumnChoiceError("a column is a number from 1 or a header's name: '" +
                             std::string(text) + "'");
  }
  column.Name = trimmed;
  return column;
}

TColumnChoice ParseColumnChoice(std::string_view text) {
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos || text.find(',', comma + 1) != std::string_view::npos) {
    throw EColumnChoiceError(
        "not two columns, voltage then current, each a number from 1 or a header's name: '" +
        std::string(text) + "'");
  }
  TColumnChoice choice{ParseColumnRef(text.substr(0, comma)),
                       ParseColumnRef(text.substr(comma + 1))};
  // The parsed references are compared, so "2,02" is refused as well as "2,2".
  if (choice.Voltage == choice.Current) {
    throw EColumnChoiceError("the voltage and the current need two columns, not one: '" +
                             std::string(text) + "'");
  }
  return choice;
}

std::optional<std::size_t> FindColumn(const TColumnRef& column,
                                      const std::vector<THeading>& headings) {
  if (column.Number != 0) {
    if (column.Number > headings.size()) return std::nullopt;
    return column.Number - 1;
  }
  for (std::size_t i = 0; i < headings.size(); ++i) {
    // The leftmost match wins. A unit alone has no name and is found by its text, such as "[V]".
    if (SameCaseBlind(headings[i].Text, column.Name) ||
        (!headings[i].Name.empty() && SameCaseBlind(headings[i].Name, column.Name))) {
      return i;
    }
  }
  return std::nullopt;
}

std::optional<TNamedColumns> NamedColumns(const std::vector<THeading>& headings) {
  const auto find = [&](bool (*names)(std::string_view), TQuantity quantity) {
    std::optional<std::size_t> byUnit;
    for (std::size_t i = 0; i < headings.size(); ++i) {
      // A name wins even over a unit seen further left: in "Reference (V), Vd (V), I (A)" byUnit
      // is 0 for the voltage, yet index 1 is returned.
      if (!headings[i].Name.empty() && names(headings[i].Name)) return std::optional(i);
      if (!byUnit && headings[i].Unit && UnitRow(*headings[i].Unit).Quantity == quantity) {
        byUnit = i;
      }
    }
    return byUnit;
  };
  const auto voltage = find(NamesVoltage, TQuantity::Voltage);
  const auto current = find(NamesCurrent, TQuantity::Current);
  // One heading can answer to both, as "Current at peak voltage" does, but can't serve as two
  // columns.
  if (!voltage || !current || *voltage == *current) return std::nullopt;
  return TNamedColumns{*voltage, *current};
}

}  // namespace ketrano
