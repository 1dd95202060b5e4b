/*
 * Runs one cell from its parameter texts, gathers the outcome in a report and writes that report
 * as JSON, a summary, an error line or the cells of a batch row. RunCell comes first and turns
 * conversion and math exceptions into the report's Error, keeping the results reached before them.
 * AddExactFigures may then add the exact figures, working from the parameters RunCell converted.
 * The remaining functions only read the report, and an empty optional in it is what they show as
 * null, "-" or a blank cell.
 */
#include "cli/run_report.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "cli/message_text.h"
#include "core/exact_figures.h"
#include "core/figure_table.h"
#include "core/float_faults.h"
#include "core/format_result.h"
#include "core/parameter_table.h"

namespace ketrano {

namespace {

TRunErrorKind KindOf(TFaultKind kind) {
  switch (kind) {
    case TFaultKind::Overflow:
      return TRunErrorKind::Overflow;
    case TFaultKind::ZeroDivide:
      return TRunErrorKind::ZeroDivide;
    case TFaultKind::InvalidOp:
      // Leaves the switch for the return below it, so that a value outside the cases also yields
      // InvalidOp.
      break;
  }
  return TRunErrorKind::InvalidOp;
}

// A run figure as the outputs show it: its value (none for a blank result) and its text.
struct TShownFigure {
  std::optional<double> Value;
  // Borrowed from the report, so it must not be used after the report is gone or its figure is
  // replaced.
  const std::string* Text = nullptr;
};

// A figure of kRunFigures in a report; none when the run did not produce it.
std::optional<TShownFigure> Shown(const TRunReport& report, TFigureId id) {
  const auto index = static_cast<std::size_t>(id);
  // Ids below kResultCount index Results directly, which relies on those ids and TResultKind
  // numbering the results alike. Past them, any id other than Vmp is taken as Imp, so a new run
  // figure needs its own case here.
  if (index < kResultCount) {
    const std::optional<TResultUpdate>& update = report.Results[index];
    if (!update) return std::nullopt;
    return TShownFigure{update->Value, &update->Text};
  }
  const std::optional<TFigureValue>& point = id == TFigureId::Vmp ? report.Vmp : report.Imp;
  if (!point) return std::nullopt;
  return TShownFigure{point->Value, &point->Text};
}

// JSON has no NaN or infinities: they are written as strings.
nlohmann::ordered_json Number(double value) {
  // Left as a number, a NaN or infinity would be dumped as null, which here already means that
  // there is no value.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  return value;
}

}  // namespace

std::string_view ErrorKindName(TRunErrorKind kind) {
  // Indexed by the kind's number without a check: the names must stay in the order of
  // TRunErrorKind, and a new kind needs a name here.
  constexpr std::array<std::string_view, 5> names = {"conversion", "validation", "overflow",
                                                     "zerodivide", "invalid"};
  return names[static_cast<std::size_t>(kind)];
}

TRunReport RunCell(const TParameterTexts& texts, const TDecimalSeparator& separator,
                   TReportContent content) {
  TRunReport report;
  report.Texts = texts;
  TReportListener listener(report, content);
  std::optional<TCellResults> results;  // as the last whole point left them, also after a fault
  try {
    // Converted and Results point to storage outside the call, so whatever was written there
    // before an exception is still available after the catch.
    RunCellFromTexts(texts, separator, listener,
                     {.Converted = &report.Parameters,
                      .Results = &results,
                      .FiguresOnly = content == TReportContent::FiguresOnly});
  } catch (const EConvertError& error) {
    report.Error = TRunError{TRunErrorKind::Conversion, error.Message()};
  } catch (const EMathError& error) {
    // Control goes on after either catch, so a math fault in the middle of a run still leaves its
    // earlier results in the report. Exceptions of other types pass to the caller.
    report.Error = TRunError{KindOf(error.Kind()), error.what()};
  }
  if (!results) return report;
  for (TResultKind kind : kResultOrder) {
    // A result that is not shown stays empty in the report, which differs from a shown result
    // whose value is blank.
    if (results->Result(kind).Shown) {
      report.Results[static_cast<std::size_t>(kind)] = results->Update(kind);
    }
  }
  // Imp is |I|, negated as Isc is: the point's current is negative.
  if (const std::optional<TIVPoint>& best = results->MaximumPowerPoint()) {
    report.Vmp = TFigureValue{best->Voltage, FormatResult(best->Voltage, separator)};
    // A current of -3.05 at the best point, for example, is reported as an Imp of 3.05, in the
    // value and the text alike.
    report.Imp = TFigureValue{-best->Current, FormatResult(-best->Current, separator)};
  }
  return report;
}

void AddExactFigures(TRunReport& report, const TDecimalSeparator& separator) {
  // Set before any early return, so the outputs can list the exact figures as asked for but
  // absent.
  report.ExactAsked = true;
  const bool converted = std::find(report.Parameters.begin(), report.Parameters.end(),
                                   std::nullopt) == report.Parameters.end();
  // Overflow, division by zero and invalid operation do not stop the exact figures; a missing
  // parameter or a failed validation does.
  if (!converted || (report.Error && report.Error->Kind == TRunErrorKind::Validation)) return;
  TParameterValues cell;
  for (std::size_t i = 0; i < kFormParameters.size(); ++i) {
    // The dereference relies on the converted check above. Parameters and kFormParameters run in
    // the same order.
    cell[kFormParameters[i]] = *report.Parameters[i];
  }
  const std::optional<TExactFigures> figures = ExactFigures(cell.Cell());
  if (!figures) return;
  const auto values = ExactFigureValues(*figures);
  std::array<TFigureValue, kExactFigures.size()> exact;
  // values must match kExactFigures in order and number, since the readers pair them by index.
  for (std::size_t i = 0; i < values.size(); ++i) {
    exact[i] = TFigureValue{values[i], FormatResult(values[i], separator)};
  }
  report.Exact = std::move(exact);
}

// The names follow kRunFigures, as the texts of FigureTexts do, so headings and cells line up by
// position.
std::vector<std::string_view> FigureNames() {
  std::vector<std::string_view> names;
  for (const TFigureId figure : kRunFigures) names.push_back(FigureRow(figure).Name);
  return names;
}

std::vector<std::string> ExactFigureNames() {
  std::vector<std::string> names;
  for (const TFigureId figure : kExactFigures) {
    // A figure named Voc gets the heading "Voc_exact", which keeps it apart from the run's own
    // Voc.
    names.push_back(std::string(FigureRow(figure).Name) + "_exact");
  }
  return names;
}

std::vector<std::string> ExactFigureTexts(const TRunReport& report) {
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < kExactFigures.size(); ++i) {
    // Without exact figures the row still gets one blank text per figure, so the columns after
    // them do not shift.
    texts.push_back(report.Exact ? (*report.Exact)[i].Text : "");
  }
  return texts;
}

std::vector<std::string> FigureTexts(const TRunReport& report) {
  std::vector<std::string> texts;
  for (const TFigureId figure : kRunFigures) {
    const std::optional<TShownFigure> shown = Shown(report, figure);
    // Blank both for a figure that was not produced and for one whose text is itself empty.
    texts.push_back(shown ? *shown->Text : "");
  }
  return texts;
}

namespace {

// The parameter whose text failed to convert, when one did: the first without a value.
std::optional<std::size_t> UnreadParameter(const TRunReport& report) {
  const auto unread = std::find(report.Parameters.begin(), report.Parameters.end(), std::nullopt);
  if (unread == report.Parameters.end()) return std::nullopt;
  return static_cast<std::size_t>(unread - report.Parameters.begin());
}

}  // namespace

std::string ErrorLine(const TRunReport& report) {
  if (!report.Error) return {};
  const auto unread = UnreadParameter(report);
  if (!unread) return report.Error->Message;
  // The unread parameter's name goes in front. When every parameter has a value, as after a math
  // fault, the message stands alone.
  return std::string(kParameterNames[*unread]) + ": " + report.Error->Message;
}

std::string ErrorMessage(const TRunReport& report) {
  const auto unread = UnreadParameter(report);
  // ErrorLine repeats the stored message; a conversion error is instead rebuilt below with its
  // text echoed, to suit a message line.
  if (!report.Error || report.Error->Kind != TRunErrorKind::Conversion || !unread) {
    return OneLine(ErrorLine(report));
  }
  return std::string(kParameterNames[*unread]) + ": " +
         EConvertError(Echoed(report.Texts[*unread])).Message();
}

std::string BatchErrorText(const TRunReport& report) {
  std::string text = ErrorLine(report);
  // An error and the work limit are joined as "error; note"; the limit alone gives just the note,
  // and neither gives an empty text.
  if (report.WorkLimit) text += (text.empty() ? "" : "; ") + std::string(kWorkLimitNote);
  return text;
}

std::string ToJson(const TRunReport& report) {
  using json = nlohmann::ordered_json;  // keys stay in the documented order
  json parameters = json::object();
  for (std::size_t i = 0; i < report.Parameters.size(); ++i) {
    const auto& value = report.Parameters[i];
    // A parameter that was not converted keeps its key with null.
    parameters[std::string(kParameterNames[i])] = value ? Number(*value) : json(nullptr);
  }
  json points = json::array();
  for (const TIVPoint& point : report.Points) {
    points.push_back(json::array({Number(point.Voltage), Number(point.Current)}));
  }
  json results = json::object();
  for (const TFigureId figure : kRunFigures) {
    const std::optional<TShownFigure> shown = Shown(report, figure);
    json entry = nullptr;
    if (shown) {
      // A blank result has a null "value" inside its entry; a missing one makes the entry itself
      // null.
      entry = json{{"value", shown->Value ? Number(*shown->Value) : json(nullptr)},
                   {"text", *shown->Text}};
    }
    results[std::string(FigureRow(figure).Name)] = entry;
  }
  json error = nullptr;
  if (report.Error) {
    error = json{{"kind", ErrorKindName(report.Error->Kind)}, {"message", report.Error->Message}};
  }
  json document;
  document["parameters"] = parameters;
  document["progress"] = report.Progress;
  document["points"] = points;
  document["range_error"] = report.RangeError;
  document["work_limit"] = report.WorkLimit;
  document["results"] = results;
  // The key is left out unless the exact figures were asked for; null then means that they could
  // not be had.
  if (report.ExactAsked) {
    json exact = nullptr;
    if (report.Exact) {
      exact = json::object();
      for (std::size_t i = 0; i < kExactFigures.size(); ++i) {
        const TFigureValue& f = (*report.Exact)[i];
        exact[std::string(FigureRow(kExactFigures[i]).Name)] =
            json{{"value", Number(f.Value)}, {"text", f.Text}};
      }
    }
    document["exact"] = exact;
  }
  document["error"] = error;
  // Written on one line. With the replace handler, invalid UTF-8 in an echoed text does not make
  // dump throw.
  return document.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

namespace {

// "name = text unit", or "name = -" for a figure the run did not produce. Appended piece by
// piece: GCC 12 at -O3 warns falsely (-Wrestrict) on "literal" + std::string chains here.
void AppendFigure(std::string& out, std::string_view name, const std::string* text,
                  std::string_view unit) {
  out.append(name).append(" = ");
  // A null pointer means no figure; an empty text is still written, followed by its unit.
  if (text == nullptr) {
    out.append("-\n");
    return;
  }
  out.append(*text);
  if (!unit.empty()) out.append(" ").append(unit);
  out.append("\n");
}

}  // namespace

std::string ToSummary(const TRunReport& report) {
  std::string out;
  for (const TFigureId id : kRunFigures) {
    const std::optional<TShownFigure> shown = Shown(report, id);
    const TFigure& figure = FigureRow(id);
    // The text pointer leads into the report, so it stays valid after the loop's own copy of the
    // figure ends.
    AppendFigure(out, figure.Name, shown ? shown->Text : nullptr, figure.AsciiUnit);
  }
  if (report.ExactAsked) {
    for (std::size_t i = 0; i < kExactFigures.size(); ++i) {
      const TFigure& figure = FigureRow(kExactFigures[i]);
      const std::string name = std::string(figure.Name) + " (exact)";
      AppendFigure(out, name, report.Exact ? &(*report.Exact)[i].Text : nullptr,
                   figure.AsciiUnit);
    }
  }
  out += "points: " + std::to_string(report.Points.size()) + "\n";
  if (report.RangeError) out += "note: exp: OVERFLOW error\n";
  if (report.WorkLimit) out += "note: " + std::string(kWorkLimitNote) + "\n";
  // The error comes last, after whatever figures the run reached before it.
  if (report.Error) {
    out += "error (" + std::string(ErrorKindName(report.Error->Kind)) +
           "): " + report.Error->Message + "\n";
  }
  return out;
}

}  // namespace ketrano
