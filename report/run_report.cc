#include "report/run_report.h"

#include <algorithm>

#include "core/exact_figures.h"
#include "core/figure_table.h"
#include "core/float_faults.h"
#include "core/format_result.h"
#include "core/parameter_table.h"

namespace ketrano {

namespace {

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
  const auto unread = std::find(report.Parameters.begin(), report.Parameters.end(), std::nullopt);
  if (unread == report.Parameters.end()) return std::nullopt;
  return kFormParameters[static_cast<std::size_t>(unread - report.Parameters.begin())];
}

}  // namespace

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
  report.Texts = texts;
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

void AddExactFigures(TRunReport& report, const TDecimalSeparator& separator) {
  report.ExactAsked = true;
  const bool converted = std::find(report.Parameters.begin(), report.Parameters.end(),
                                   std::nullopt) == report.Parameters.end();
  if (!converted || (report.Error && report.Error->Kind == TErrorKind::Validation)) return;
  TParameterValues cell;
  for (std::size_t i = 0; i < kFormParameters.size(); ++i) {
    cell[kFormParameters[i]] = *report.Parameters[i];
  }
  const std::optional<TExactFigures> figures = ExactFigures(cell.Cell());
  if (!figures) return;
  const auto values = ExactFigureValues(*figures);
  std::array<TFigureValue, kExactFigures.size()> exact;
  for (std::size_t i = 0; i < values.size(); ++i) {
    exact[i] = TFigureValue{values[i], FormatResult(values[i], separator)};
  }
  report.Exact = std::move(exact);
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

std::vector<std::string> ExactFigureTexts(const TRunReport& report) {
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < kExactFigures.size(); ++i) {
    texts.push_back(report.Exact ? (*report.Exact)[i].Text : "");
  }
  return texts;
}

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

std::string BatchErrorText(const TRunReport& report) {
  std::string text = ErrorLine(report);
  if (report.WorkLimit) text += (text.empty() ? "" : "; ") + std::string(kWorkLimitNote);
  return text;
}

}  // namespace ketrano
