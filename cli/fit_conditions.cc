/*
 * Turns the text of measured curves into the inputs of a joint fit, and a joint fit's report into
 * either a plain-text summary or a JSON document. Reading cuts the text at a fixed curve column
 * and carries a reader's refusal inside the returned list. Both writers take the same report and
 * change nothing in it; its fit and its error are separate optionals, tested independently, so
 * each writer copes with either one absent. Numbers go through Number in the summary and through
 * JsonNumber in the JSON, so a change to one format leaves the other as it was.
 */
#include "cli/fit_conditions.h"

#include <nlohmann/json.hpp>

#include "cli/json_fields.h"
#include "core/field_text.h"
#include "formats/curve_headings.h"
#include "formats/measured_curve.h"

namespace ketrano {

namespace {

using json = nlohmann::ordered_json;  // keys stay in the documented order

// FieldText may give no text; the value's non-finite name then stands in, and "nan" is the last
// resort, so a summary line never lacks its number.
std::string Number(double value) {
  if (const std::optional<std::string> text = FieldText(value)) return *text;
  return std::string(NonFiniteName(value).value_or("nan"));
}

// The reference's values by name, in the order of the report: the seven, then the coefficients.
std::vector<std::pair<std::string, double>> ReferenceValues(const TJointReference& reference) {
  std::vector<std::pair<std::string, double>> values;
  for (const TParameterId id : kFormParameters) {
    const TParameter& row = ParameterRow(id);
    // Member is a pointer to member, so the table row itself picks the field of Cell, and a
    // parameter added to kFormParameters is reported with no change here.
    values.emplace_back(std::string(row.Symbol), reference.Cell.*row.Member);
  }
  const TDeSotoCoefficients& c = reference.Coefficients;
  values.emplace_back(std::string(JointParameterRow(TJointParameter::Alpha).Symbol), c.Alpha);
  values.emplace_back(std::string(JointParameterRow(TJointParameter::BandGap).Symbol), c.BandGap);
  // These two names are literals, not table symbols. They become JSON keys in FitConditionsJson,
  // so renaming one changes the output.
  values.emplace_back("dEgdT", c.BandGapSlope);
  values.emplace_back("G_ref", c.ReferenceIrradiance);
  return values;
}

}  // namespace

// Only EMeasuredCurveError becomes a refusal; other exceptions pass to the caller.
std::vector<TJointCurveInput> ConditionCurvesOfText(std::string_view text,
                                                    std::string_view name) {
  TCurveReadOptions options;
  options.CurveColumn = ParseColumnRef(kConditionsCurveColumn);
  std::vector<TJointCurveInput> curves;
  try {
    // The loop's range keeps the reader's temporary result alive until the loop ends, and the
    // non-const reference lets each curve's points be moved out instead of copied.
    for (TMeasuredCurve& curve : ReadMeasuredCurves(text, name, options).Curves) {
      TJointCurveInput input;
      input.Source = curve.Name;
      input.Curve.Points = std::move(curve.Points);
      input.Curve.Sign = curve.Sign;
      // A condition the curve does not state is passed on as an empty text; it is not refused at
      // this point.
      input.IrradianceText = curve.Conditions.G.value_or("");
      input.TemperatureText = curve.Conditions.T.value_or("");
      curves.push_back(std::move(input));
    }
  } catch (const EMeasuredCurveError& error) {
    TJointCurveInput refused;
    refused.Source = std::string(name);
    refused.Curve.Refusal = error.what();
    // The result is exactly one entry holding the refusal, whatever the list held before.
    curves.assign(1, std::move(refused));
  }
  return curves;
}

// A report with both a fit and an error gives both parts, the error last; one with neither gives
// an empty string.
std::string FitConditionsSummary(const TJointFitReport& report) {
  std::string out;
  if (report.Fit) {
    const TJointFitResult& fit = *report.Fit;
    for (const TJointParameterRow& row : kJointParameters) {
      out.append(row.Symbol).append(" = ").append(Number(ValueOf(fit.Reference, row.Id)));
      const std::optional<double>& error = fit.StandardErrors[static_cast<std::size_t>(row.Id)];
      if (error) out.append(" +- ").append(Number(*error));
      if (!row.Unit.empty()) out.append(" ").append(row.Unit);
      // A row without a standard error is marked held even where Fixed is false, so the mark alone
      // does not tell a fixed parameter from one that got no error.
      if (report.Fixed[static_cast<std::size_t>(row.Id)] || !error) out.append(" (held)");
      out.append("\n");
    }
    out.append("at T_ref = ").append(Number(fit.Reference.Cell.T)).append(" K, G_ref = ");
    out.append(Number(fit.Reference.Coefficients.ReferenceIrradiance)).append(" W/m^2, dEgdT = ");
    out.append(Number(fit.Reference.Coefficients.BandGapSlope)).append(" 1/K\n");
    out.append("weighting: ").append(kJointWeightingText).append("\n");
    out.append("rmse = ").append(Number(fit.Rmse)).append(" A\n");
    out.append("weighted rmse = ").append(Number(fit.WeightedRmse)).append("\n");
    out.append("points: ").append(std::to_string(fit.Points));
    out.append(", iterations: ").append(std::to_string(fit.Iterations)).append("\n");
    for (std::size_t k = 0; k < fit.Curves.size(); ++k) {
      const TJointCurveResult& curve = fit.Curves[k];
      // A fitted curve with no matching input is named by its position from 1: k = 2 gives "3".
      out.append(k < report.Curves.size() ? report.Curves[k].Source : std::to_string(k + 1));
      out.append(" at G = ").append(Number(curve.Conditions.Irradiance)).append(" W/m^2, T = ");
      out.append(Number(curve.Conditions.Temperature)).append(" K: rmse = ");
      out.append(Number(curve.Rmse)).append(" A, ").append(std::to_string(curve.Points));
      out.append(" points\n");
    }
  }
  if (report.Error) {
    out.append("error (").append(ErrorKindName(report.Error->Kind)).append("): ");
    out.append(ErrorLine(*report.Error)).append("\n");
  }
  return out;
}

std::string FitConditionsJson(const TJointFitReport& report) {
  json document;
  // Starting from null keeps the four keys in the document when there is no fit, and sets "no fit"
  // apart from an empty list such as that of a fit with nothing undetermined.
  json reference = nullptr, errors = nullptr, undetermined = nullptr, curves = nullptr;
  if (report.Fit) {
    const TJointFitResult& fit = *report.Fit;
    reference = json::object();
    for (const auto& [name, value] : ReferenceValues(fit.Reference)) {
      reference[name] = JsonNumber(value);
    }
    errors = json::object();
    for (const TJointParameterRow& row : kJointParameters) {
      const std::optional<double>& error = fit.StandardErrors[static_cast<std::size_t>(row.Id)];
      errors[std::string(row.Symbol)] = error ? JsonNumber(*error) : json(nullptr);
    }
    undetermined = json::array();
    for (const TJointParameter id : fit.Undetermined) {
      undetermined.push_back(std::string(JointParameterRow(id).Symbol));
    }
    curves = json::array();
    for (std::size_t k = 0; k < fit.Curves.size(); ++k) {
      const TJointCurveResult& curve = fit.Curves[k];
      // Each inner pair starts with a string, which makes the library build an object here and not
      // an array of arrays.
      curves.push_back(json{{"source", k < report.Curves.size() ? report.Curves[k].Source : ""},
                            {"G", JsonNumber(curve.Conditions.Irradiance)},
                            {"T", JsonNumber(curve.Conditions.Temperature)},
                            {"rmse", JsonNumber(curve.Rmse)},
                            {"points", curve.Points}});
    }
  }
  document["reference"] = reference;
  document["standard_errors"] = errors;
  document["undetermined"] = undetermined;
  document["weighting"] = report.Fit ? json(std::string(kJointWeightingText)) : json(nullptr);
  document["rmse"] = report.Fit ? JsonNumber(report.Fit->Rmse) : json(nullptr);
  document["weighted_rmse"] = report.Fit ? JsonNumber(report.Fit->WeightedRmse) : json(nullptr);
  document["points"] = report.Fit ? json(report.Fit->Points) : json(nullptr);
  document["iterations"] = report.Fit ? json(report.Fit->Iterations) : json(nullptr);
  document["converged"] = report.Fit ? json(report.Fit->Converged) : json(nullptr);
  document["curves"] = curves;
  document["error"] = ErrorJson(report.Error);
  // An indent of -1 puts the document on one line. The replace handler matters because source
  // names can carry bytes that are not valid UTF-8: the default handler would throw on them, while
  // this one writes U+FFFD.
  return document.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace ketrano
