/*
 * Flattens one fit report into a table row of numbers with their column names, and its error and
 * notes as texts. Names and numbers are built separately and matched by position alone, so both
 * must append the same groups in the same order: parameter rows, standard errors, three fit
 * numbers, exact figures.
 */
#include "report/fit_row.h"

#include <limits>

#include "core/figure_table.h"
#include "core/parameter_table.h"
#include "report/run_report.h"

namespace ketrano {

namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

}  // namespace

std::vector<std::string> FitRowNumberNames() {
  std::vector<std::string> names;
  for (const TParameterId id : ParametersOf<kFitRoad>()) {
    names.emplace_back(ParameterRow(id).Symbol);
  }
  for (const std::string_view symbol : kFitParameterNames) {
    names.push_back(std::string(symbol) + "_stderr");
  }
  for (const char* name : {"rmse", "points", "iterations"}) names.emplace_back(name);
  for (std::string& name : ExactFigureNames()) names.push_back(std::move(name));
  return names;
}

std::vector<double> FitRowNumbers(const TFitReport& report) {
  std::vector<double> numbers;
  // Null stands for no fit. Each group below still appends its full width, so a failed fit gives a
  // row of NaN, not a shorter one.
  const TFitResult* fit = report.Fit ? &*report.Fit : nullptr;
  const TParameterValues values = fit ? fit->Values : TParameterValues();
  for (const TParameterId id : ParametersOf<kFitRoad>()) {
    numbers.push_back(fit ? values[id] : kNone);
  }
  for (std::size_t j = 0; j < kFitParameterCount; ++j) {
    numbers.push_back(fit ? fit->StandardErrors[j].value_or(kNone) : kNone);
  }
  numbers.push_back(fit ? fit->Rmse : kNone);
  numbers.push_back(fit ? static_cast<double>(fit->Points) : kNone);
  numbers.push_back(fit ? static_cast<double>(fit->Iterations) : kNone);
  for (std::size_t k = 0; k < kExactFigures.size(); ++k) {
    // Exact is tested as well, before it is read, because a fitted cell can have no exact figures.
    numbers.push_back(fit && report.Exact ? ExactFigureValues(*report.Exact)[k] : kNone);
  }
  return numbers;
}

std::string FitRowError(const TFitReport& report) {
  return report.Error ? ErrorLine(*report.Error) : std::string();
}

std::string FitRowNotes(const TFitReport& report) {
  std::string text;
  for (const std::string& note : FitNotes(report)) {
    // Notes a and b give "a | b"; a single note gets no separator.
    if (!text.empty()) text += kFitRowNoteSeparator;
    text += note;
  }
  return text;
}

}  // namespace ketrano
