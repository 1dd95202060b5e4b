/*
 * Runs three command modes: a rating matrix over a grid of conditions, a translation to one set of
 * conditions, and a joint fit to curves read from a file or standard input. Each builds its input
 * from the parsed command, gets a report, writes to standard output and then hands notes and
 * errors to Complain. A report that holds an error gives exit status 1.
 */
#include "cli/conditions_mode.h"

#include <unistd.h>

#include "cli/fit_conditions.h"
#include "cli/fit_loader.h"
#include "cli/io.h"
#include "cli/matrix_output.h"
#include "cli/standard_error.h"
#include "cli/translation_output.h"
#include "report/rating_matrix.h"

namespace ketrano {

int RunMatrixMode(const TCommand& command) {
  const TConditionsCommand& conditions = command.Conditions;
  const std::vector<TConditions> grid =
      conditions.Grid.empty() ? RatingGridConditions() : conditions.Grid;
  const TMatrixReport report =
      RatingMatrix(FormTexts(command.Texts), conditions.Coefficients, grid);
  // JSON is written for a failed report too, while CSV is left out then and standard output stays
  // empty.
  if (command.Mode == TOutputMode::Json) {
    WriteAll(STDOUT_FILENO, MatrixJson(report) + "\n", kStandardOutputName);
  } else if (!report.Error) {
    WriteAll(STDOUT_FILENO, MatrixCsv(report), kStandardOutputName);
  }
  if (report.NoAlpha && !report.Error) Complain("note: " + std::string(kNoAlphaNote));
  if (report.Error) Complain(ErrorLine(*report.Error));
  return report.Error ? 1 : 0;
}

// The caller must have set Conditions.At. The report is written in either format even on failure,
// and a translated cell without exact figures counts as failed though the report holds no error.
int RunAtMode(const TCommand& command) {
  const TTranslationReport report =
      TranslateTexts(FormTexts(command.Texts), command.Conditions.Coefficients,
                     *command.Conditions.At);
  const bool failed = report.Error || !report.Exact;
  const std::string text = command.Mode == TOutputMode::Json ? TranslationJson(report) + "\n"
                                                             : TranslationSummary(report);
  WriteAll(STDOUT_FILENO, text, kStandardOutputName);
  if (report.Error) {
    Complain(ErrorLine(*report.Error));
  } else if (!report.Exact) {
    Complain("no exact figures: the translated cell does not generate");
  }
  return failed ? 1 : 0;
}

TJointFitInput FitConditionsInput(const TCommand& command, std::string_view text,
                                  std::string_view name) {
  const TConditionsCommand& conditions = command.Conditions;
  TJointFitInput input;
  input.Curves = ConditionCurvesOfText(text, name);
  // The return type is spelled out because a plain auto would return a copy, and the assignments
  // made through it below would be lost.
  const auto given = [&](TJointGiven id) -> std::optional<std::string>& {
    return input.Given[static_cast<std::size_t>(id)];
  };
  for (const TJointGivenRow& row : kJointGiven) {
    if (row.Row) given(row.Id) = command.Texts[static_cast<std::size_t>(*row.Row)];
  }
  // The loop fills only the entries tied to a cell parameter. The reference temperature and these
  // three coefficients come from the conditions instead; alpha and alpha_percent are not passed
  // on.
  given(TJointGiven::ReferenceTemperature) = conditions.ReferenceTemperature;
  const auto coefficient = [&](TCoefficient id) {
    return conditions.Coefficients[static_cast<std::size_t>(id)];
  };
  given(TJointGiven::ReferenceIrradiance) = coefficient(TCoefficient::ReferenceIrradiance);
  given(TJointGiven::BandGap) = coefficient(TCoefficient::BandGap);
  given(TJointGiven::BandGapSlope) = coefficient(TCoefficient::BandGapSlope);
  return input;
}

int RunFitConditionsMode(const TCommand& command) {
  // Conditions.FitFile must be set. The name for the standard stream selects standard input, which
  // then goes by its display name.
  const bool standardInput = *command.Conditions.FitFile == kStandardStreamName;
  const std::string name =
      standardInput ? std::string(kStandardInputName) : *command.Conditions.FitFile;
  const int fd = standardInput ? STDIN_FILENO : OpenForReading(name);
  const std::string text = ReadAll(fd, name);
  if (!standardInput) ::close(fd);  // read-only: nothing its close could lose
  const TJointFitReport report =
      FitConditions(FitConditionsInput(command, text, name), JointFitInModule);
  WriteAll(STDOUT_FILENO,
           command.Mode == TOutputMode::Json ? FitConditionsJson(report) + "\n"
                                             : FitConditionsSummary(report),
           kStandardOutputName);
  // Unlike the matrix's note, these are printed for a failed fit as well.
  for (const std::string& note : JointFitNotes(report)) Complain("note: " + note);
  if (report.Error) Complain(ErrorLine(*report.Error));
  return report.Error ? 1 : 0;
}

}  // namespace ketrano
