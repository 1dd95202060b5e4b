#pragma once
// Every parameter of a cell once: its symbol, units, description and start text, where it lives,
// which roads take it, and what the fit does with it. Whatever lists parameters (the window's
// input rows, the command line's options and help, the batch's columns, the reports, the fit box,
// Python's defaults, signatures and docstrings) iterates over this table, so that a parameter is
// added as one row plus the physics that uses it.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "core/cell_model.h"

namespace ketrano {

// A parameter's place in kParameters and in TParameterValues.
enum class TParameterId : std::size_t { S, Jo, Jph, Rs, Rsh, n, T };

// The roads a parameter is taken by, as bits of TParameter::Roads.
enum TRoad : unsigned {
  // The window's input rows and the specified sweep: the seven parameters of TCellParameters, in
  // their specified order, always and only these.
  kFormRoad = 1u << 0,
  kBatchRoad = 1u << 1,  // a column of ketrano-cli --batch and of Python's frames
  kExactRoad = 1u << 2,  // the exact continuous curve and its figures
  kFitRoad = 1u << 3,    // the fit of a measured curve, as given or as fitted (TFitRole)
};

// What the fit of a measured curve does with a parameter.
enum class TFitRole {
  Given,   // a condition of the measurement, given like S and T, never fitted
  Fitted,  // found by the fit unless held at a value (--fix)
};

// The fit's own variable for a fitted parameter: the quantities the exact curve takes (currents
// rather than current densities; the saturation current as its logarithm, because it spans tens
// of decades; the shunt as a conductance, so that "no shunt" is the finite bound 0).
enum class TFitScale {
  None,           // not fitted
  LogOfCurrent,   // ln(value * S) [ln A], value a current density [A/cm^2]
  Current,        // value * S [A], value a current density [A/cm^2]
  Same,           // the value itself
  Reciprocal,     // 1 / value (a resistance [ohm] as a conductance [S])
};

struct TParameter {
  TParameterId Id;
  std::string_view Symbol;       // as the window's label writes it, without " =": "Rsh"
  std::string_view Unit;         // as the window's unit label writes it, without brackets: "Ω"
  std::string_view AsciiUnit;    // in ASCII, for outputs that programs read: "ohm"
  std::string_view Description;  // in words, lower case: "shunt resistance"
  std::string_view StartText;    // the window's text at start, "." as separator
  double TCellParameters::*Member;  // its member of TCellParameters; null when it has none
  unsigned Roads;                   // TRoad bits
  TFitRole FitRole;
  TFitScale FitScale;
  // The fit's bound on its own variable (TFitScale) and the rule a held value must keep, as the
  // fit's messages write it. Neither for a parameter that is not fitted.
  std::optional<double> FitLowerBound;
  std::string_view FitRange;
};

// The rows in TParameterId's order, which is the order of every list of parameters.
inline constexpr std::array<TParameter, 7> kParameters = {{
    {TParameterId::S, "S", "cm^2", "cm^2", "cell area", "0.5", &TCellParameters::S,
     kFormRoad | kBatchRoad | kExactRoad | kFitRoad, TFitRole::Given, TFitScale::None,
     std::nullopt, ""},
    {TParameterId::Jo, "Jo", "A/cm^2", "A/cm^2", "saturation current density", "1e-13",
     &TCellParameters::Jo, kFormRoad | kBatchRoad | kExactRoad | kFitRoad, TFitRole::Fitted,
     TFitScale::LogOfCurrent, std::nullopt, "Jo > 0"},
    {TParameterId::Jph, "Jph", "A/cm^2", "A/cm^2", "photocurrent density", "0.01",
     &TCellParameters::Jph, kFormRoad | kBatchRoad | kExactRoad | kFitRoad, TFitRole::Fitted,
     TFitScale::Current, 0.0, "Jph >= 0"},
    {TParameterId::Rs, "Rs", "Ω", "ohm", "series resistance", "10", &TCellParameters::Rs,
     kFormRoad | kBatchRoad | kExactRoad | kFitRoad, TFitRole::Fitted, TFitScale::Same, 0.0,
     "Rs >= 0"},
    {TParameterId::Rsh, "Rsh", "Ω", "ohm", "shunt resistance", "50000", &TCellParameters::Rsh,
     kFormRoad | kBatchRoad | kExactRoad | kFitRoad, TFitRole::Fitted, TFitScale::Reciprocal,
     0.0, "Rsh > 0"},
    // The fit's lower bound 0.01 is far below any diode's 1: it only keeps a ≠ 0.
    {TParameterId::n, "n", "", "", "ideality factor", "1", &TCellParameters::n,
     kFormRoad | kBatchRoad | kExactRoad | kFitRoad, TFitRole::Fitted, TFitScale::Same, 0.01,
     "n >= 0.01"},
    {TParameterId::T, "T", "K", "K", "temperature", "300", &TCellParameters::T,
     kFormRoad | kBatchRoad | kExactRoad | kFitRoad, TFitRole::Given, TFitScale::None,
     std::nullopt, ""},
}};

inline constexpr std::size_t kParameterCount = kParameters.size();

static_assert(
    [] {
      for (std::size_t i = 0; i < kParameters.size(); ++i) {
        if (kParameters[i].Id != static_cast<TParameterId>(i)) return false;
        const bool fitted = kParameters[i].FitRole == TFitRole::Fitted;
        if (fitted != (kParameters[i].FitScale != TFitScale::None)) return false;
        if (fitted && kParameters[i].FitRange.empty()) return false;
        if ((kParameters[i].Roads & kFormRoad) && kParameters[i].Member == nullptr) return false;
      }
      return true;
    }(),
    "kParameters is indexed by TParameterId; fitted rows, and only they, have a fit scale and a "
    "range; every row of the form has a member of TCellParameters");

constexpr const TParameter& ParameterRow(TParameterId id) {
  return kParameters[static_cast<std::size_t>(id)];
}

// How many rows a road takes.
constexpr std::size_t ParameterCount(unsigned road) {
  std::size_t count = 0;
  for (const TParameter& p : kParameters) count += (p.Roads & road) != 0;
  return count;
}

// The ids of the rows a road takes, in table order.
template <unsigned Road>
constexpr std::array<TParameterId, ParameterCount(Road)> ParametersOf() {
  std::array<TParameterId, ParameterCount(Road)> ids{};
  std::size_t k = 0;
  for (const TParameter& p : kParameters) {
    if (p.Roads & Road) ids[k++] = p.Id;
  }
  return ids;
}

// The form's rows are the seven members of TCellParameters, in the specified order S, Jo, Jph,
// Rs, Rsh, n, T, at the table's first places.
inline constexpr auto kFormParameters = ParametersOf<kFormRoad>();
static_assert(kFormParameters.size() == 7);
static_assert(
    [] {
      for (std::size_t i = 0; i < kFormParameters.size(); ++i) {
        if (kFormParameters[i] != static_cast<TParameterId>(i)) return false;
      }
      return true;
    }(),
    "the form's parameters come first in the table");

// The fitted rows, in table order: Jo, Jph, Rs, Rsh, n.
inline constexpr auto kFittedParameters = [] {
  constexpr std::size_t count = [] {
    std::size_t c = 0;
    for (const TParameter& p : kParameters) c += p.FitRole == TFitRole::Fitted;
    return c;
  }();
  std::array<TParameterId, count> ids{};
  std::size_t k = 0;
  for (const TParameter& p : kParameters) {
    if (p.FitRole == TFitRole::Fitted) ids[k++] = p.Id;
  }
  return ids;
}();

// One value per row, indexed by TParameterId: a cell as the exact road and the fit address it,
// by name rather than by position.
class TParameterValues {
 public:
  // Every row at its start value.
  TParameterValues();
  // The cell's seven; the rows beyond them at their start values.
  explicit TParameterValues(const TCellParameters& cell);

  double& operator[](TParameterId id) { return Values_[static_cast<std::size_t>(id)]; }
  double operator[](TParameterId id) const { return Values_[static_cast<std::size_t>(id)]; }
  const std::array<double, kParameterCount>& Array() const { return Values_; }

  // The form's seven.
  TCellParameters Cell() const;

  bool operator==(const TParameterValues&) const = default;

 private:
  std::array<double, kParameterCount> Values_{};
};

// The start value of a row: its start text read with "." as separator.
double StartValue(TParameterId id);

}  // namespace ketrano
