#pragma once
// A cell carried to another irradiance and temperature (core/desoto_translation.h) as data, the
// road that ketrano-cli's --at and its batch's at_G and at_T columns, and Python's translate,
// take: the cell's seven texts (its T is the reference temperature T_ref), the texts of the
// translation's coefficients and of the target in; the translated cell and its exact figures,
// eta referred to the target's irradiance, out.
//
// The coefficients and the target are each a row of a table below, so that the options, the
// columns, the keywords and the help are made from it.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/cell_model.h"
#include "core/decimal_separator.h"
#include "core/desoto_translation.h"
#include "core/exact_figures.h"
#include "core/parameters.h"
#include "report/exact_rows.h"
#include "report/report_error.h"

namespace ketrano {

// The coefficients a translation takes besides the cell, by their place in kCoefficients.
enum class TCoefficient { Alpha, AlphaPercent, BandGap, BandGapSlope, ReferenceIrradiance };

struct TCoefficientRow {
  TCoefficient Id;
  std::string_view Symbol;       // a batch's column and Python's keyword: "alpha_percent"
  std::string_view Option;       // ketrano-cli's: "--alpha-percent"
  std::string_view Unit;         // in ASCII
  std::string_view Description;  // in words, lower case
  // The value taken when no text is given; none for alpha in %/K, which alpha's covers.
  std::optional<double> Default;
};

inline constexpr std::array<TCoefficientRow, 5> kCoefficients = {{
    {TCoefficient::Alpha, "alpha", "--alpha", "A/(cm^2 K)",
     "temperature coefficient of Jph at the reference irradiance", 0.0},
    {TCoefficient::AlphaPercent, "alpha_percent", "--alpha-percent", "%/K",
     "temperature coefficient of Jph in percent of the cell's Jph, as data sheets give Isc's",
     std::nullopt},
    {TCoefficient::BandGap, "Eg", "--Eg", "eV", "band gap at the cell's T", kSiliconBandGap},
    {TCoefficient::BandGapSlope, "dEgdT", "--dEgdT", "1/K",
     "temperature slope of the band gap, relative to Eg", kSiliconBandGapSlope},
    {TCoefficient::ReferenceIrradiance, "Gref", "--Gref", "W/m^2",
     "irradiance the cell's parameters hold at", kReferenceIrradiance},
}};

static_assert(
    [] {
      for (std::size_t i = 0; i < kCoefficients.size(); ++i) {
        if (kCoefficients[i].Id != static_cast<TCoefficient>(i)) return false;
      }
      return true;
    }(),
    "kCoefficients is indexed by TCoefficient");

constexpr const TCoefficientRow& CoefficientRow(TCoefficient id) {
  return kCoefficients[static_cast<std::size_t>(id)];
}

// The target's two values, by their place in kTargets.
enum class TTarget { Irradiance, Temperature };

struct TTargetRow {
  TTarget Id;
  std::string_view Symbol;  // as --at G=...,T=... names it
  std::string_view Column;  // a batch's column and Python's keyword: "at_G"
  std::string_view Unit;    // in ASCII
  std::string_view Description;
};

inline constexpr std::array<TTargetRow, 2> kTargets = {{
    {TTarget::Irradiance, "G", "at_G", "W/m^2", "irradiance translated to"},
    {TTarget::Temperature, "T", "at_T", "K", "temperature translated to"},
}};

static_assert(kTargets[0].Id == TTarget::Irradiance && kTargets[1].Id == TTarget::Temperature);

// Texts by TCoefficient: an absent one takes the row's default.
using TCoefficientTexts = std::array<std::optional<std::string>, kCoefficients.size()>;
// Texts by TTarget: an absent one takes the reference's own (G_ref, T_ref).
using TTargetTexts = std::array<std::optional<std::string>, kTargets.size()>;

// What a translation says when alpha was not given and the temperature changes.
inline constexpr std::string_view kNoAlphaNote =
    "alpha is not given: Jph is taken not to change with T (alpha = 0)";

// The coefficients of a translation from their texts (with the reference cell's Jph for alpha
// in %/K), or the first failure: a text that is no number (kind Conversion) or above the double
// range (kind Overflow), its message after the row's symbol ("Eg: ..."), in table order; alpha
// and alpha_percent both given (kind Validation). The translation itself checks the values.
struct TCoefficientValues {
  TDeSotoCoefficients Coefficients;
  bool AlphaGiven = false;
};

// The text of the reference cell's T where none is given: the standard test temperature,
// 298.15 K (kStandardTestConditions), not the form's start text. The cell carried to other
// conditions is the reference cell.
std::string ReferenceTemperatureText();

std::optional<TReportError> ConvertCoefficients(const TCoefficientTexts& texts,
                                                const TDecimalSeparator& separator,
                                                double referenceJph, TCoefficientValues& out);

// The cell of the seven texts as a run converts and checks them (ParseParameters, then the
// window's rules: kind Validation), or the first failure.
std::optional<TReportError> ConvertCell(const TParameterTexts& texts,
                                        const TDecimalSeparator& separator,
                                        TCellParameters& cell);

struct TTranslationReport {
  std::optional<TCellParameters> Reference;  // once converted and checked; its T is T_ref
  std::optional<TCoefficientValues> Coefficients;
  std::optional<TConditions> Target;
  std::optional<TCellParameters> Cell;  // the translated cell, when the model gives one
  // Its exact figures, eta referred to the target's irradiance on S; absent where the cell has
  // none (it does not generate).
  std::optional<TExactFigures> Exact;
  std::optional<TReportError> Error;

  // Whether kNoAlphaNote applies: alpha not given, and a target temperature other than T_ref.
  bool NoAlpha() const;
};

// Converts the cell's texts and checks them (ConvertCell), the coefficients' (ConvertCoefficients)
// and the target's (absent: G_ref and T_ref; messages after "at_G: " and "at_T: "), translates
// (TranslateCell; a refusal of the inputs is kind Validation, of the results kind Overflow, with
// the refusal's message) and takes the translated cell's exact figures. Never throws for bad
// input: the first failure goes into Error and ends the report there.
TTranslationReport TranslateTexts(const TParameterTexts& cell,
                                  const TCoefficientTexts& coefficients,
                                  const TTargetTexts& target,
                                  const TDecimalSeparator& separator = {});

// A translation of a converted cell with converted coefficients, as TranslateTexts goes on.
TTranslationReport TranslateValues(const TCellParameters& reference,
                                   const TCoefficientValues& coefficients,
                                   const TConditions& target);

// The refusal as a report's error: kind Validation for the inputs, Overflow for the results.
TReportError RefusalError(TTranslationRefusal refusal);

}  // namespace ketrano
