#include "report/exact_rows.h"

#include "core/cell_curve.h"

namespace ketrano {

namespace {

// A rule's message, as the form's rules word theirs: one ASCII space before, one ideographic
// space (U+3000) after.
std::string RuleMessage(TParameterId id) {
  // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on " " + std::string.
  std::string message(" ");
  message.append(ParameterRow(id).Symbol);
  message.append(" エラー　");
  return message;
}

}  // namespace

TRowTexts StartRowTexts(const TDecimalSeparator& separator) {
  TRowTexts texts;
  for (const TParameter& p : kParameters) {
    texts[static_cast<std::size_t>(p.Id)] = separator.Localize(p.StartText);
  }
  return texts;
}

TParameterTexts FormTexts(const TRowTexts& texts) {
  TParameterTexts form;
  for (std::size_t i = 0; i < form.size(); ++i) {
    form[i] = texts[static_cast<std::size_t>(kFormParameters[i])];
  }
  return form;
}

bool IsOneCellWithOneDiode(const TParameterValues& values) {
  using enum TParameterId;
  return values[Ns] == 1 && values[Np] == 1 && values[J02] == 0;
}

double IncidentPowerDensity(const TParameterValues& values) {
  return PowerDensityOf(values[TParameterId::G]);
}

bool TakesTheSweep(const TParameterValues& values) {
  return IsOneCellWithOneDiode(values) && IncidentPowerDensity(values) == kStandardPowerDensity;
}

std::optional<std::string> ValidateBeyondForm(const TParameterValues& values) {
  // The exact road's rules (cell_curve.h), of the rows the form's own rules do not reach.
  const bool secondDiode = values[TParameterId::J02] > 0;
  for (const TParameterId id : kBeyondFormParameters) {
    const std::optional<TExactRule> rule = ExactRuleOf(id, TExactUse::Figures, secondDiode);
    if (rule && !KeepsExactRule(*rule, values[id])) return RuleMessage(id);
  }
  return std::nullopt;
}

}  // namespace ketrano
