/*
 * Puts a measured curve and what is asked of its fit into one TFitInput, has FitPoints fit it, and
 * renders the report as JSON, a readable summary or CSV. The shorter overloads prepare the curve
 * or the row texts and hand on to the first FitMeasuredCurve, which alone calls FitPoints. The
 * renderers only read the report, and report.Fit decides what they can show: without it the JSON
 * keeps its keys with nulls, while the summary and the CSV are empty.
 */
#include "cli/fit_output.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "cli/json_number.h"
#include "cli/message_text.h"
#include "core/cell_curve.h"
#include "core/fit.h"
#include "core/field_text.h"
#include "core/figure_table.h"
#include "core/format_result.h"
#include "core/parameter_table.h"
#include "formats/csv_text.h"

namespace ketrano {

namespace {

using json = nlohmann::ordered_json;  // keys stay in the documented order

// A number with `digits` significant digits, "." as separator, whatever the C locale.
std::string Significant(double value, int digits) {
  // General format picks the notation by size: at 2 digits 0.01234 becomes 0.012 and 1234 becomes
  // 1.2e+03. The callers ask for 2 or 6 digits, so 64 characters leave ample room.
  char buffer[64];
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits).ptr;
  return std::string(buffer, end);
}

// A figure of the fitted cell's exact ones; none for a figure outside kExactFigures.
std::optional<double> ExactFigure(const std::optional<TExactFigures>& figures, TFigureId id) {
  // The position found in kExactFigures is also the index into ExactFigureValues, so the two must
  // keep the same order. The end check has to come before that index is used, since FitSummary may
  // ask for a figure that is only a measured one.
  const auto at = std::ranges::find(kExactFigures, id);
  if (!figures || at == kExactFigures.end()) return std::nullopt;
  return ExactFigureValues(*figures)[static_cast<std::size_t>(at - kExactFigures.begin())];
}

// The figures of a set as JSON, by name.
template <std::size_t N, typename TValueOf>
json Figures(const std::array<TFigureId, N>& set, TValueOf valueOf) {
  json figures = json::object();
  for (const TFigureId id : set) {
    // A figure without a value stays in the object as null, so readers find the same names
    // whatever the fit gave.
    const std::optional<double> value = valueOf(id);
    figures[std::string(FigureRow(id).Name)] =
        value ? json{{"value", JsonNumber(*value)}, {"text", FormatResult(*value)}}
              : json(nullptr);
  }
  return figures;
}

bool IsUndetermined(const TFitResult& fit, TFitParameter parameter) {
  return std::ranges::find(fit.Undetermined, parameter) != fit.Undetermined.end();
}

}  // namespace

TFitReport FitMeasuredCurve(TFitCurve curve, std::string_view source, TFitInput asked,
                            const TFitFunction& fit, std::function<bool()> proceed) {
  // These three fields are overwritten whatever `asked` held. As `asked` is this call's own copy,
  // FitOne can pass the same options for every curve. `source` is a view and must not point into
  // the curve being moved in; FitOne copies the name first.
  asked.Source = std::string(source);
  asked.Curve = std::move(curve);
  asked.Separator = TDecimalSeparator();
  return FitPoints(asked, fit, std::move(proceed));
}

TFitInput FitAskedBy(const TCommand& command) {
  // Source, Curve and Separator stay at their defaults here, because FitMeasuredCurve sets them
  // for each curve.
  TFitInput asked;
  asked.Texts = command.Texts;
  asked.Fixed = command.Fixed;
  asked.Model = command.Model;
  asked.Freed = command.Freed;
  return asked;
}

TFitReport FitMeasuredCurve(TFitCurve curve, std::string_view source, const std::string& sText,
                            const std::string& tText, const std::vector<TFixedText>& fixed,
                            const TFitFunction& fit, std::function<bool()> proceed) {
  TFitInput asked;
  // The start texts use the same separator that FitMeasuredCurve later sets for reading them. This
  // fills every row, so S and T must be put in after it or they would be lost.
  asked.Texts = StartRowTexts(TDecimalSeparator());
  asked.Fixed = fixed;
  asked.Texts[static_cast<std::size_t>(TParameterId::S)] = sText;
  asked.Texts[static_cast<std::size_t>(TParameterId::T)] = tText;
  return FitMeasuredCurve(std::move(curve), source, std::move(asked), fit, std::move(proceed));
}

TFitReport FitMeasuredCurve(std::string_view text, std::string_view source,
                            const std::string& sText, const std::string& tText,
                            const std::vector<TFixedText>& fixed, const TFitFunction& fit) {
  return FitMeasuredCurve(FitCurveOfText(text, source), source, sText, tText, fixed, fit);
}

TFitReport FailedFitReport(std::string_view source, TReportError error) {
  // Fit stays empty, so FitJson shows the error while FitSummary and FitCsv return nothing; a
  // caller using those has to print the error itself.
  TFitReport report;
  report.Source = source;
  report.Error = std::move(error);
  return report;
}

std::string FitJson(const TFitReport& report) {
  json document;
  document["source"] = report.Source;
  // All start as null, so a report without a fit still yields each of these keys.
  json parameters = nullptr, texts = nullptr, errors = nullptr, rmse = nullptr, points = nullptr,
       iterations = nullptr, undetermined = nullptr;
  if (report.Fit) {
    const TFitResult& fit = *report.Fit;
    const TParameterValues& values = fit.Values;
    parameters = json::object();
    texts = json::object();
    for (const TParameterId id : ReportedRows(report)) {
      const std::string name(ParameterRow(id).Symbol);
      parameters[name] = JsonNumber(values[id]);
      // Where FieldText gives no text the key stays with null, while FitSummary prints inf for the
      // same value.
      const std::optional<std::string> text = FieldText(values[id]);
      texts[name] = text ? json(*text) : json(nullptr);
    }
    errors = json::object();
    undetermined = json::array();
    for (const TFitParameter parameter : ReportedFitParameters(report)) {
      const std::string_view name = FitParameterRow(parameter).Symbol;
      const auto& error = fit.StandardErrors[static_cast<std::size_t>(parameter)];
      errors[std::string(name)] = error ? JsonNumber(*error) : json(nullptr);
      if (IsUndetermined(fit, parameter)) undetermined.push_back(name);
    }
    rmse = JsonNumber(fit.Rmse);
    points = fit.Points;
    iterations = fit.Iterations;
  }
  // Keys are written in the order they are inserted, so moving one of these assignments changes
  // the documented order.
  document["parameters"] = parameters;
  document["texts"] = texts;
  document["standard_errors"] = errors;
  document["rmse"] = rmse;
  document["points"] = points;
  document["iterations"] = iterations;
  document["sign"] = report.Sign ? json(SignConventionName(*report.Sign)) : json(nullptr);
  document["converged"] = report.Fit ? json(report.Fit->Converged) : json(nullptr);
  document["undetermined"] = undetermined;
  const auto exact = [&](TFigureId id) { return ExactFigure(report.Exact, id); };
  const auto measured = [&](TFigureId id) { return MeasuredFigure(report.Measured, id); };
  document["results"] = report.Fit ? Figures(kExactFigures, exact) : json(nullptr);
  document["measured"] = report.Fit ? Figures(kMeasuredFigures, measured) : json(nullptr);
  // Only where there are some: the objects of curves read and fitted as they always were stay
  // as they were.
  if (const std::vector<std::string> notes = ReadingNotes(report); !notes.empty()) {
    document["notes"] = notes;
  }
  document["error"] = report.Error ? json{{"kind", ErrorKindName(report.Error->Kind)},
                                          {"message", ErrorLine(*report.Error)}}
                                   : json(nullptr);
  // The default handler would throw on bytes that are not UTF-8, which a file name can hold. The
  // indent of -1 keeps the object on one line, as the fleet's JSON lines need.
  return document.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string FitSummary(const TFitReport& report) {
  if (!report.Fit) return {};
  const TFitResult& fit = *report.Fit;
  std::string out;
  const bool generator = report.Sign == TSignConvention::Generator;
  out.append("measured: ").append(OneLine(report.Source)).append(", ");
  out.append(std::to_string(fit.Points)).append(" points, ");
  out.append(generator ? "generator convention (current positive at short circuit)\n"
                       : "load convention (current negative at short circuit)\n");
  for (const TParameterId id : ReportedRows(report)) {
    const TParameter& row = ParameterRow(id);
    const std::optional<std::string> text = FieldText(fit.Values[id]);
    out.append(row.Symbol).append(" = ").append(text ? *text : "inf");
    if (!row.AsciiUnit.empty()) out.append(" ").append(row.AsciiUnit);
    const std::optional<TFitParameter> fitted = FitParameterOf(id);
    // A row that is no fit parameter has no index into Fixed, Freed or StandardErrors, so it ends
    // here, before j is derived.
    if (!fitted) {
      out.append(" (given)\n");
      continue;
    }
    const auto j = static_cast<std::size_t>(*fitted);
    // The order of the tests matters: a row that is both fixed and held unless freed shows as
    // fixed, and only a row neither fixed nor held reaches its standard error, printed as ± 0.012
    // for 0.01234.
    if (report.Fixed[j]) {
      out.append(" (fixed)\n");
    } else if (row.FitRole == TFitRole::HeldUnlessFreed && !report.Freed[j]) {
      out.append(" (held)\n");
    } else if (const auto& error = fit.StandardErrors[j]) {
      out.append(" ± ").append(Significant(*error, 2)).append("\n");
    } else {
      out.append(" ± -\n");
    }
  }
  out.append("RMSE = ").append(Significant(fit.Rmse, 6)).append(" A\n");
  out.append("iterations: ").append(std::to_string(fit.Iterations)).append("\n");
  // Two columns: the fitted cell's exact figures beside those read off the points.
  const auto cell = [](const std::optional<double>& value) {
    std::string text = value ? FormatResult(*value) : "-";
    // 16 is the width of "fitted (exact)" and its two spaces in the heading, as 10 is that of
    // "figure" and its four. Taking the larger size pads short texts and never cuts a long one.
    text.resize(std::max<std::size_t>(text.size(), 16), ' ');
    return text;
  };
  out.append("figure    fitted (exact)  measured\n");
  for (const TFigure& figure : kFigures) {
    // Being in either set is enough for a line; the column of the other set then shows "-".
    if (!(figure.Sets & (kExactFigure | kMeasuredFigure))) continue;
    std::string label(figure.Name);
    if (!figure.AsciiUnit.empty()) label.append(" [").append(figure.AsciiUnit).append("]");
    label.resize(std::max<std::size_t>(label.size(), 10), ' ');
    std::string line = label + cell(ExactFigure(report.Exact, figure.Id)) +
                       cell(MeasuredFigure(report.Measured, figure.Id));
    line.erase(line.find_last_not_of(' ') + 1);
    out.append(line).append("\n");
  }
  for (const std::string& note : FitNotes(report)) out.append("note: ").append(note).append("\n");
  // A report can hold both a fit and an error, so the error follows the figures instead of
  // replacing them.
  if (report.Error) {
    out.append("error (")
        .append(ErrorKindName(report.Error->Kind))
        .append("): ")
        .append(OneLine(ErrorLine(*report.Error)))
        .append("\n");
  }
  return out;
}

std::string FitCsv(const TFitReport& report) {
  if (!report.Fit) return {};
  const TCellCurve curve(report.Fit->Values);
  std::string out = "voltage_V,current_A,fitted_current_A,residual_A\n";
  for (const TIVPoint& p : report.Points) {
    // The cell is evaluated at the measured voltage, so both currents of a line belong to the same
    // point. A measured 5 A against a fitted 5.25 A gives a residual of 0.25, positive where the
    // fit lies above the point.
    const double fitted = curve.Current(p.Voltage);
    out += CsvLine({ShortestText(p.Voltage), ShortestText(p.Current), ShortestText(fitted),
                    ShortestText(fitted - p.Current)});
  }
  return out;
}

}  // namespace ketrano
