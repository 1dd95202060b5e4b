#pragma once
// Every parameter of a cell once: its symbol, units, description and start text, where it lives,
// which roads take it, and what the fit does with it. Whatever lists parameters (the window's
// input rows, the command line's options and help, the batch's columns, the reports, the fit box,
// Python's defaults, signatures and docstrings) iterates over this table, so that a parameter is
// added as one row plus the physics that uses it.

#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/cell_model.h"

namespace ketrano {

// A parameter's place in kParameters and in TParameterValues.
enum class TParameterId : std::size_t { S, Jo, Jph, Rs, Rsh, n, T, J02, n2, Ns, Np, G };

// The roads a parameter is taken by, as bits of TParameter::Roads.
enum TRoad : unsigned {
  // The window's input rows and the stepping sweep: the seven parameters of TCellParameters, in
  // the form's order, always and only these.
  kFormRoad = 1u << 0,
  kBatchRoad = 1u << 1,  // a column of ketrano-cli --batch and of Python's frames
  kExactRoad = 1u << 2,  // the exact continuous curve and its figures
  // The fit's options take it, and its reports list it where the fit used it, as given or as
  // fitted (TFitRole). The fit itself takes every given row and the fitted rows of its model,
  // whether they have this bit or not.
  kFitRoad = 1u << 3,
};

// What the fit of a measured curve does with a parameter.
enum class TFitRole {
  Given,   // a condition of the measurement, given like S and T, never fitted
  Fitted,  // found by the fit of a model that takes it, unless held at a value (--fix)
  // Held at its start value by the fit of a model that takes it, unless the request frees it; a
  // convention of the model, as the recombination diode's n2 = 2.
  HeldUnlessFreed,
  // A condition the figures are referred to, given but no input of the model: the irradiance
  // that eta is measured against. The fit neither takes nor moves it.
  Condition,
};

// Whether the fit of a model that takes the row may move it.
constexpr bool IsFitted(TFitRole role) {
  return role == TFitRole::Fitted || role == TFitRole::HeldUnlessFreed;
}

// The fit's own variable for a fitted parameter: the quantities the exact curve takes (currents
// rather than current densities; the saturation current as its logarithm, because it spans tens
// of decades; the shunt as a conductance, so that "no shunt" is the finite bound 0).
// The currents are the module's: a density times the area of the Np strings in parallel, S Np.
enum class TFitScale {
  None,           // not fitted
  LogOfCurrent,   // ln(value * S * Np) [ln A], value a current density [A/cm^2]
  Current,        // value * S * Np [A], value a current density [A/cm^2]
  Same,           // the value itself
  Reciprocal,     // 1 / value (a resistance [ohm] as a conductance [S])
};

// The values the fit takes for a row, in the row's unit, both ends included: a given row (S, T,
// Ns, Np) or a held value outside is refused, and a fitted value is bounded to it. Wide enough
// for every real cell and module, and narrow enough that the fit's arithmetic stays finite (with
// S Np at most 1e12 cm^2, no current of a row exceeds 1e16 A, and Jo's 1e-300 keeps ln(Jo S Np)
// and Jo itself normal doubles). Max may be infinite (Rsh: no shunt).
struct TFitRange {
  double Min;
  double Max;
};

struct TParameter {
  TParameterId Id;
  std::string_view Symbol;       // as the window's label writes it, without " =": "Rsh"
  std::string_view Unit;         // as the window's unit label writes it, without brackets: "Ω"
  std::string_view AsciiUnit;    // in ASCII, for outputs that programs read: "ohm"
  std::string_view Description;  // in words, lower case: "shunt resistance"
  // The window's text at start, "." as separator; for a row without a field, the value every
  // road takes unless told otherwise.
  std::string_view StartText;
  double TCellParameters::*Member;  // its member of TCellParameters; null when it has none
  unsigned Roads;                   // TRoad bits
  TFitRole FitRole;
  TFitScale FitScale;
  TFitRange FitRange;  // FitRangeText (parameter_table.h) writes it for messages
};

// The rows in TParameterId's order, which is the order of every list of parameters.
inline constexpr std::array<TParameter, 12> kParameters = {{
    {TParameterId::S, "S", "cm^2", "cm^2", "cell area", "0.5", &TCellParameters::S,
     kFormRoad | kBatchRoad | kExactRoad | kFitRoad, TFitRole::Given, TFitScale::None,
     {1e-6, 1e6}},
    {TParameterId::Jo, "Jo", "A/cm^2", "A/cm^2", "saturation current density", "1e-13",
     &TCellParameters::Jo, kFormRoad | kBatchRoad | kExactRoad | kFitRoad, TFitRole::Fitted,
     TFitScale::LogOfCurrent, {1e-300, 1}},
    {TParameterId::Jph, "Jph", "A/cm^2", "A/cm^2", "photocurrent density", "0.01",
     &TCellParameters::Jph, kFormRoad | kBatchRoad | kExactRoad | kFitRoad, TFitRole::Fitted,
     TFitScale::Current, {0, 1e4}},
    {TParameterId::Rs, "Rs", "Ω", "ohm", "series resistance", "10", &TCellParameters::Rs,
     kFormRoad | kBatchRoad | kExactRoad | kFitRoad, TFitRole::Fitted, TFitScale::Same,
     {0, 1e9}},
    // Rsh = infinity is no shunt at all (the conductance 0).
    {TParameterId::Rsh, "Rsh", "Ω", "ohm", "shunt resistance", "50000", &TCellParameters::Rsh,
     kFormRoad | kBatchRoad | kExactRoad | kFitRoad, TFitRole::Fitted, TFitScale::Reciprocal,
     {1e-6, HUGE_VAL}},
    // The fit's lower bound 0.01 is far below any diode's 1: it only keeps a ≠ 0.
    {TParameterId::n, "n", "", "", "ideality factor", "1", &TCellParameters::n,
     kFormRoad | kBatchRoad | kExactRoad | kFitRoad, TFitRole::Fitted, TFitScale::Same,
     {0.01, 100}},
    {TParameterId::T, "T", "K", "K", "temperature", "300", &TCellParameters::T,
     kFormRoad | kBatchRoad | kExactRoad | kFitRoad, TFitRole::Given, TFitScale::None,
     {1, 1000}},
    // The second diode, of recombination: J02 = 0 is the one-diode cell, whose outputs these
    // defaults leave as they are. A run given J02 > 0 takes the exact road alone (the sweep
    // models one diode); the fit moves J02 and n2 in the two-diode model only.
    {TParameterId::J02, "J02", "A/cm^2", "A/cm^2", "second diode's saturation current density",
     "0", nullptr, kBatchRoad | kExactRoad | kFitRoad, TFitRole::Fitted, TFitScale::LogOfCurrent,
     {1e-300, 1}},
    {TParameterId::n2, "n2", "", "", "second diode's ideality factor", "2", nullptr,
     kBatchRoad | kExactRoad | kFitRoad, TFitRole::HeldUnlessFreed, TFitScale::Same,
     {0.01, 100}},
    // A module of identical cells: Ns in series make a string, Np strings in parallel. Its Rs and
    // Rsh are the whole module's, as a tracer measures them. A run of a module takes the exact
    // road alone (the sweep models one cell).
    {TParameterId::Ns, "Ns", "", "", "cells in series", "1", nullptr,
     kBatchRoad | kExactRoad | kFitRoad, TFitRole::Given, TFitScale::None, {1, 1e6}},
    {TParameterId::Np, "Np", "", "", "strings in parallel", "1", nullptr,
     kBatchRoad | kExactRoad | kFitRoad, TFitRole::Given, TFitScale::None, {1, 1e6}},
    // The irradiance eta is referred to: the incident power density is G / 10^4 W/cm^2. It
    // changes eta alone, not the cell (a cell at other light is a translation). The stepping
    // sweep's eta is at 1000 W/m^2, so a run given another G takes the exact road alone. The fit
    // neither takes nor checks it (its rule is the exact road's): its range says only G >= 0.
    {TParameterId::G, "G", "W/m²", "W/m^2", "irradiance eta is referred to", "1000", nullptr,
     kBatchRoad | kExactRoad | kFitRoad, TFitRole::Condition, TFitScale::None, {0, HUGE_VAL}},
}};

inline constexpr std::size_t kParameterCount = kParameters.size();

static_assert(
    [] {
      for (std::size_t i = 0; i < kParameters.size(); ++i) {
        if (kParameters[i].Id != static_cast<TParameterId>(i)) return false;
        const bool fitted = IsFitted(kParameters[i].FitRole);
        if (fitted != (kParameters[i].FitScale != TFitScale::None)) return false;
        const TFitRange& range = kParameters[i].FitRange;
        if (!(range.Min >= 0 && range.Min < range.Max)) return false;
        if ((kParameters[i].Roads & kFormRoad) && kParameters[i].Member == nullptr) return false;
      }
      return true;
    }(),
    "kParameters is indexed by TParameterId; fitted rows, and only they, have a fit scale; every "
    "range is of values from 0 up; every row of the form has a member of TCellParameters");

constexpr const TParameter& ParameterRow(TParameterId id) {
  return kParameters[static_cast<std::size_t>(id)];
}

// Whether a value lies in the row's FitRange; false for a NaN.
constexpr bool InFitRange(const TParameter& row, double value) {
  return value >= row.FitRange.Min && value <= row.FitRange.Max;
}

// The row's range as messages write it: "S from 1e-6 to 1e6 cm^2", "n from 0.01 to 100", "Rsh
// from 1e-6 to infinity ohm".
std::string FitRangeText(const TParameter& row);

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

// The form's rows are the seven members of TCellParameters, in the form's order S, Jo, Jph,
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

// How many rows a fit may move, of those with the road bits `road` (every row for 0).
constexpr std::size_t FittedCount(unsigned road) {
  std::size_t count = 0;
  for (const TParameter& p : kParameters) {
    count += IsFitted(p.FitRole) && (road == 0 || (p.Roads & road));
  }
  return count;
}

// Their ids, in table order.
template <unsigned Road>
constexpr std::array<TParameterId, FittedCount(Road)> FittedOf() {
  std::array<TParameterId, FittedCount(Road)> ids{};
  std::size_t k = 0;
  for (const TParameter& p : kParameters) {
    if (IsFitted(p.FitRole) && (Road == 0 || (p.Roads & Road))) ids[k++] = p.Id;
  }
  return ids;
}

// Every row a fit may move, in table order: Jo, Jph, Rs, Rsh, n, J02, n2.
inline constexpr auto kFittedRows = FittedOf<0>();
// Those the fit's options and reports take (the fit road): all of them. They come first among
// kFittedRows, so that a fit parameter (fit.h) has one index in both.
inline constexpr auto kFittedParameters = FittedOf<kFitRoad>();
static_assert(
    [] {
      for (std::size_t j = 0; j < kFittedParameters.size(); ++j) {
        if (kFittedParameters[j] != kFittedRows[j]) return false;
      }
      return true;
    }(),
    "the fit road's fitted rows come first among the fitted rows");

// One value per row, indexed by TParameterId: a cell as the exact road and the fit address it,
// by name rather than by position.
class TParameterValues {
 public:
  // Every row at its start value: a single cell (Ns = Np = 1) without a second diode (J02 = 0).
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
