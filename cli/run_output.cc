/*
 * Turns a finished run report into ketrano-cli's JSON object, its readable summary and the
 * one-line text of its error. Both writers walk kRunFigures in order and get each figure from
 * ShownFigure, where an absent figure becomes null in JSON and "-" in the summary. The exact
 * figures follow the same pattern, but appear only when the report says they were asked for.
 * Nothing here changes the report.
 */
#include "cli/run_output.h"

#include <nlohmann/json.hpp>

#include "cli/json_number.h"
#include "cli/message_text.h"
#include "core/figure_table.h"
#include "core/float_faults.h"
#include "core/parameters.h"

namespace ketrano {

std::string ErrorMessage(const TRunReport& report) {
  // Only a conversion error that names its parameter is rebuilt below; any other error, or none,
  // goes through ErrorLine and is reduced to one line.
  if (!report.Error || report.Error->Kind != TErrorKind::Conversion || !report.Error->Parameter) {
    return OneLine(ErrorLine(report));
  }
  const TParameterId unread = *report.Error->Parameter;
  // The message is built anew from the echoed text, because the stored message holds the text in
  // its own form. The parameter's id doubles as the index into Texts.
  return std::string(ParameterRow(unread).Symbol) + ": " +
         EConvertError(Echoed(report.Texts[static_cast<std::size_t>(unread)])).Message();
}

std::string ToJson(const TRunReport& report) {
  using json = nlohmann::ordered_json;  // keys stay in the documented order
  json parameters = json::object();
  const auto add = [&parameters](TParameterId id, const std::optional<double>& value) {
    // A parameter without a value keeps its key and gets null, so a reader can tell which ones
    // have no number.
    parameters[std::string(ParameterRow(id).Symbol)] = value ? JsonNumber(*value) : json(nullptr);
  };
  for (std::size_t i = 0; i < report.Parameters.size(); ++i) {
    add(kFormParameters[i], report.Parameters[i]);
  }
  if (ListsRowsBeyondForm(report)) {
    for (std::size_t i = 0; i < report.BeyondForm.size(); ++i) {
      add(kBeyondFormParameters[i], report.BeyondForm[i]);
    }
  }
  json points = json::array();
  for (const TIVPoint& point : report.Points) {
    points.push_back(json::array({JsonNumber(point.Voltage), JsonNumber(point.Current)}));
  }
  json results = json::object();
  for (const TFigureId figure : kRunFigures) {
    const std::optional<TShownFigure> shown = ShownFigure(report, figure);
    json entry = nullptr;
    if (shown) {
      // A figure can be shown and still have no number: then "value" is null while "text" is
      // written. A figure that was not produced is null as a whole.
      entry = json{{"value", shown->Value ? JsonNumber(*shown->Value) : json(nullptr)},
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
  // Three cases for a reader: no "exact" key when the figures were not asked for, null when they
  // were asked for but not obtained, and an object when they are there.
  if (report.ExactAsked) {
    json exact = nullptr;
    if (report.Exact) {
      exact = json::object();
      for (std::size_t i = 0; i < kExactFigures.size(); ++i) {
        const TFigureValue& f = (*report.Exact)[i];
        exact[std::string(FigureRow(kExactFigures[i]).Name)] =
            json{{"value", JsonNumber(f.Value)}, {"text", f.Text}};
      }
    }
    document["exact"] = exact;
  }
  if (report.ExactOnly) document["note"] = ExactOnlyNote(report);
  document["error"] = error;
  // An indent of -1 puts the whole document on one line. The replace handler matters because dump
  // would otherwise throw on invalid UTF-8 in an echoed text.
  return document.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

namespace {

// "name = text unit", or "name = -" for a figure the run did not produce. Appended piece by
// piece: GCC 12 at -O3 warns falsely (-Wrestrict) on "literal" + std::string chains here.
void AppendFigure(std::string& out, std::string_view name, const std::string* text,
                  std::string_view unit) {
  out.append(name).append(" = ");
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
    const std::optional<TShownFigure> shown = ShownFigure(report, id);
    const TFigure& figure = FigureRow(id);
    AppendFigure(out, figure.Name, shown ? shown->Text : nullptr, figure.AsciiUnit);
  }
  if (report.ExactAsked) {
    for (std::size_t i = 0; i < kExactFigures.size(); ++i) {
      const TFigure& figure = FigureRow(kExactFigures[i]);
      const std::string name = std::string(figure.Name) + " (exact)";
      // Exact is tested before it is indexed; without it the rows are still listed, each with "-".
      AppendFigure(out, name, report.Exact ? &(*report.Exact)[i].Text : nullptr,
                   figure.AsciiUnit);
    }
  }
  out += "points: " + std::to_string(report.Points.size()) + "\n";
  // The notes and the error are independent lines, so a run that ended in an error still lists its
  // figures and its notes first.
  if (report.RangeError) out += "note: exp: OVERFLOW error\n";
  if (report.WorkLimit) out += "note: " + std::string(kWorkLimitNote) + "\n";
  if (report.ExactOnly) out += "note: " + std::string(ExactOnlyNote(report)) + "\n";
  if (report.Error) {
    out += "error (" + std::string(ErrorKindName(report.Error->Kind)) +
           "): " + report.Error->Message + "\n";
  }
  return out;
}

}  // namespace ketrano
