/*
 * Fits several curves, each at its own irradiance and temperature, as one device. Input texts
 * become numbers in a fixed order, the given values, then the fixed ones, then the curves, and the
 * first failure ends the report with what was gathered so far. After the fit, each curve gets
 * figures from its points and from its own translated cell. Measured rows that carry their
 * conditions can first be grouped into such curves.
 */
#include "report/joint_fit_report.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "core/cell_curve.h"
#include "core/fit.h"
#include "report/text_value.h"

namespace ketrano {

namespace {

// The given values by TJointGiven, from their texts or their defaults; the first failure, if any.
std::optional<TReportError> ConvertGiven(const TJointFitInput& input,
                                         std::array<double, kJointGiven.size()>& values) {
  for (const TJointGivenRow& row : kJointGiven) {
    const auto i = static_cast<std::size_t>(row.Id);
    const std::optional<std::string>& text = input.Given[i];
    // A default replaces only an absent text. A text that is present but empty still goes to
    // ConvertText, as does an absent one without a default.
    if (!text && row.Default) {
      values[i] = *row.Default;
      continue;
    }
    // A given with a row in the parameter table hands that row to ConvertText; one without has
    // only this prefix to name it in an error.
    const std::string prefix = row.Row ? "" : std::string(row.Symbol) + ": ";
    if (auto error = ConvertText(text.value_or(""), input.Separator, values[i], row.Row, prefix)) {
      return error;
    }
  }
  return std::nullopt;
}

TJointFitRequest RequestOf(const std::array<double, kJointGiven.size()>& given) {
  const auto value = [&](TJointGiven id) { return given[static_cast<std::size_t>(id)]; };
  using enum TJointGiven;
  TJointFitRequest request;
  // Filled by position with plain doubles, so a change in the order of TJointDevice's members
  // would mix up the values without a type error.
  request.Device = {value(S), value(Ns), value(Np),
                    {value(ReferenceIrradiance), value(ReferenceTemperature)},
                    value(BandGapSlope)};
  request.BandGap = value(BandGap);
  return request;
}

// The curve's G and T into its report, and its points into the request.
std::optional<TReportError> TakeCurve(const TJointCurveInput& curve,
                                      const TDecimalSeparator& separator,
                                      TJointCurveReport& report, TJointCurve& taken) {
  report.Source = curve.Source;
  TConditions conditions;
  // The pairs hold references, so ConvertText writes straight into conditions; names below must
  // keep the same order.
  const std::pair<const std::string&, double&> texts[] = {
      {curve.IrradianceText, conditions.Irradiance},
      {curve.TemperatureText, conditions.Temperature}};
  const char* const names[] = {"G", "T"};
  for (std::size_t i = 0; i < 2; ++i) {
    const std::string prefix = curve.Source + ": " + names[i] + ": ";
    if (auto error = ConvertText(texts[i].first, separator, texts[i].second, std::nullopt,
                                 prefix)) {
      return error;
    }
  }
  // Set before the refusal is looked at, so the report of a refused curve still shows its G and T,
  // though no sign or points.
  report.Conditions = conditions;
  if (curve.Curve.Refusal) return TReportError{TErrorKind::Input, *curve.Curve.Refusal};
  report.Sign = curve.Curve.Sign;
  report.Points = curve.Curve.Points;
  taken = {report.Points, conditions, curve.Source};
  return std::nullopt;
}

// The figures of each curve: read off its points and of its translated cell, at its G on the
// module's cells.
void AddCurveFigures(TJointFitReport& report, const TJointFitRequest& request) {
  // Needs report.Fit to be set and its Curves to match report.Curves index by index.
  const TJointDevice& device = request.Device;
  // With S = 2, Ns = 3 and Np = 2 the area is 12 cm^2.
  const double area = device.S * device.Ns * device.Np;  // cm^2 of cells in the light
  for (std::size_t k = 0; k < report.Curves.size(); ++k) {
    TJointCurveReport& curve = report.Curves[k];
    const double density = curve.Conditions->Irradiance * kPerSquareCentimetre;
    curve.Measured = MeasuredFigures(curve.Points, area, density);
    TParameterValues values(report.Fit->Curves[k].Cell);
    // The counts come from the device, so that the exact figures describe the same module as the
    // measured ones, whose area includes Ns and Np.
    values[TParameterId::Ns] = device.Ns;
    values[TParameterId::Np] = device.Np;
    curve.Exact = ExactFigures(values, density);
  }
}

std::string Shortest(double value, const TDecimalSeparator& separator) {
  // to_chars without a precision writes the shortest text that reads back as the same double, at
  // most 24 characters, so 32 are enough.
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return separator.Localize(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

}  // namespace

TJointFitReport FitConditions(const TJointFitInput& input, const TJointFitFunction& fit,
                              std::function<bool()> proceed) {
  TJointFitReport report;
  std::array<double, kJointGiven.size()> given{};
  if (auto error = ConvertGiven(input, given)) {
    report.Error = std::move(error);
    return report;
  }
  TJointFitRequest request = RequestOf(given);
  request.FreeBandGap = input.FreeBandGap;
  request.Proceed = std::move(proceed);
  for (const TJointFixedText& f : input.Fixed) {
    const TJointParameterRow& row = JointParameterRow(f.Parameter);
    const std::optional<TParameterId> cellRow = CellRowOf(f.Parameter);
    const std::string prefix = cellRow ? "" : std::string(row.Symbol) + ": ";
    double value = 0;
    if (auto error = ConvertText(f.Text, input.Separator, value, cellRow, prefix)) {
      report.Error = std::move(error);
      return report;
    }
    const auto j = static_cast<std::size_t>(f.Parameter);
    // Indexed by parameter, so if one is fixed twice the later text wins.
    request.Fixed[j] = value;
    report.Fixed[j] = true;
  }
  for (const TJointCurveInput& curve : input.Curves) {
    TJointCurve taken;
    // The entry is added before the curve is read, so on failure the last entry of report.Curves
    // is the curve that failed.
    report.Curves.emplace_back();
    if (auto error = TakeCurve(curve, input.Separator, report.Curves.back(), taken)) {
      report.Error = std::move(error);
      return report;
    }
    request.Curves.push_back(std::move(taken));
  }
  try {
    report.Fit = fit(request);
  } catch (const EFitError& error) {
    report.Error = TReportError{TErrorKind::Fit, error.what()};
    return report;
  }
  // Comes before the convergence check, so a fit that did not converge keeps its figures beside
  // the error.
  AddCurveFigures(report, request);
  if (!report.Fit->Converged) {
    report.Error =
        TReportError{TErrorKind::Convergence, "the fit did not converge: " + report.Fit->Problem};
  }
  return report;
}

std::vector<std::string> JointFitNotes(const TJointFitReport& report) {
  std::vector<std::string> notes;
  if (!report.Fit) return notes;
  const TJointFitResult& fit = *report.Fit;
  for (const TJointParameter p : fit.Undetermined) {
    notes.push_back(UndeterminedNote(JointParameterRow(p).Symbol));
  }
  for (std::string& note : CellNotes(fit.Reference.Cell)) notes.push_back(std::move(note));
  switch (fit.Weighting) {
    case TJointWeighting::LargestCurrent:
      notes.push_back("weighting: " + std::string(kJointWeightingText));
      break;
  }
  return notes;
}

std::vector<TJointCurveInput> CurvesByConditions(const std::vector<TConditionPoint>& rows,
                                                 std::string_view source,
                                                 const TDecimalSeparator& separator) {
  std::vector<std::pair<TConditions, std::vector<TNumberedPoint>>> groups;
  for (const TConditionPoint& row : rows) {
    // Conditions are compared exactly and rows need not be adjacent: at one T, rows with G 1000,
    // 500, 1000 give two curves, the first with rows one and three. A T of 298 and one of 298.15
    // stay apart. Groups keep the order of first appearance.
    auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) {
      return g.first.Irradiance == row.Irradiance && g.first.Temperature == row.Temperature;
    });
    if (group == groups.end()) {
      groups.push_back({{row.Irradiance, row.Temperature}, {}});
      // push_back can move the vector's storage, so the iterator is taken anew.
      group = groups.end() - 1;
    }
    group->second.push_back(row.Point);
  }
  std::vector<TJointCurveInput> curves;
  for (const auto& [conditions, points] : groups) {
    TJointCurveInput curve;
    // These texts are converted again in FitConditions, so its input.Separator must be the
    // separator given here.
    curve.IrradianceText = Shortest(conditions.Irradiance, separator);
    curve.TemperatureText = Shortest(conditions.Temperature, separator);
    // The name uses the default separator, so it reads the same whichever one the texts take.
    curve.Source = std::string(source) + " at G " + Shortest(conditions.Irradiance, {}) +
                   " W/m^2, T " + Shortest(conditions.Temperature, {}) + " K";
    // Refused points do not stop the grouping; the refusal stays in the curve until TakeCurve
    // reports it.
    curve.Curve = FitCurveOfPoints(points, curve.Source);
    curves.push_back(std::move(curve));
  }
  return curves;
}

}  // namespace ketrano
