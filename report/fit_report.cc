#include "report/fit_report.h"

#include <cmath>

#include "core/field_text.h"
#include "core/fit.h"
#include "core/float_faults.h"
#include "core/parameter_table.h"
#include "core/text_to_float.h"

namespace ketrano {

namespace {

// The value of a parameter's text by the window's rules, or the error it gives.
std::optional<TReportError> Convert(TParameterId id, const std::string& text,
                                    const TDecimalSeparator& separator, double& value) {
  const TConversion conversion = TryTextToFloat(text, separator);
  switch (conversion.Status) {
    case TConversionStatus::Ok:
      value = conversion.Value;
      return std::nullopt;
    case TConversionStatus::NotANumber:
      return TReportError{TErrorKind::Conversion, EConvertError(text).Message(), id};
    case TConversionStatus::Overflow:
      break;
  }
  return TReportError{TErrorKind::Overflow, kOverflowMessage, id};
}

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

TFitReport FitPoints(const TFitInput& input, const TFitFunction& fit) {
  TFitReport report;
  report.Source = input.Source;
  // The given rows' values in a cell whose other rows hold their start values, for which the
  // window's other rules hold.
  TParameterValues cell;
  for (const TParameterId id : ParametersOf<kFitRoad>()) {
    if (ParameterRow(id).FitRole != TFitRole::Given) continue;
    if (auto error = Convert(id, input.Texts[static_cast<std::size_t>(id)], input.Separator,
                             cell[id])) {
      report.Error = std::move(error);
      return report;
    }
  }
  if (auto message = ValidateParameters(cell.Cell())) {
    report.Error = TReportError{TErrorKind::Validation, std::move(*message)};
    return report;
  }
  TFitRequest request;
  request.S = cell[TParameterId::S];
  request.T = cell[TParameterId::T];
  for (const TFixedText& f : input.Fixed) {
    const auto j = static_cast<std::size_t>(f.Parameter);
    double value = 0;
    if (auto error = Convert(kFittedParameters[j], f.Text, input.Separator, value)) {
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
  report.Exact = ExactFigures(report.Fit->Cell);
  report.Measured = MeasuredFigures(report.Points, request.S);
  if (!report.Fit->Converged) {
    report.Error =
        TReportError{TErrorKind::Convergence, "the fit did not converge: " + report.Fit->Problem};
  }
  return report;
}

std::vector<std::string> FitNotes(const TFitReport& report) {
  std::vector<std::string> notes;
  if (!report.Fit) return notes;
  const TFitResult& fit = *report.Fit;
  for (const TFitParameter p : fit.Undetermined) {
    notes.push_back(std::string(FitParameterRow(p).Symbol) +
                    " is not determined by the data: its standard error is not below its value");
  }
  if (std::isinf(fit.Cell.Rsh)) {
    notes.push_back(
        "Rsh is infinite (no shunt conductance), which no field takes; 1e300 gives the same curve");
  }
  if (!(fit.Cell.n >= 1 && fit.Cell.n <= 2)) {
    notes.push_back("n = " + *FieldText(fit.Cell.n) +
                    " lies outside the window's 1 to 2, which its field does not take");
  }
  return notes;
}

}  // namespace ketrano
