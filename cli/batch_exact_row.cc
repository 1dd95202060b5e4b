/*
 * Converts a record's texts to doubles, takes them through the exact road and appends the
 * resulting CSV line to the caller's buffer. A text that does not convert stops the record before
 * ExactOutcome is called. Either way the line gets the same number of commas, so the error stays
 * in its column.
 */
#include "cli/batch_exact_row.h"

#include <optional>

#include "core/float_faults.h"
#include "core/text_to_float.h"
#include "formats/csv_text.h"
#include "report/exact_road.h"
#include "report/report_error.h"

namespace ketrano {

namespace {

// The values of the record's texts, or the batch's error for the first that is no number or
// lies above the double range, in table order.
std::optional<TReportError> ReadValues(const TBatchColumns& columns, const TBatchRow& row,
                                       TParameterValues& values) {
  const TDecimalSeparator separator;  // "."
  for (const TParameterId id : kExactParameters) {
    const std::string_view text = columns.Text(row.Fields, id);
    const TConversion conversion = TryTextToFloat(text, separator);
    switch (conversion.Status) {
      case TConversionStatus::Ok:
        values[id] = conversion.Value;
        break;
      // The exception is built for its message alone and not thrown, so a bad text ends this row's
      // computation and not the batch.
      case TConversionStatus::NotANumber:
        return TReportError{TErrorKind::Conversion, EConvertError(std::string(text)).Message(),
                            id};
      case TConversionStatus::Overflow:
        return TReportError{TErrorKind::Overflow, kOverflowMessage, id};
    }
  }
  return std::nullopt;
}

}  // namespace

void AppendExactOnlyRow(const TBatchColumns& columns, const TBatchRow& row, std::string& lines) {
  AppendEchoedFields(row, lines);
  TParameterValues values;
  std::string error;
  TExactOutcome outcome;
  if (const std::optional<TReportError> unread = ReadValues(columns, row, values)) {
    error = ErrorLine(*unread);
  } else {
    outcome = ExactOutcome(values);
    error = ExactOutcomeMessage(outcome);
  }
  // After a failed conversion the outcome is still the default one without figures, and each
  // figure's column is then a bare comma.
  for (const TFigureId id : kExactOnlyFigures) {
    if (outcome.Figures) AppendShortestText(lines, (*outcome.Figures).*ExactFigureMember(id));
    lines += ',';
  }
  AppendCsvField(lines, error);
  lines += '\n';
}

}  // namespace ketrano
