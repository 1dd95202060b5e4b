#pragma once
// The units a measured curve's columns may be written in, one table: their spellings in headers
// and options, the quantity, and the factor to the unit the reader hands out (V for voltages, A
// for currents, A/cm² for current densities).

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ketrano {

enum class TUnit { V, mV, A, mA, uA, APerCm2, mAPerCm2 };

enum class TQuantity { Voltage, Current };

struct TUnitRow {
  TUnit Unit;
  TQuantity Quantity;
  double Factor;       // to V, A or A/cm²
  bool PerArea;        // a current density: times S [cm²] for a current
  std::string_view Text;  // as messages name it
};

const TUnitRow& UnitRow(TUnit unit);

// The unit a text names, blanks around it ignored: "mV", "mA/cm2", "mA/cm²", "mA cm-2", "µA",
// "uA"... Case counts ("MA" is no unit), except that "v" and "a" stand for "V" and "A".
std::optional<TUnit> UnitNamed(std::string_view text);

// Units asked for: a voltage unit, a current unit or both, separated by a comma ("mV,mA/cm2",
// "mA"), the form of ketrano-cli's --units.
struct TUnitChoice {
  std::optional<TUnit> Voltage;
  std::optional<TUnit> Current;
};

class EUnitChoiceError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Throws EUnitChoiceError, whose message names the text and the units known.
TUnitChoice ParseUnitChoice(std::string_view text);

}  // namespace ketrano
