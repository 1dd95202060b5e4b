/*
 * Turns a finished matrix report into text, as CSV with leading comment lines or as one compact
 * JSON object. Both forms walk the report's points in their stored order and take the exact
 * figures in the order of kExactFigures, reading each through its member pointer, so the table
 * decides which figures appear and where. A value that is absent becomes an empty CSV field or a
 * JSON null. PointError gives both forms the same wording for a point without figures.
 */
#include "cli/matrix_output.h"

#include <nlohmann/json.hpp>

#include "cli/json_fields.h"
#include "core/field_text.h"
#include "formats/csv_text.h"

namespace ketrano {

namespace {

using json = nlohmann::ordered_json;  // keys stay in the documented order

// Empty both when there is no value and when FieldText has no text for it, so a caller can put the
// result into a field without a check.
std::string Number(const std::optional<double>& value) {
  if (!value) return "";
  return FieldText(*value).value_or("");
}

// "K" for Voc in V: the unit of a coefficient per kelvin.
std::string PerKelvinUnit(TFigureId figure) {
  return std::string(FigureRow(figure).AsciiUnit) + "/K";
}

json Figures(const std::optional<TExactFigures>& figures) {
  if (!figures) return nullptr;
  json out = json::object();
  for (const TFigureId id : kExactFigures) {
    out[std::string(FigureRow(id).Name)] = JsonNumber((*figures).*ExactFigureMember(id));
  }
  return out;
}

json Optional(const std::optional<double>& value) {
  return value ? JsonNumber(*value) : json(nullptr);
}

// The point's own error wins; the general sentence is used only when the figures are missing
// without a recorded cause. An empty result means that the point has its figures.
std::string PointError(const TMatrixPoint& point) {
  if (point.Error) return point.Error->Message;
  if (!point.Exact) return "no exact figures: the translated cell does not generate";
  return "";
}

}  // namespace

// MatrixCsv builds its rows separately from this header, so a column added, dropped or moved here
// needs the same change there.
std::vector<std::string> MatrixColumns() {
  std::vector<std::string> names;
  for (const TTargetRow& row : kTargets) names.emplace_back(row.Symbol);
  for (const TFigureId id : kExactFigures) names.emplace_back(FigureRow(id).Name);
  names.emplace_back("eta_relative");
  names.emplace_back("error");
  return names;
}

std::string MatrixCsv(const TMatrixReport& report) {
  std::string out;
  out.append("# temperature coefficients at 1000 W/m^2 and 298.15 K: dF/dT of the exact figure ")
      .append("by a five-point central difference, h = ")
      .append(Number(kTemperatureStep))
      .append(" K\n");
  for (const TTemperatureCoefficient& c : report.TemperatureCoefficients) {
    out.append("# ").append(FigureRow(c.Figure).Name).append(": ");
    if (!c.PerKelvin) {
      out.append("none\n");
      continue;
    }
    // For Voc, -0.002 per kelvin and -0.3 percent give "# Voc: -0.002 V/K, -0.3 %/K".
    out.append(Number(c.PerKelvin)).append(" ").append(PerKelvinUnit(c.Figure));
    out.append(", ").append(Number(c.PercentPerKelvin)).append(" %/K\n");
  }
  out += CsvLine(MatrixColumns());
  for (const TMatrixPoint& point : report.Points) {
    std::vector<std::string> fields = {Number(point.Conditions.Irradiance),
                                       Number(point.Conditions.Temperature)};
    for (const TFigureId id : kExactFigures) {
      // A point without figures still gets one empty field per figure: the row keeps its 2 + 7 + 2
      // = 11 fields, and the error stays under its own heading.
      fields.push_back(point.Exact ? Number((*point.Exact).*ExactFigureMember(id)) : "");
    }
    fields.push_back(Number(point.RelativeEta));
    fields.push_back(PointError(point));
    out += CsvLine(fields);
  }
  return out;
}

std::string MatrixJson(const TMatrixReport& report) {
  json document;
  // The keys are written in the order of these assignments, so moving one changes the output.
  document["reference"] = CellJson(report.Reference);
  document["coefficients"] = CoefficientsJson(report.Coefficients);
  json points = json::array();
  for (const TMatrixPoint& point : report.Points) {
    json p;
    p["G"] = JsonNumber(point.Conditions.Irradiance);
    p["T"] = JsonNumber(point.Conditions.Temperature);
    p["parameters"] = CellJson(point.Cell);
    p["exact"] = Figures(point.Exact);
    p["eta_relative"] = Optional(point.RelativeEta);
    const std::string error = PointError(point);
    p["error"] = error.empty() ? json(nullptr) : json(error);
    points.push_back(std::move(p));
  }
  document["points"] = points;
  document["standard"] = Figures(report.Standard);
  json slopes = json::object();
  for (const TTemperatureCoefficient& c : report.TemperatureCoefficients) {
    slopes[std::string(FigureRow(c.Figure).Name)] =
        json{{"per_K", Optional(c.PerKelvin)}, {"percent_per_K", Optional(c.PercentPerKelvin)}};
  }
  document["temperature_coefficients"] = slopes;
  document["note"] = report.NoAlpha ? json(std::string(kNoAlphaNote)) : json(nullptr);
  document["error"] = ErrorJson(report.Error);
  // Indent -1 puts the object on one line, and false leaves non-ASCII characters unescaped. With
  // the replace handler a byte that is not UTF-8, in an error message for instance, becomes
  // U+FFFD; the default handler would throw.
  return document.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace ketrano
