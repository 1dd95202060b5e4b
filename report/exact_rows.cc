#include "report/exact_rows.h"

#include <cmath>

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

// A whole number of at least 1, as a count of cells or strings.
bool IsCount(double value) {
  return value >= 1 && std::isfinite(value) && std::floor(value) == value;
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
  using enum TParameterId;
  // Each rule is written as what must hold, so that a NaN fails it.
  const double j02 = values[J02];
  if (!(j02 >= 0 && std::isfinite(j02))) return RuleMessage(J02);
  if (j02 > 0 && !(values[n2] > 0 && std::isfinite(values[n2]))) return RuleMessage(n2);
  if (!IsCount(values[Ns])) return RuleMessage(Ns);
  if (!IsCount(values[Np])) return RuleMessage(Np);
  if (!(values[G] > 0 && std::isfinite(values[G]))) return RuleMessage(G);
  return std::nullopt;
}

}  // namespace ketrano
