#include "report/fit_report.h"

#include <algorithm>
#include <cmath>

#include "core/cell_curve.h"
#include "core/field_text.h"
#include "core/fit.h"
#include "core/parameter_table.h"
#include "report/text_value.h"

namespace ketrano {

namespace {

TFitCurve RefusedCurve(const EMeasuredCurveError& error) {
  TFitCurve curve;
  curve.Name = CurveName(error.Detail().File, error.Detail().Curve);
  curve.Refusal = error.what();
  curve.RefusalDetail = error.Detail();
  return curve;
}

// The curve that `read` returns, or its refusal.
template <typename TRead>
TFitCurve CurveOrRefusal(TRead read) {
  try {
    return FitCurveOf(read(), {});
  } catch (const EMeasuredCurveError& error) {
    return RefusedCurve(error);
  }
}

// Whether a note of the reader's concerns the curve named `name`: a note of the whole file, of
// this curve, or of the curve column's name whose scans this curve is one of.
bool Concerns(const TCurveNote& note, std::string_view name) {
  if (note.Curve.empty()) return true;
  const std::string own = CurveName(note.File, note.Curve);
  return name == own || name.starts_with(note.File + " (" + note.Curve + ", ");
}

bool WithDecimalCommas(const std::vector<TCurveNote>& notes) {
  return std::ranges::any_of(
      notes, [](const TCurveNote& n) { return n.Kind == TCurveNoteKind::DecimalCommas; });
}

// A condition's text as the fit reads it ("." its separator): with the decimal comma of a file
// whose numbers have one.
void WithDecimalPoint(std::optional<std::string>& text) {
  if (text) std::ranges::replace(*text, ',', '.');
}

}  // namespace

TFitCurve FitCurveOf(TMeasuredCurve measured, const std::vector<TCurveNote>& notes) {
  TFitCurve curve;
  curve.Name = measured.Name;
  curve.Points = std::move(measured.Points);
  curve.Sign = measured.Sign;
  curve.PerArea = measured.PerArea;
  curve.Dark = measured.Dark;
  curve.ReachesOpenCircuit = measured.ReachesOpenCircuit;
  curve.Conditions = std::move(measured.Conditions);
  for (const TCurveNote& note : notes) {
    if (Concerns(note, measured.Name)) curve.Notes.push_back(note);
  }
  if (WithDecimalCommas(curve.Notes)) {
    for (auto* text : {&curve.Conditions.S, &curve.Conditions.T, &curve.Conditions.G}) {
      WithDecimalPoint(*text);
    }
  }
  return curve;
}

std::vector<TFitCurve> FitCurvesOfText(std::string_view text, std::string_view name,
                                       const TCurveReadOptions& options) {
  std::vector<TFitCurve> curves;
  try {
    TMeasuredCurves read = ReadMeasuredCurves(text, name, options);
    for (TMeasuredCurve& curve : read.Curves) {
      curves.push_back(FitCurveOf(std::move(curve), read.Notes));
    }
  } catch (const EMeasuredCurveError& error) {
    curves.assign(1, RefusedCurve(error));
  }
  return curves;
}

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
  report.ReadNotes = input.Curve.Notes;
  // A curve's own texts of S, T and G, from its curve column, before the form's.
  const TCurveConditions& own = input.Curve.Conditions;
  // A pointer, not a conditional of references: one arm's std::nullopt would make a temporary
  // copy, and the text returned would outlive it.
  const auto given = [&](TParameterId id) -> const std::string& {
    const std::optional<std::string>* text = id == TParameterId::S   ? &own.S
                                             : id == TParameterId::T ? &own.T
                                             : id == TParameterId::G ? &own.G
                                                                     : nullptr;
    return text && *text ? **text : input.Texts[static_cast<std::size_t>(id)];
  };
  // The given rows' values (and the conditions': G) in a cell whose other rows hold their start
  // values, for which the window's other rules hold.
  TParameterValues cell;
  for (const TParameterId id : ParametersOf<kFitRoad>()) {
    if (IsFitted(ParameterRow(id).FitRole)) continue;
    if (auto error = ConvertText(given(id), input.Separator, cell[id], id)) {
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
  constexpr auto kJph = static_cast<std::size_t>(TFitParameter::Jph);
  if (input.Curve.Dark && !report.Fixed[kJph] && !input.Freed[kJph]) {
    request.Fixed[kJph] = 0.0;
    report.Fixed[kJph] = true;
    report.DarkHeld = true;
  }
  report.Sign = input.Curve.Sign;
  TMeasuredCurve points;
  points.Points = input.Curve.Points;
  points.PerArea = input.Curve.PerArea;
  MultiplyByArea(points, request.S);
  report.Points = std::move(points.Points);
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

std::vector<std::string> ReadingNotes(const TFitReport& report) {
  std::vector<std::string> notes;
  for (const TCurveNote& note : report.ReadNotes) notes.push_back(CurveNoteMessage(note));
  if (report.DarkHeld) notes.emplace_back(kDarkHeldNote);
  return notes;
}

std::vector<std::string> FitNotes(const TFitReport& report) {
  std::vector<std::string> notes = ReadingNotes(report);
  if (!report.Fit) return notes;
  const TFitResult& fit = *report.Fit;
  for (const TFitParameter p : fit.Undetermined) {
    notes.push_back(UndeterminedNote(FitParameterRow(p).Symbol));
  }
  for (std::string& note : CellNotes(fit.Cell)) notes.push_back(std::move(note));
  return notes;
}

}  // namespace ketrano
