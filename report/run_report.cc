/*
 * Runs a cell from its texts and records texts, converted values, figures and the error in one
 * TRunReport, then renders that report as names, columns and notes. RunRows reads the rows beyond
 * the form's first, since they decide the road: RunCell with its sweep, or the exact figures
 * alone. Exceptions of the conversion and the sweep are caught here and become the report's error,
 * with the parameter found from the first value left empty. Exact figures need every form value
 * converted, so they come after the conversion on both roads.
 */
#include "report/run_report.h"

#include <algorithm>

#include "core/cell_curve.h"
#include "core/exact_figures.h"
#include "core/figure_table.h"
#include "core/float_faults.h"
#include "core/format_result.h"
#include "core/parameter_table.h"
#include "core/text_to_float.h"

namespace ketrano {

namespace {

// With no default label, a compiler can warn when a new fault kind has no case; InvalidOp shares
// the final return.
TErrorKind KindOf(TFaultKind kind) {
  switch (kind) {
    case TFaultKind::Overflow:
      return TErrorKind::Overflow;
    case TFaultKind::ZeroDivide:
      return TErrorKind::ZeroDivide;
    case TFaultKind::InvalidOp:
      break;
  }
  return TErrorKind::InvalidOp;
}

// The parameter whose text failed to convert, when one did: the first without a value.
std::optional<TParameterId> UnreadParameter(const TRunReport& report) {
  // A position in Parameters is the same position in kFormParameters. After a fault of the sweep
  // every value is present, so no parameter is blamed.
  const auto unread = std::find(report.Parameters.begin(), report.Parameters.end(), std::nullopt);
  if (unread == report.Parameters.end()) return std::nullopt;
  return kFormParameters[static_cast<std::size_t>(unread - report.Parameters.begin())];
}

// Where a row beyond the form's stands in kBeyondFormParameters; none for a row of the form.
std::optional<std::size_t> BeyondFormIndex(TParameterId id) {
  const auto at = std::find(kBeyondFormParameters.begin(), kBeyondFormParameters.end(), id);
  if (at == kBeyondFormParameters.end()) return std::nullopt;
  return static_cast<std::size_t>(at - kBeyondFormParameters.begin());
}

// Every row's value in a report whose form texts all converted; a row beyond the form's that
// was not read at its start value.
TParameterValues ReportValues(const TRunReport& report) {
  // The form's values are dereferenced unchecked, so callers must first make sure that all of them
  // converted.
  TParameterValues values;
  for (std::size_t i = 0; i < kFormParameters.size(); ++i) {
    values[kFormParameters[i]] = *report.Parameters[i];
  }
  for (std::size_t i = 0; i < kBeyondFormParameters.size(); ++i) {
    if (report.BeyondForm[i]) values[kBeyondFormParameters[i]] = *report.BeyondForm[i];
  }
  return values;
}

// The exact figures of the rows' cell or module, when it has them.
void SetExactFigures(TRunReport& report, const TParameterValues& values,
                     const TDecimalSeparator& separator) {
  const std::optional<TExactFigures> figures = ExactFigures(values, IncidentPowerDensity(values));
  if (!figures) return;
  const auto figureValues = ExactFigureValues(*figures);
  // Filled completely before it is moved into the report, so Exact holds either every figure or
  // nothing.
  std::array<TFigureValue, kExactFigures.size()> exact;
  for (std::size_t i = 0; i < figureValues.size(); ++i) {
    exact[i] = TFigureValue{figureValues[i], FormatResult(figureValues[i], separator)};
  }
  report.Exact = std::move(exact);
}

// The rows beyond the form's as the run reads them into the report: each converted, or the
// error of the first that does not convert (those after it are not read).
std::optional<TReportError> ReadBeyondForm(const TRowTexts& texts,
                                           const TDecimalSeparator& separator,
                                           TRunReport& report) {
  for (std::size_t i = 0; i < kBeyondFormParameters.size(); ++i) {
    const TParameterId id = kBeyondFormParameters[i];
    const std::string& text = texts[static_cast<std::size_t>(id)];
    const TConversion conversion = TryTextToFloat(text, separator);
    // `continue` goes on to the next row, while `break` leaves only the switch and so reaches the
    // overflow error below it.
    switch (conversion.Status) {
      case TConversionStatus::Ok:
        report.BeyondForm[i] = conversion.Value;
        continue;
      case TConversionStatus::NotANumber:
        // The exception is built only for its message and is not thrown.
        return TReportError{TErrorKind::Conversion, EConvertError(text).Message(), id};
      case TConversionStatus::Overflow:
        break;
    }
    return TReportError{TErrorKind::Overflow, kOverflowMessage, id};
  }
  return std::nullopt;
}

// The run's conversion of the form's texts, with its errors as RunCell reports them.
void ConvertForm(TRunReport& report, const TDecimalSeparator& separator) {
  // The values go straight into the report, so those converted before a failure are kept and
  // UnreadParameter can find the one that failed.
  try {
    ParseParameters(FormTexts(report.Texts), separator, &report.Parameters);
  } catch (const EConvertError& error) {
    report.Error = TReportError{TErrorKind::Conversion, error.Message(), UnreadParameter(report)};
  } catch (const EMathError& error) {
    report.Error = TReportError{KindOf(error.Kind()), error.what(), UnreadParameter(report)};
  }
}

}  // namespace

// Ids below kResultCount index Results directly. Past them, Vmp is told apart and any other id
// yields Imp, so pass only figures of the run. The returned text points into the report and is
// valid only while the report lives unchanged.
std::optional<TShownFigure> ShownFigure(const TRunReport& report, TFigureId id) {
  const auto index = static_cast<std::size_t>(id);
  if (index < kResultCount) {
    const std::optional<TResultUpdate>& update = report.Results[index];
    if (!update) return std::nullopt;
    return TShownFigure{update->Value, &update->Text};
  }
  const std::optional<TFigureValue>& point = id == TFigureId::Vmp ? report.Vmp : report.Imp;
  if (!point) return std::nullopt;
  return TShownFigure{point->Value, &point->Text};
}

TRunReport RunCell(const TParameterTexts& texts, const TDecimalSeparator& separator,
                   TReportContent content) {
  TRunReport report;
  // Rows beyond the form's keep their start texts here; the loop overwrites only the form's rows.
  report.Texts = StartRowTexts(separator);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    report.Texts[static_cast<std::size_t>(kFormParameters[i])] = texts[i];
  }
  TReportListener listener(report, content);
  std::optional<TCellResults> results;  // as the last whole point left them, also after a fault
  try {
    RunCellFromTexts(texts, separator, listener,
                     {.Converted = &report.Parameters,
                      .Results = &results,
                      .FiguresOnly = content == TReportContent::FiguresOnly});
  } catch (const EConvertError& error) {
    report.Error = TReportError{TErrorKind::Conversion, error.Message(), UnreadParameter(report)};
  } catch (const EMathError& error) {
    // A text above the double range leaves its parameter unread; a fault of the sweep, none.
    report.Error = TReportError{KindOf(error.Kind()), error.what(), UnreadParameter(report)};
  }
  // Without one whole point there are no figures to copy, and the report goes back with just its
  // error, if any. After a later fault, the figures below stand beside the error.
  if (!results) return report;
  for (TResultKind kind : kResultOrder) {
    if (results->Result(kind).Shown) {
      report.Results[static_cast<std::size_t>(kind)] = results->Update(kind);
    }
  }
  // Imp is |I|, negated as Isc is: the point's current is negative.
  if (const std::optional<TIVPoint>& best = results->MaximumPowerPoint()) {
    report.Vmp = TFigureValue{best->Voltage, FormatResult(best->Voltage, separator)};
    report.Imp = TFigureValue{-best->Current, FormatResult(-best->Current, separator)};
  }
  return report;
}

// ExactAsked is set even if no figures follow. A validation error stops them, but an overflow in
// the sweep does not: the texts did convert, and the exact figures do not come from the sweep.
void AddExactFigures(TRunReport& report, const TDecimalSeparator& separator) {
  report.ExactAsked = true;
  const bool converted = std::find(report.Parameters.begin(), report.Parameters.end(),
                                   std::nullopt) == report.Parameters.end();
  if (!converted || (report.Error && report.Error->Kind == TErrorKind::Validation)) return;
  SetExactFigures(report, ReportValues(report), separator);
}

// Takes the sweep when the rows beyond the form's all convert and TakesTheSweep accepts them, and
// otherwise checks the form and computes only exact figures. An unread row beyond the form's also
// takes the second way, where it is reported after the form's own errors.
TRunReport RunRows(const TRowTexts& texts, const TDecimalSeparator& separator,
                   TReportContent content, bool exact) {
  TRunReport report;
  report.Texts = texts;
  const std::optional<TReportError> unread = ReadBeyondForm(texts, separator, report);
  TParameterValues beyond;  // the rows beyond the form's as read
  for (std::size_t i = 0; i < kBeyondFormParameters.size(); ++i) {
    if (report.BeyondForm[i]) beyond[kBeyondFormParameters[i]] = *report.BeyondForm[i];
  }
  if (!unread && TakesTheSweep(beyond)) {
    TRunReport cell = RunCell(FormTexts(texts), separator, content);
    // RunCell knows only the form's texts and put start texts in the other rows, so the caller's
    // texts and the values already read are restored. This must precede AddExactFigures, which
    // would otherwise compute with start values.
    cell.Texts = texts;
    cell.BeyondForm = report.BeyondForm;
    if (exact) AddExactFigures(cell, separator);
    return cell;
  }
  // No sweep: the form's errors come first, as the run would give them.
  report.ExactAsked = exact || !unread;
  ConvertForm(report, separator);
  if (report.Error) return report;
  if (unread) {
    report.Error = *unread;
    return report;
  }
  // Set after the conversion errors have returned but before validation, so a report that breaks a
  // rule still carries the note on exact figures.
  report.ExactOnly = true;
  const TParameterValues values = ReportValues(report);
  std::optional<std::string> broken = ValidateParameters(values.Cell());
  // Checked only when the cell's own rules hold, so the cell's message wins when both are broken.
  if (!broken) broken = ValidateBeyondForm(values);
  if (broken) {
    report.Error = TReportError{TErrorKind::Validation, std::move(*broken)};
    return report;
  }
  SetExactFigures(report, values, separator);
  return report;
}

std::vector<std::string_view> FigureNames() {
  std::vector<std::string_view> names;
  for (const TFigureId figure : kRunFigures) names.push_back(FigureRow(figure).Name);
  return names;
}

std::vector<std::string> ExactFigureNames() {
  std::vector<std::string> names;
  for (const TFigureId figure : kExactFigures) names.push_back(ExactColumnName(figure));
  return names;
}

std::string ExactColumnName(TFigureId id) { return std::string(FigureRow(id).Name) + "_exact"; }

// Gives an empty text for each figure when there are none, so the columns still line up with
// ExactFigureNames.
std::vector<std::string> ExactFigureTexts(const TRunReport& report) {
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < kExactFigures.size(); ++i) {
    texts.push_back(report.Exact ? (*report.Exact)[i].Text : "");
  }
  return texts;
}

// Follows kRunFigures as FigureNames does; a figure not shown leaves an empty text in its place.
std::vector<std::string> FigureTexts(const TRunReport& report) {
  std::vector<std::string> texts;
  for (const TFigureId figure : kRunFigures) {
    const std::optional<TShownFigure> shown = ShownFigure(report, figure);
    texts.push_back(shown ? *shown->Text : "");
  }
  return texts;
}

std::string ErrorLine(const TRunReport& report) {
  return report.Error ? ErrorLine(*report.Error) : std::string();
}

// Joins with "; " only after existing text: an error with one note gives "error; note", and a note
// alone has no leading separator.
std::string BatchErrorText(const TRunReport& report) {
  std::string text = ErrorLine(report);
  for (const auto& [said, note] : {std::pair{report.WorkLimit, kWorkLimitNote},
                                   std::pair{report.ExactOnly, ExactOnlyNote(report)}}) {
    if (said) text.append(text.empty() ? "" : "; ").append(note);
  }
  return text;
}

// Rows that were not read count at their start values when the note is chosen.
std::string_view ExactOnlyNote(const TRunReport& report) {
  TParameterValues beyond;
  for (std::size_t i = 0; i < kBeyondFormParameters.size(); ++i) {
    if (report.BeyondForm[i]) beyond[kBeyondFormParameters[i]] = *report.BeyondForm[i];
  }
  return IsOneCellWithOneDiode(beyond) ? kOtherLightNote : kExactOnlyNote;
}

// BeyondFormIndex is tested for presence and not for its number, so the first row, at index 0,
// counts too.
bool ListsRowsBeyondForm(const TRunReport& report) {
  return report.ExactOnly ||
         (report.Error && report.Error->Parameter && BeyondFormIndex(*report.Error->Parameter));
}

}  // namespace ketrano
