/*
 * Maps between units and their texts through two compile-time tables: kUnits holds one row of
 * properties per unit, kSpellings the texts that name it. UnitNamed trims blanks and looks a text
 * up among the spellings. ParseUnitChoice calls it for each comma-separated item, then asks
 * UnitRow for the quantity to decide which half of the choice the unit fills. A spelling the
 * second table lacks is an unknown unit.
 */
#include "formats/curve_units.h"

#include <array>

namespace ketrano {

namespace {

constexpr std::array<TUnitRow, 7> kUnits = {{
    {TUnit::V, TQuantity::Voltage, 1, false, "V"},
    {TUnit::mV, TQuantity::Voltage, 1e-3, false, "mV"},
    {TUnit::A, TQuantity::Current, 1, false, "A"},
    {TUnit::mA, TQuantity::Current, 1e-3, false, "mA"},
    {TUnit::uA, TQuantity::Current, 1e-6, false, "µA"},
    {TUnit::APerCm2, TQuantity::Current, 1, true, "A/cm²"},
    {TUnit::mAPerCm2, TQuantity::Current, 1e-3, true, "mA/cm²"},
}};

// Evaluated only at compile time; a row put out of the enum's order stops the build instead of
// giving a unit its neighbour's factor.
constexpr bool InEnumOrder() {
  for (std::size_t i = 0; i < kUnits.size(); ++i) {
    if (static_cast<std::size_t>(kUnits[i].Unit) != i) return false;
  }
  return true;
}
static_assert(InEnumOrder(), "UnitRow indexes kUnits by TUnit");

struct TSpelling {
  std::string_view Text;
  TUnit Unit;
};

// Every spelling a header or an option may use; "µ" as the micro sign (U+00B5) and as the Greek
// mu (U+03BC), "²" as U+00B2.
constexpr std::array<TSpelling, 21> kSpellings = {{
    {"V", TUnit::V},
    {"v", TUnit::V},
    {"mV", TUnit::mV},
    {"A", TUnit::A},
    {"a", TUnit::A},
    {"mA", TUnit::mA},
    {"uA", TUnit::uA},
    {"\xC2\xB5" "A", TUnit::uA},
    {"\xCE\xBC" "A", TUnit::uA},
    {"A/cm2", TUnit::APerCm2},
    {"A/cm\xC2\xB2", TUnit::APerCm2},
    {"A/cm^2", TUnit::APerCm2},
    {"A cm-2", TUnit::APerCm2},
    {"A cm^-2", TUnit::APerCm2},
    {"Acm-2", TUnit::APerCm2},
    {"mA/cm2", TUnit::mAPerCm2},
    {"mA/cm\xC2\xB2", TUnit::mAPerCm2},
    {"mA/cm^2", TUnit::mAPerCm2},
    {"mA cm-2", TUnit::mAPerCm2},
    {"mA cm^-2", TUnit::mAPerCm2},
    {"mAcm-2", TUnit::mAPerCm2},
}};

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::string KnownUnits() {
  std::string list;
  for (const TUnitRow& row : kUnits) list += (list.empty() ? "" : ", ") + std::string(row.Text);
  return list;
}

}  // namespace

// The index is not checked: `unit` must be one of the enumerators.
const TUnitRow& UnitRow(TUnit unit) { return kUnits[static_cast<std::size_t>(unit)]; }

std::optional<TUnit> UnitNamed(std::string_view text) {
  text = Trimmed(text);
  for (const TSpelling& s : kSpellings) {
    if (s.Text == text) return s.Unit;
  }
  return std::nullopt;
}

TUnitChoice ParseUnitChoice(std::string_view text) {
  // Quotes the whole text, not the item at fault, since `text` is never shortened.
  const auto fail = [&] {
    return EUnitChoiceError("not a voltage unit, a current unit or both, comma-separated (" +
                            KnownUnits() + "): '" + std::string(text) + "'");
  };
  TUnitChoice choice;
  std::string_view rest = text;
  for (int item = 0; item < 2 && !rest.empty(); ++item) {
    const std::size_t comma = rest.find(',');
    const std::optional<TUnit> unit = UnitNamed(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    if (!unit) throw fail();
    std::optional<TUnit>& slot =
        UnitRow(*unit).Quantity == TQuantity::Voltage ? choice.Voltage : choice.Current;
    // Two units of one quantity are refused, as in "V,mV"; the order is free, so "mA,V" passes.
    if (slot) throw fail();
    slot = unit;
    // A comma with nothing after it, as in "mV,", leaves `rest` empty just as a last item does;
    // only `comma` tells them apart.
    if (comma != std::string_view::npos && rest.empty()) throw fail();
  }
  // Left-over text means a third item; both slots empty means an empty text, for which the loop
  // never ran.
  if (!rest.empty() || (!choice.Voltage && !choice.Current)) throw fail();
  return choice;
}

}  // namespace ketrano
