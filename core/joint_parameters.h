#pragma once
// The parameters a fit of curves measured at several irradiances and temperatures finds: the
// reference cell's Jo, Jph, Rs, Rsh and n at the reference conditions (the parameter table's rows,
// with their symbols, units, fit scales and bounds), and the De Soto translation's coefficients
// alpha and Eg_ref (desoto_translation.h). Whatever lists them (the fit's checks, its result, the
// reports) iterates over this table.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "core/desoto_translation.h"
#include "core/parameter_table.h"

namespace ketrano {

// The place of a parameter in kJointParameters; the first five are the table's fitted rows of
// the fit road (TFitParameter's first five) in their order.
enum class TJointParameter { Jo, Jph, Rs, Rsh, n, Alpha, BandGap };

struct TJointParameterRow {
  TJointParameter Id;
  std::string_view Symbol;       // "alpha"
  std::string_view Unit;         // in ASCII: "A/(cm^2 K)"
  std::string_view Description;  // in words, lower case
  // Fitted, or held at the request's band gap unless freed (Eg_ref).
  TFitRole FitRole;
  // The fit's variable: for alpha the current alpha S Np [A/K], as Jph's is Jph S Np.
  TFitScale FitScale;
  // For the coefficients: the fit's bound on the variable and the rule a held value must keep.
  // The cell's rows take their row's FitRange instead (JointVariableBounds, joint_fit.cc).
  std::optional<double> FitLowerBound;
  std::string_view FitRange;
};

// The reference cell's row of the parameter table, in the joint fit's terms.
constexpr TJointParameterRow FromCellRow(TJointParameter id, TParameterId row) {
  const TParameter& p = ParameterRow(row);
  return {id, p.Symbol, p.AsciiUnit, p.Description, p.FitRole, p.FitScale, std::nullopt, ""};
}

inline constexpr std::array<TJointParameterRow, 7> kJointParameters = {{
    FromCellRow(TJointParameter::Jo, TParameterId::Jo),
    FromCellRow(TJointParameter::Jph, TParameterId::Jph),
    FromCellRow(TJointParameter::Rs, TParameterId::Rs),
    FromCellRow(TJointParameter::Rsh, TParameterId::Rsh),
    FromCellRow(TJointParameter::n, TParameterId::n),
    {TJointParameter::Alpha, "alpha", "A/(cm^2 K)", "temperature coefficient of Jph",
     TFitRole::Fitted, TFitScale::Current, std::nullopt, "alpha finite"},
    // Eg_ref = 0 leaves Jo's temperature factor (T/T_ref)^3 alone: the bound keeps the
    // translation's rule Eg_ref > 0 but for that limit.
    {TJointParameter::BandGap, "Eg", "eV", "band gap at the reference temperature",
     TFitRole::HeldUnlessFreed, TFitScale::Same, 0.0, "Eg > 0"},
}};

inline constexpr std::size_t kJointParameterCount = kJointParameters.size();

// The reference cell's five, by TJointParameter's first places.
inline constexpr std::array<TParameterId, 5> kJointCellRows = {
    TParameterId::Jo, TParameterId::Jph, TParameterId::Rs, TParameterId::Rsh, TParameterId::n};

static_assert(
    [] {
      for (std::size_t j = 0; j < kJointParameters.size(); ++j) {
        if (kJointParameters[j].Id != static_cast<TJointParameter>(j)) return false;
        if (kJointParameters[j].FitScale == TFitScale::None) return false;
      }
      for (std::size_t j = 0; j < kJointCellRows.size(); ++j) {
        if (kJointCellRows[j] != kFittedParameters[j]) return false;
        if (kJointParameters[j].Symbol != ParameterRow(kJointCellRows[j]).Symbol) return false;
      }
      return true;
    }(),
    "kJointParameters is indexed by TJointParameter and starts with the fit road's fitted rows");

constexpr const TJointParameterRow& JointParameterRow(TJointParameter id) {
  return kJointParameters[static_cast<std::size_t>(id)];
}

// The row of the parameter table a joint parameter is, if any.
constexpr std::optional<TParameterId> CellRowOf(TJointParameter id) {
  const auto j = static_cast<std::size_t>(id);
  if (j < kJointCellRows.size()) return kJointCellRows[j];
  return std::nullopt;
}

// One value, one flag for each, by TJointParameter.
using TJointValues = std::array<std::optional<double>, kJointParameterCount>;
using TJointFlags = std::array<bool, kJointParameterCount>;
// The fit's variables, by TJointParameter, in their fit scales.
using TJointVariables = std::array<double, kJointParameterCount>;

// A reference cell (S, Jo, Jph, Rs, Rsh, n at T_ref) and its coefficients, as TranslateCell
// takes them.
struct TJointReference {
  TCellParameters Cell;
  TDeSotoCoefficients Coefficients;
};

// The value of a joint parameter in its unit, in a reference (TJointReference, const or not).
template <class TReference>
constexpr auto& ValueOf(TReference& reference, TJointParameter id) {
  switch (id) {
    case TJointParameter::Alpha:
      return reference.Coefficients.Alpha;
    case TJointParameter::BandGap:
      return reference.Coefficients.BandGap;
    default:
      break;
  }
  return reference.Cell.*ParameterRow(*CellRowOf(id)).Member;
}

}  // namespace ketrano
