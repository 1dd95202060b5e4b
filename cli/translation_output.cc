/*
 * Renders one translation report as plain text lines or as a JSON object, both reading the same
 * optional parts. The summary leaves out what is absent, except that a cell without exact figures
 * still gets their rows; the JSON keeps each key and writes null instead. Neither keeps state
 * between calls.
 */
#include "cli/translation_output.h"

#include <nlohmann/json.hpp>

#include "cli/json_fields.h"
#include "core/field_text.h"
#include "core/format_result.h"

namespace ketrano {

namespace {

using json = nlohmann::ordered_json;  // keys stay in the documented order

// A value for which FieldText gives no text becomes an empty string, so its line keeps the name
// and unit with nothing between them.
std::string Number(double value) { return FieldText(value).value_or(""); }

// "name = text unit", appended piece by piece (GCC 12 -O3 false -Wrestrict).
void AppendLine(std::string& out, std::string_view name, const std::string& text,
                std::string_view unit) {
  out.append(name).append(" = ").append(text);
  if (!unit.empty()) out.append(" ").append(unit);
  out.append("\n");
}

}  // namespace

std::string TranslationSummary(const TTranslationReport& report) {
  std::string out;
  // The line draws on all three parts, so one missing part drops it whole.
  if (report.Target && report.Reference && report.Coefficients) {
    out.append("at G = ").append(Number(report.Target->Irradiance)).append(" W/m^2, T = ");
    out.append(Number(report.Target->Temperature)).append(" K, from T_ref = ");
    out.append(Number(report.Reference->T)).append(" K and G_ref = ");
    out.append(Number(report.Coefficients->Coefficients.ReferenceIrradiance));
    out.append(" W/m^2\n");
  }
  if (report.Cell) {
    for (const TParameterId id : kFormParameters) {
      const TParameter& row = ParameterRow(id);
      AppendLine(out, row.Symbol, Number((*report.Cell).*row.Member), row.AsciiUnit);
    }
  }
  if (report.Cell) {
    for (const TFigureId id : kExactFigures) {
      const TFigure& figure = FigureRow(id);
      const std::string name = std::string(figure.Name) + " (exact)";
      // Without exact figures the row reads "name (exact) = -": the empty unit makes AppendLine
      // skip the space before it too.
      AppendLine(out, name,
                 report.Exact ? FormatResult((*report.Exact).*ExactFigureMember(id)) : "-",
                 report.Exact ? figure.AsciiUnit : "");
    }
  }
  if (report.NoAlpha()) out.append("note: ").append(kNoAlphaNote).append("\n");
  // An error comes last and suppresses nothing: the parts the report does hold are already written
  // above.
  if (report.Error) {
    out.append("error (").append(ErrorKindName(report.Error->Kind)).append("): ");
    out.append(ErrorLine(*report.Error)).append("\n");
  }
  return out;
}

std::string TranslationJson(const TTranslationReport& report) {
  json document;
  document["reference"] = CellJson(report.Reference);
  document["coefficients"] = CoefficientsJson(report.Coefficients);
  document["at"] = report.Target ? json{{"G", JsonNumber(report.Target->Irradiance)},
                                        {"T", JsonNumber(report.Target->Temperature)}}
                                 : json(nullptr);
  document["parameters"] = CellJson(report.Cell);
  json exact = nullptr;
  if (report.Exact) {
    exact = json::object();
    for (const TFigureId id : kExactFigures) {
      const double value = (*report.Exact).*ExactFigureMember(id);
      exact[std::string(FigureRow(id).Name)] =
          json{{"value", JsonNumber(value)}, {"text", FormatResult(value)}};
    }
  }
  document["exact"] = exact;
  document["note"] = report.NoAlpha() ? json(std::string(kNoAlphaNote)) : json(nullptr);
  document["error"] = ErrorJson(report.Error);
  // Indent -1 keeps the object on one line; the replace handler substitutes U+FFFD for invalid
  // UTF-8, on which the default handler would throw.
  return document.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace ketrano
