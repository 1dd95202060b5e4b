#include "report/fit_report.h"

#include <cmath>

#include "core/cell_curve.h"
#include "core/field_text.h"
#include "core/fit.h"
#include "core/parameter_table.h"
#include "report/text_value.h"

namespace ketrano {

namespace {

// The curve that `read` returns, or its refusal.
template <typename TRead>
TFitCurve CurveOrRefusal(TRead read) {
  TFitCurve curve;
  try {
    TMeasuredCurve measured = read();
    curve.Points = std::move(measured.Points);
    curve.Sign = measured.Sign;
  } catch (const EMeasuredCurveError& error) {
    curve.Refusal = error.what();
  }
  return curve;
}

}  // namespace

TFitCurve FitCurveOfText(std::string_view text, std::string_view name) {
  return CurveOrRefusal([&] { return ReadMeasuredCurve(text, name); });
}

TFitCurve FitCurveOfPoints(const std::vector<TNumberedPoint>& points, std::string_view name) {
  return CurveOrRefusal([&] { return MeasuredCurveOf(points, name); });
}

TFitReport FitPoints(const TFitInput& input, const TFitFunction& fit,
                     std::function<bool()> proceed) {
  TFitReport report;
  report.Source = input.Source;
  // The given rows' values (and the conditions': G) in a cell whose other rows hold their start
  // values, for which the window's other rules hold.
  TParameterValues cell;
  for (const TParameterId id : ParametersOf<kFitRoad>()) {
    if (IsFitted(ParameterRow(id).FitRole)) continue;
    if (auto error =
            ConvertText(input.Texts[static_cast<std::size_t>(id)], input.Separator, cell[id], id)) {
      report.Error = std::move(error);
      return report;
    }
  }
  std::optional<std::string> broken = ValidateParameters(cell.Cell());
  if (!broken) broken = ValidateBeyondForm(cell);
  if (broken) {
    report.Error = TReportError{TErrorKind::Validation, std::move(*broken)};
    return report;
  }
  TFitRequest request;
  request.S = cell[TParameterId::S];
  request.T = cell[TParameterId::T];
  request.Ns = cell[TParameterId::Ns];
  request.Np = cell[TParameterId::Np];
  request.Model = report.Model = input.Model;
  request.Freed = report.Freed = input.Freed;
  request.Proceed = std::move(proceed);
  for (const TFixedText& f : input.Fixed) {
    const auto j = static_cast<std::size_t>(f.Parameter);
    double value = 0;
    if (auto error = ConvertText(f.Text, input.Separator, value, ParameterOf(f.Parameter))) {
      report.Error = std::move(error);
      return report;
    }
    request.Fixed[j] = value;
    report.Fixed[j] = true;
  }
  if (input.Curve.Refusal) {
    report.Error = TReportError{TErrorKind::Input, *input.Curve.Refusal};
    return report;
  }
  report.Sign = input.Curve.Sign;
  report.Points = input.Curve.Points;
  request.Points = report.Points;
  request.Objective = input.Objective;
  try {
    report.Fit = fit(request);
  } catch (const EFitError& error) {
    report.Error = TReportError{TErrorKind::Fit, error.what()};
    return report;
  }
  // The fit neither takes nor moves the conditions; the figures are referred to them.
  for (const TParameter& row : kParameters) {
    if (row.FitRole == TFitRole::Condition) report.Fit->Values[row.Id] = cell[row.Id];
  }
  const double density = IncidentPowerDensity(cell);
  report.Exact = ExactFigures(report.Fit->Values, density);
  // The light falls on every cell of the module: S for one cell, exactly.
  report.Measured =
      MeasuredFigures(report.Points, request.S * request.Ns * request.Np, density);
  if (!report.Fit->Converged) {
    report.Error =
        TReportError{TErrorKind::Convergence, "the fit did not converge: " + report.Fit->Problem};
  }
  return report;
}

std::vector<TParameterId> ReportedRows(TDiodeModel model, const TParameterValues& values) {
  std::vector<TParameterId> rows;
  const bool module = !(values[TParameterId::Ns] == 1 && values[TParameterId::Np] == 1);
  for (const TParameterId id : ParametersOf<kFitRoad>()) {
    const TParameter& row = ParameterRow(id);
    // A condition is listed where it is not its start value (G other than 1000 W/m^2).
    const bool shown = (row.Roads & kFormRoad) ||
                       (row.FitRole == TFitRole::Given       ? module
                        : row.FitRole == TFitRole::Condition ? values[id] != StartValue(id)
                                                              : TakesParameter(model, id));
    if (shown) rows.push_back(id);
  }
  return rows;
}

std::vector<TParameterId> ReportedRows(const TFitReport& report) {
  return ReportedRows(report.Model, report.Fit ? report.Fit->Values : TParameterValues());
}

std::vector<TFitParameter> ReportedFitParameters(const TFitReport& report) {
  std::vector<TFitParameter> parameters;
  for (const TParameterId id : ReportedRows(report)) {
    if (const std::optional<TFitParameter> parameter = FitParameterOf(id)) {
      parameters.push_back(*parameter);
    }
  }
  return parameters;
}

std::string UndeterminedNote(std::string_view symbol) {
  return std::string(symbol) +
         " is not determined by the data: its standard error is not below its value";
}

std::vector<std::string> CellNotes(const TCellParameters& cell) {
  std::vector<std::string> notes;
  if (std::isinf(cell.Rsh)) {
    notes.push_back(
        "Rsh is infinite (no shunt conductance), which no field takes; 1e300 gives the same curve");
  }
  if (!(cell.n >= 1 && cell.n <= 2)) {
    notes.push_back("n = " + *FieldText(cell.n) +
                    " lies outside the window's 1 to 2, which its field does not take");
  }
  return notes;
}

std::vector<std::string> FitNotes(const TFitReport& report) {
  std::vector<std::string> notes;
  if (!report.Fit) return notes;
  const TFitResult& fit = *report.Fit;
  for (const TFitParameter p : fit.Undetermined) {
    notes.push_back(UndeterminedNote(FitParameterRow(p).Symbol));
  }
  for (std::string& note : CellNotes(fit.Cell)) notes.push_back(std::move(note));
  return notes;
}

}  // namespace ketrano
