/*
 * Checks a cell's values against the exact road's rules and computes figures only when no row
 * breaks one, so an outcome never holds both a broken row and figures. It may hold neither, and
 * the message functions tell the cases apart.
 */
#include "report/exact_road.h"

#include "report/exact_rows.h"

namespace ketrano {

namespace {

std::string_view RuleText(TExactRule rule) {
  switch (rule) {
    case TExactRule::PositiveFinite:
      return "must be positive and finite";
    case TExactRule::Finite:
      return "must be finite";
    case TExactRule::Positive:
      return "must be positive";
    case TExactRule::NonNegativeFinite:
      return "must be zero or positive, and finite";
    case TExactRule::Count:
      return "must be a whole number of at least 1";
  }
  // Reached only by a value outside the enumerators, since each case above returns.
  return "must be positive and finite";
}

}  // namespace

TExactOutcome ExactOutcome(const TParameterValues& values) {
  TExactOutcome outcome;
  outcome.Broken = BrokenExactRule(values, TExactUse::Figures);
  if (!outcome.Broken) outcome.Figures = ExactFigures(values, IncidentPowerDensity(values));
  return outcome;
}

std::string ExactRuleMessage(TParameterId row, TExactUse use) {
  // A row that breaks a rule has one; n2's applies only with a second diode.
  const std::optional<TExactRule> rule = ExactRuleOf(row, use, true);
  return std::string(ParameterRow(row).Symbol) + ": " +
         std::string(RuleText(rule.value_or(TExactRule::PositiveFinite)));
}

std::string ExactOutcomeMessage(const TExactOutcome& outcome) {
  // Broken is asked first because Figures is empty then too, and the general text would hide which
  // row is at fault.
  if (outcome.Broken) return ExactRuleMessage(*outcome.Broken, TExactUse::Figures);
  if (!outcome.Figures) return std::string(kNoExactFiguresMessage);
  return {};
}

}  // namespace ketrano
