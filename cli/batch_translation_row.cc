/*
 * Carries a record's cell to the conditions its columns name and appends the result as a CSV line.
 * The texts are gathered by form position, coefficient and target, TranslateTexts computes from
 * them, and its report fills the columns. The column names and the values come from separate
 * loops, so a change of order in one has to be made in the other.
 */
#include "cli/batch_translation_row.h"

#include <algorithm>

#include "formats/csv_text.h"
#include "report/run_report.h"

namespace ketrano {

std::vector<std::string> TranslationColumnNames() {
  std::vector<std::string> names;
  for (const TParameterId id : kFormParameters) {
    names.push_back(std::string(ParameterRow(id).Symbol) + "_at");
  }
  for (std::string& name : ExactFigureNames()) names.push_back(std::move(name));
  return names;
}

void AppendTranslationRow(const TBatchColumns& columns, const TBatchRow& row, std::string& lines) {
  AppendEchoedFields(row, lines);
  TParameterTexts cell;
  for (std::size_t i = 0; i < cell.size(); ++i) {
    cell[i] = std::string(columns.Text(row.Fields, kFormParameters[i]));
  }
  // A row without a T column is the reference cell at the standard test temperature.
  const std::size_t t = static_cast<std::size_t>(TParameterId::T);
  // columns.Of is indexed by parameter id but cell by position in kFormParameters, hence the
  // search for T's place.
  if (!columns.Of[t]) {
    cell[static_cast<std::size_t>(std::ranges::find(kFormParameters, TParameterId::T) -
                                  kFormParameters.begin())] = ReferenceTemperatureText();
  }
  TCoefficientTexts coefficients;
  for (std::size_t i = 0; i < coefficients.size(); ++i) {
    // A column the header lacks leaves its entry at the default. The index is in range because
    // AppendBatchRow passes on only records with the header's field count.
    if (const auto& field = columns.Conditions.Coefficients[i]) {
      coefficients[i] = std::string(row.Fields[*field]);
    }
  }
  TTargetTexts targets;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    if (const auto& field = columns.Conditions.Targets[i]) {
      targets[i] = std::string(row.Fields[*field]);
    }
  }
  const TTranslationReport report = TranslateTexts(cell, coefficients, targets);
  for (const TParameterId id : kFormParameters) {
    if (report.Cell) AppendShortestText(lines, (*report.Cell).*ParameterRow(id).Member);
    lines += ',';
  }
  for (const TFigureId id : kExactFigures) {
    if (report.Exact) AppendShortestText(lines, (*report.Exact).*ExactFigureMember(id));
    lines += ',';
  }
  std::string error;
  if (report.Error) {
    error = ErrorLine(*report.Error);
  } else if (!report.Exact) {
    // The report has no error here, so without this text the empty figures would stand
    // unexplained.
    error = "no exact figures: the translated cell does not generate";
  }
  AppendCsvField(lines, error);
  lines += '\n';
}

}  // namespace ketrano
