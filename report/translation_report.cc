/*
 * Carries a cell given as texts to other conditions, in steps that each end the report at the
 * first failure: the cell, then the coefficients, which need the cell's Jph, then the target,
 * whose defaults come from both. TranslateValues takes over once all are numbers, and a caller
 * with converted values can enter there. What was converted before a failure stays in the report,
 * but Target is set by TranslateValues alone, so a target text that fails leaves it absent.
 */
#include "report/translation_report.h"

#include <array>
#include <charconv>

#include <algorithm>

#include "core/float_faults.h"
#include "report/text_value.h"

namespace ketrano {

std::string ReferenceTemperatureText() {
  // to_chars writes the shortest text that reads back to the same double, which fits in 32
  // characters, and no terminating null, so the string is built from the two pointers.
  std::array<char, 32> text{};
  const auto end = std::to_chars(text.data(), text.data() + text.size(),
                                 kStandardTestConditions.Temperature).ptr;
  return std::string(text.data(), end);
}

namespace {

// The prefix of a message about a row's text: "Eg: ".
std::string Prefix(std::string_view symbol) { return std::string(symbol) + ": "; }

}  // namespace

std::optional<TReportError> ConvertCoefficients(const TCoefficientTexts& texts,
                                                const TDecimalSeparator& separator,
                                                double referenceJph, TCoefficientValues& out) {
  std::array<std::optional<double>, kCoefficients.size()> values;
  for (const TCoefficientRow& row : kCoefficients) {
    const auto i = static_cast<std::size_t>(row.Id);
    if (!texts[i]) {
      // May store none: alpha_percent has no default, so its value may be read only after given()
      // has found a text.
      values[i] = row.Default;
      continue;
    }
    double value = 0;
    if (auto error = ConvertText(*texts[i], separator, value, std::nullopt, Prefix(row.Symbol))) {
      return error;
    }
    values[i] = value;
  }
  const auto given = [&](TCoefficient id) { return texts[static_cast<std::size_t>(id)]; };
  const auto value = [&](TCoefficient id) { return *values[static_cast<std::size_t>(id)]; };
  using enum TCoefficient;
  // Checked after the loop, so a text that does not convert is reported before the clash of the
  // two.
  if (given(Alpha) && given(AlphaPercent)) {
    return TReportError{TErrorKind::Validation,
                        std::string(CoefficientRow(Alpha).Symbol) + " and " +
                            std::string(CoefficientRow(AlphaPercent).Symbol) +
                            " cannot both be given"};
  }
  // A text of "0" counts as given though it equals the default, which keeps NoAlpha false for it.
  out.AlphaGiven = given(Alpha) || given(AlphaPercent);
  // The percentage is of the reference cell's Jph: 0.05 %/K of 0.04 A/cm^2 is 2e-5 A/(cm^2 K).
  out.Coefficients.Alpha =
      given(AlphaPercent) ? AlphaFromPercent(value(AlphaPercent), referenceJph) : value(Alpha);
  out.Coefficients.BandGap = value(BandGap);
  out.Coefficients.BandGapSlope = value(BandGapSlope);
  out.Coefficients.ReferenceIrradiance = value(ReferenceIrradiance);
  return std::nullopt;
}

std::optional<TReportError> ConvertCell(const TParameterTexts& texts,
                                        const TDecimalSeparator& separator,
                                        TCellParameters& cell) {
  // Filled in row order while ParseParameters reads, and still readable here after it throws.
  std::array<std::optional<double>, kFormParameters.size()> converted;
  try {
    cell = ParseParameters(texts, separator, &converted);
  } catch (const EConvertError& error) {
    // The first slot without a value is the row whose text failed: with two rows converted the
    // index is 2, and the error names kFormParameters[2].
    const auto unread = std::find(converted.begin(), converted.end(), std::nullopt);
    return TReportError{TErrorKind::Conversion, error.Message(),
                        kFormParameters[static_cast<std::size_t>(unread - converted.begin())]};
  } catch (const EMathError&) {
    const auto unread = std::find(converted.begin(), converted.end(), std::nullopt);
    return TReportError{TErrorKind::Overflow, std::string(kOverflowMessage),
                        kFormParameters[static_cast<std::size_t>(unread - converted.begin())]};
  }
  // `cell` is already overwritten when a rule fails, so a caller may use it only when no error
  // comes back.
  if (std::optional<std::string> broken = ValidateParameters(cell)) {
    return TReportError{TErrorKind::Validation, std::move(*broken)};
  }
  return std::nullopt;
}

// False for a report that ended before its target was set. The temperatures are compared exactly,
// so a target text that reads to the reference's own double is no change.
bool TTranslationReport::NoAlpha() const {
  return Coefficients && !Coefficients->AlphaGiven && Reference && Target &&
         Target->Temperature != Reference->T;
}

TReportError RefusalError(TTranslationRefusal refusal) {
  using enum TTranslationRefusal;
  // A refusal not listed here becomes a Validation error, so one that concerns a computed value
  // has to be added to this list.
  const bool ofResult = refusal == Photocurrent || refusal == SaturationCurrent ||
                        refusal == Shunt;
  return TReportError{ofResult ? TErrorKind::Overflow : TErrorKind::Validation,
                      std::string(RefusalMessage(refusal))};
}

TTranslationReport TranslateValues(const TCellParameters& reference,
                                   const TCoefficientValues& coefficients,
                                   const TConditions& target) {
  TTranslationReport report;
  // The inputs go in before the translation, so a refused report still shows what was asked.
  report.Reference = reference;
  report.Coefficients = coefficients;
  report.Target = target;
  const TTranslation translation = TranslateCell(reference, coefficients.Coefficients, target);
  if (!translation.Cell) {
    report.Error = RefusalError(translation.Refusal);
    return report;
  }
  report.Cell = translation.Cell;
  report.Exact = ExactFigures(*report.Cell, PowerDensityOf(target.Irradiance));
  return report;
}

TTranslationReport TranslateTexts(const TParameterTexts& cell,
                                  const TCoefficientTexts& coefficients,
                                  const TTargetTexts& target,
                                  const TDecimalSeparator& separator) {
  TTranslationReport report;
  TCellParameters reference;
  if (auto error = ConvertCell(cell, separator, reference)) {
    report.Error = std::move(error);
    return report;
  }
  report.Reference = reference;
  TCoefficientValues values;
  if (auto error = ConvertCoefficients(coefficients, separator, reference.Jph, values)) {
    report.Error = std::move(error);
    return report;
  }
  report.Coefficients = values;
  // Starts at the reference conditions, and a target text overwrites its own value alone: with T =
  // 298.15, Gref = 1000 and just at_G = 800, the target is 800 W/m^2 at 298.15 K.
  TConditions conditions{values.Coefficients.ReferenceIrradiance, reference.T};
  // Indexed by TTarget, so the order here must stay that of the enum.
  double* const targetValues[] = {&conditions.Irradiance, &conditions.Temperature};
  for (const TTargetRow& row : kTargets) {
    const auto i = static_cast<std::size_t>(row.Id);
    if (!target[i]) continue;
    if (auto error = ConvertText(*target[i], separator, *targetValues[i], std::nullopt,
                                 Prefix(row.Column))) {
      report.Error = std::move(error);
      return report;
    }
  }
  return TranslateValues(reference, values, conditions);
}

}  // namespace ketrano
