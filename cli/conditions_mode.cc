#include "cli/conditions_mode.h"

#include <unistd.h>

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
  if (command.Mode == TOutputMode::Json) {
    WriteAll(STDOUT_FILENO, MatrixJson(report) + "\n", kStandardOutputName);
  } else if (!report.Error) {
    WriteAll(STDOUT_FILENO, MatrixCsv(report), kStandardOutputName);
  }
  if (report.NoAlpha && !report.Error) Complain("note: " + std::string(kNoAlphaNote));
  if (report.Error) Complain(ErrorLine(*report.Error));
  return report.Error ? 1 : 0;
}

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

}  // namespace ketrano
