#include "python/fit_curves.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/fit.h"
#include "formats/curve_headings.h"
#include "formats/curve_units.h"
#include "python/fit_arguments.h"
#include "python/parallel_work.h"
#include "report/fit_row.h"

namespace py = pybind11;

namespace ketrano {
namespace {

using TDoubles = py::array_t<double, py::array::c_style | py::array::forcecast>;
using TOffsets = py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>;
using TGiven = std::vector<std::pair<std::string, py::object>>;

py::object OptionalText(const std::optional<std::string>& text) {
  return text ? py::object(py::str(*text)) : py::none();
}

TDoubles Column(const std::vector<TIVPoint>& points, double TIVPoint::*member) {
  TDoubles column(static_cast<py::ssize_t>(points.size()));
  double* out = column.mutable_data();
  for (const TIVPoint& point : points) *out++ = point.*member;
  return column;
}

py::dict CurveDict(const TFitCurve& curve) {
  py::dict out;
  out["name"] = curve.Name;
  out["v"] = Column(curve.Points, &TIVPoint::Voltage);
  out["i"] = Column(curve.Points, &TIVPoint::Current);
  out["sign"] = curve.Sign ? py::object(py::str(std::string(SignConventionName(*curve.Sign))))
                           : py::none();
  out["per_area"] = curve.PerArea;
  out["dark"] = curve.Dark;
  out["reaches_open_circuit"] = curve.ReachesOpenCircuit;
  out["S"] = OptionalText(curve.Conditions.S);
  out["T"] = OptionalText(curve.Conditions.T);
  out["G"] = OptionalText(curve.Conditions.G);
  py::list notes;
  for (const TCurveNote& note : curve.Notes) notes.append(CurveNoteMessage(note));
  out["notes"] = notes;
  out["refusal"] = OptionalText(curve.Refusal);
  return out;
}

// The reader's options from the package's keywords, by ketrano-cli's parsers of its options
// (their refusals, std::invalid_argument, reach Python as ValueError).
TCurveReadOptions ReadOptions(const std::optional<std::string>& columns,
                              const std::optional<std::string>& units, bool decimalComma,
                              const std::optional<std::string>& curveColumn) {
  TCurveReadOptions options;
  if (columns) options.Columns = ParseColumnChoice(*columns);
  if (units) {
    const TUnitChoice choice = ParseUnitChoice(*units);
    options.VoltageUnit = choice.Voltage;
    options.CurrentUnit = choice.Current;
  }
  options.DecimalComma = decimalComma;
  if (curveColumn) options.CurveColumn = ParseColumnRef(*curveColumn);
  return options;
}

py::list ReadCurves(const std::string& text, const std::string& name,
                    const std::optional<std::string>& columns,
                    const std::optional<std::string>& units, bool decimalComma,
                    const std::optional<std::string>& curveColumn) {
  const TCurveReadOptions options = ReadOptions(columns, units, decimalComma, curveColumn);
  std::vector<TFitCurve> curves;
  {
    py::gil_scoped_release release;
    curves = FitCurvesOfText(text, name, options);
  }
  py::list out;
  for (const TFitCurve& curve : curves) out.append(CurveDict(curve));
  return out;
}

// A column of one value per curve as texts (ArgumentText), read while the GIL is held; none
// where the value is None.
std::vector<std::optional<std::string>> PerCurveTexts(const py::object& values,
                                                      std::size_t curves,
                                                      std::string_view name) {
  std::vector<std::optional<std::string>> texts(curves);
  if (values.is_none()) return texts;
  const py::list list(values);
  if (list.size() != curves) {
    throw py::value_error(std::string(name) + ": one value per curve is needed");
  }
  for (std::size_t c = 0; c < curves; ++c) {
    if (!list[c].is_none()) texts[c] = ArgumentText(list[c], name);
  }
  return texts;
}

// The fits of the curves c, their points v[offsets[c]:offsets[c + 1]] and i's, named names[c]:
// each as ketrano.fit fits its arrays (the sign rule, a point that is not finite refusing its
// curve), with what `given`, `fixed`, `model` and `freed` ask, and per curve the texts of
// `perCurve` (a given row's symbol and one value per curve, as run() takes values) and of G
// [W/m^2] (None: 1000 W/m^2), and whether its currents are per cm² (times S, as FitPoints
// multiplies them). One curve's failure is its row's error; the others go on.
py::dict FitCurves(const TDoubles& v, const TDoubles& i, const TOffsets& offsets,
                   const std::vector<std::string>& names, const TGiven& given,
                   const TGiven& perCurve, const py::object& g,
                   const std::optional<std::vector<bool>>& perArea, const TGiven& fixed,
                   const std::string& model, const std::vector<std::string>& freed,
                   unsigned threads) {
  const std::size_t curves = names.size();
  if (v.ndim() != 1 || i.ndim() != 1 || v.size() != i.size()) {
    throw py::value_error("v and i: one-dimensional arrays of one length are needed");
  }
  if (offsets.ndim() != 1 || static_cast<std::size_t>(offsets.size()) != curves + 1) {
    throw py::value_error("offsets: one more than the curves are needed");
  }
  const std::int64_t* at = offsets.data();
  bool rising = at[0] == 0 && at[curves] == v.size();
  for (std::size_t c = 0; c < curves; ++c) rising = rising && at[c] <= at[c + 1];
  if (!rising) throw py::value_error("offsets: rising from 0 to the points are needed");
  const TFitInput asked = FitAskedOf(given, fixed, model, freed);
  std::vector<std::pair<TParameterId, std::vector<std::optional<std::string>>>> own;
  for (const auto& [symbol, values] : perCurve) {
    const auto row = std::ranges::find(kParameters, symbol, &TParameter::Symbol);
    if (row == kParameters.end() || IsFitted(row->FitRole)) {
      throw py::value_error("no given parameter '" + symbol + "'");
    }
    own.emplace_back(row->Id, PerCurveTexts(values, curves, symbol));
  }
  const std::vector<std::optional<std::string>> irradiance = PerCurveTexts(g, curves, "G");
  if (perArea && perArea->size() != curves) {
    throw py::value_error("per_area: one value per curve is needed");
  }

  const std::vector<std::string> columns = FitRowNumberNames();
  py::array_t<double> numbers({static_cast<py::ssize_t>(curves),
                               static_cast<py::ssize_t>(columns.size())});
  double* rows = numbers.mutable_data();
  std::vector<std::string> errors(curves), notes(curves);
  const double* voltages = v.data();
  const double* currents = i.data();
  const auto fitOne = [&](std::size_t c) {
    TFitInput input = asked;
    input.Source = names[c];
    const auto first = static_cast<std::size_t>(at[c]);
    input.Curve = CurveOfArrays(voltages + first, currents + first,
                                static_cast<std::size_t>(at[c + 1] - at[c]), names[c]);
    for (const auto& [id, texts] : own) {
      if (texts[c]) input.Texts[static_cast<std::size_t>(id)] = *texts[c];
    }
    input.Curve.Conditions.G = irradiance[c];
    input.Curve.PerArea = perArea && (*perArea)[c];
    const TFitReport report = FitPoints(input, FitCurve);
    const std::vector<double> row = FitRowNumbers(report);
    std::copy(row.begin(), row.end(), rows + c * columns.size());
    errors[c] = FitRowError(report);
    notes[c] = FitRowNotes(report);
  };
  // A curve at a time: a fit of some 26 points takes a millisecond or two, the longest wait for
  // Ctrl-C.
  ParallelWork(curves, 1, 1, threads, [&](std::size_t first, std::size_t last) {
    for (std::size_t c = first; c < last; ++c) fitOne(c);
  });
  py::dict out;
  out["columns"] = columns;
  out["numbers"] = numbers;
  out["error"] = errors;
  out["notes"] = notes;
  return out;
}

}  // namespace

void DefineCurveFunctions(py::module_& m) {
  m.def("read_curves", &ReadCurves, py::arg("text"), py::arg("name"), py::arg("columns"),
        py::arg("units"), py::arg("decimal_comma"), py::arg("curve_column"));
  m.def("fit_curves", &FitCurves, py::arg("v"), py::arg("i"), py::arg("offsets"),
        py::arg("names"), py::arg("given"), py::arg("per_curve"), py::arg("G"),
        py::arg("per_area"), py::arg("fixed"), py::arg("model"), py::arg("freed"),
        py::arg("threads") = 0u);
  m.attr("fit_row_columns") = FitRowNumberNames();
}

}  // namespace ketrano
