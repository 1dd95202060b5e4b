#pragma once
// Which columns of a measured curve's text hold what: the headings of a header line (a name and
// maybe a unit: "Voltage (V)", "I [mA]", "voltage_V", "J/(mA/cm2)"), the names that mean a
// voltage or a current, and columns chosen by number or name ("V,I", "1,3": the form of
// ketrano-cli's --columns).

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "formats/curve_units.h"

namespace ketrano {

// One heading of a header line.
struct THeading {
  std::string_view Text;       // the whole heading, blanks around it removed
  std::string_view Name;       // "Voltage" of "Voltage (V)"; empty for a unit alone ("[V]")
  std::optional<TUnit> Unit;   // a unit the reader knows, in brackets, after "_" or "/", or alone
};

THeading ParseHeading(std::string_view text);

// The headings of a header line (no line break): split at semicolons if it has any, else at tabs,
// else at commas, else at blanks, where a unit in brackets alone ("Voltage (V) Current (A)")
// belongs to the heading before it.
std::vector<THeading> SplitHeader(std::string_view line);

// Whether a heading's name, case-blind, means a voltage (V, U, Vd, Voltage, Volt, Bias,
// or any name holding "voltage") or a current (I, J, Id, Jd, Current, or any name holding
// "current").
bool NamesVoltage(std::string_view name);
bool NamesCurrent(std::string_view name);

// A column by its number (1 for the first) or by its heading: the whole heading or its name,
// case-blind.
struct TColumnRef {
  std::size_t Number = 0;  // 1 for the first; 0 when chosen by name
  std::string Name;

  std::string Quoted() const;  // "3" or "'Vd'", as messages name it
  bool operator==(const TColumnRef&) const = default;
};

// The voltage's column and the current's.
struct TColumnChoice {
  TColumnRef Voltage;
  TColumnRef Current;
  bool operator==(const TColumnChoice&) const = default;
};

class EColumnChoiceError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// "V,I", "1,3", "Voltage (V), Current (mA)": two columns separated by a comma, each a number
// from 1 or a name. Throws EColumnChoiceError, whose message names the text.
TColumnChoice ParseColumnChoice(std::string_view text);

// One column: a number from 1 or a name ("curve", "2"). Throws EColumnChoiceError.
TColumnRef ParseColumnRef(std::string_view text);

// The index (0 for the first) of `column` among `headings`; none when it names none of them or
// when it is a number beyond them.
std::optional<std::size_t> FindColumn(const TColumnRef& column,
                                      const std::vector<THeading>& headings);

// The columns of the voltage and the current that a header names: the first heading whose name
// means each, else the first whose unit is of each quantity; none unless both are found and
// differ.
struct TNamedColumns {
  std::size_t Voltage;
  std::size_t Current;
};
std::optional<TNamedColumns> NamedColumns(const std::vector<THeading>& headings);

}  // namespace ketrano
