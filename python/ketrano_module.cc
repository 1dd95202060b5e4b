// The extension module `ketrano._ketrano`: the core's cell run, the batch's rows, the fit of a
// measured curve and the parameter table, for the Python package in python/ketrano/, which adds
// the argument handling, the exceptions and the docstrings users read. Every number and text
// comes from the reports ketrano-cli writes too: the run and its texts from report/run_report.h,
// the fit from the fit's road, report/fit_report.h.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/diode_model.h"
#include "core/field_text.h"
#include "core/figure_table.h"
#include "core/fit.h"
#include "core/format_result.h"
#include "core/parameter_table.h"
#include "core/parameters.h"
#include "python/conditions_module.h"
#include "python/fit_arguments.h"
#include "python/fit_curves.h"
#include "python/exact_module.h"
#include "python/parallel_work.h"
#include "report/fit_report.h"
#include "report/run_report.h"

namespace py = pybind11;

namespace ketrano {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::size_t kFigureCount = kRunFigures.size();  // the results, then Vmp and Imp
constexpr std::size_t kExactCount = kExactFigures.size();
// The parameters a cell or module is given by, every row of the table, in the order the
// functions take them: table order.
constexpr std::size_t kCellParameterCount = kParameterCount;
using TCellArguments = std::array<py::object, kCellParameterCount>;
static_assert(ParameterCount(kBatchRoad) == kParameterCount,
              "the batch and the run take every row of the table");
// Cells a worker takes at a time: large enough that the shared counter costs nothing beside
// cells of some 15 us each, small enough that the last blocks spread over the threads.
constexpr std::size_t kCellsPerBlock = 64;
// A cell that ends at the sweep's work limit takes some 0.1 s, the longest wait for Ctrl-C.

// The text a parameter's field is given for a number: one it reads back to the same double.
// An infinity or a NaN, which no field takes, is written as std::to_chars writes it ("nan",
// "inf", "-inf"), so that the conversion refuses it with its message.
std::string ParameterText(double value) {
  if (std::optional<std::string> text = FieldText(value)) return std::move(*text);
  char buffer[16];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : std::string("nan");
}

// The batch's columns for n cells: the figures' values straight into the NumPy arrays that are
// returned (allocated while the GIL is held; the workers write only numbers into them), the texts
// in C++ strings until the GIL is taken again. Each cell writes its own index alone.
struct TBatchColumns {
  std::array<double*, kFigureCount> Values{};
  std::array<double*, kExactCount> Exact{};  // null unless the exact figures are asked for
  std::vector<std::string> Errors;
  // Empty unless the texts are asked for.
  std::array<std::vector<std::string>, kFigureCount> Texts;
  std::array<std::vector<std::string>, kExactCount> ExactTexts;
};

// One cell of a batch as ketrano-cli --batch writes its row, with the figures' values beside
// their texts. The only place the module reads a TRunReport for the batch.
void ComputeCell(const TRowTexts& texts, std::size_t c, TBatchColumns& out) {
  const bool exact = out.Exact[0] != nullptr;
  const TRunReport report = RunRows(texts, {}, TReportContent::Everything, exact);
  for (std::size_t k = 0; k < kFigureCount; ++k) {
    const std::optional<TShownFigure> shown = ShownFigure(report, kRunFigures[k]);
    out.Values[k][c] = shown && shown->Value ? *shown->Value : kNaN;
  }
  out.Errors[c] = BatchErrorText(report);
  if (exact) {
    for (std::size_t i = 0; i < kExactCount; ++i) {
      out.Exact[i][c] = report.Exact ? (*report.Exact)[i].Value : kNaN;
    }
  }
  if (!out.Texts[0].empty()) {
    std::vector<std::string> figureTexts = FigureTexts(report);
    for (std::size_t k = 0; k < kFigureCount; ++k) out.Texts[k][c] = std::move(figureTexts[k]);
    if (exact) {
      std::vector<std::string> exactTexts = ExactFigureTexts(report);
      for (std::size_t k = 0; k < kExactCount; ++k) {
        out.ExactTexts[k][c] = std::move(exactTexts[k]);
      }
    }
  }
}

// The parameters' columns, each as numbers or as texts, copied out of Python objects while the
// GIL is held so that the workers read only C++ data.
struct TCellColumns {
  std::array<std::vector<double>, kCellParameterCount> Numbers;
  std::array<std::vector<std::string>, kCellParameterCount> Texts;
  std::array<bool, kCellParameterCount> IsText{};
  std::size_t Cells = 0;

  TRowTexts CellTexts(std::size_t cell) const {
    TRowTexts texts;
    for (std::size_t p = 0; p < kCellParameterCount; ++p) {
      texts[p] = IsText[p] ? Texts[p][cell] : ParameterText(Numbers[p][cell]);
    }
    return texts;
  }
};

TCellColumns ReadColumns(const TCellArguments& columns) {
  TCellColumns out;
  std::optional<std::size_t> cells;
  for (std::size_t p = 0; p < kCellParameterCount; ++p) {
    const py::object& column = columns[p];
    std::size_t length = 0;
    if (py::isinstance<py::list>(column)) {
      out.IsText[p] = true;
      out.Texts[p] = column.cast<std::vector<std::string>>();
      length = out.Texts[p].size();
    } else {
      using TArray = py::array_t<double, py::array::c_style | py::array::forcecast>;
      const TArray array = TArray::ensure(column);
      if (!array || array.ndim() != 1) {
        throw py::type_error(std::string(kParameters[p].Symbol) +
                             ": a one-dimensional array of numbers or a list of texts is needed");
      }
      out.Numbers[p].assign(array.data(), array.data() + array.size());
      length = out.Numbers[p].size();
    }
    if (cells && *cells != length) {
      throw py::value_error("the parameter columns differ in length");
    }
    cells = length;
  }
  out.Cells = cells.value_or(0);
  return out;
}

// Runs every cell on `threads` threads (0: one per core the process may run on) with the GIL
// released, each writing its own index of every column, so that the columns do not depend on the
// number of threads. A signal's exception (KeyboardInterrupt) stops every thread after its cell
// and is raised.
void ComputeCells(const TCellColumns& columns, TBatchColumns& out, unsigned threads) {
  ParallelWork(columns.Cells, kCellsPerBlock, 1, threads, [&](std::size_t first, std::size_t last) {
    for (std::size_t c = first; c < last; ++c) ComputeCell(columns.CellTexts(c), c, out);
  });
}

py::array_t<double> NumberColumn(std::size_t cells, double*& data) {
  py::array_t<double> array(static_cast<py::ssize_t>(cells));
  data = array.mutable_data();
  return array;
}

// A column of texts as a NumPy array of Python strings; equal neighbours share one object, so
// that the many empty error texts cost one string.
py::array TextColumn(const std::vector<std::string>& texts) {
  py::array array(py::dtype("O"), std::vector<py::ssize_t>{static_cast<py::ssize_t>(texts.size())});
  auto* out = static_cast<PyObject**>(array.mutable_data());
  py::str last;
  const std::string* lastText = nullptr;
  for (std::size_t c = 0; c < texts.size(); ++c) {
    if (!lastText || *lastText != texts[c]) {
      last = py::str(texts[c]);
      lastText = &texts[c];
    }
    Py_XDECREF(out[c]);
    out[c] = last.inc_ref().ptr();
  }
  return array;
}

py::dict Figures(const TCellArguments& parameterColumns, bool exact, bool texts,
                 unsigned threads) {
  const TCellColumns columns = ReadColumns(parameterColumns);
  const std::size_t cells = columns.Cells;
  TBatchColumns out;
  py::dict result;
  const std::vector<std::string_view> names = FigureNames();
  for (std::size_t k = 0; k < kFigureCount; ++k) {
    result[py::str(std::string(names[k]))] = NumberColumn(cells, out.Values[k]);
    if (texts) out.Texts[k].resize(cells);
  }
  out.Errors.resize(cells);
  const std::vector<std::string> exactNames = ExactFigureNames();
  if (exact) {
    for (std::size_t k = 0; k < kExactCount; ++k) {
      result[py::str(exactNames[k])] = NumberColumn(cells, out.Exact[k]);
      if (texts) out.ExactTexts[k].resize(cells);
    }
  }
  ComputeCells(columns, out, threads);
  result["error"] = TextColumn(out.Errors);
  if (texts) {
    for (std::size_t k = 0; k < kFigureCount; ++k) {
      result[py::str(std::string(names[k]) + "_text")] = TextColumn(out.Texts[k]);
    }
    if (exact) {
      for (std::size_t k = 0; k < kExactCount; ++k) {
        result[py::str(exactNames[k] + "_text")] = TextColumn(out.ExactTexts[k]);
      }
    }
  }
  return result;
}

}  // namespace

// The text a field is given for a Python number: the one that reads back to its double; for an
// integer beyond the double range its decimal digits, which the window's conversion reads as it
// reads them typed (above the double range, the overflow; beyond the extended range, no number).
// Decimal writes them without the limit Python puts on int's own text (4300 digits).
std::string NumberText(const py::handle& value) {
  const double number = PyFloat_AsDouble(value.ptr());
  if (number == -1.0 && PyErr_Occurred()) {
    if (!PyErr_ExceptionMatches(PyExc_OverflowError) || !PyIndex_Check(value.ptr())) {
      throw py::error_already_set();
    }
    PyErr_Clear();
    const py::object integer = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
    if (!integer) throw py::error_already_set();
    return py::str(py::module_::import("decimal").attr("Decimal")(integer));
  }
  return ParameterText(number);
}

// A text or a number for a parameter, as run() takes it.
std::string ArgumentText(const py::handle& value, std::string_view name) {
  if (py::isinstance<py::str>(value)) return value.cast<std::string>();
  if (py::isinstance<py::bool_>(value) ||
      !(py::isinstance<py::float_>(value) || py::isinstance<py::int_>(value) ||
        py::hasattr(value, "__float__"))) {
    throw py::type_error(std::string(name) + ": a number or a text is needed, not " +
                         std::string(py::str(py::type::handle_of(value).attr("__name__"))));
  }
  return NumberText(value);
}

namespace {

py::object Optional(const std::optional<TFigureValue>& figure, bool text) {
  if (!figure) return py::none();
  if (text) return py::str(figure->Text);
  return py::float_(figure->Value);
}

// One run as the window's run command makes it, or the exact road alone of a module or of a
// second diode, as a dict the package turns into its Run.
py::dict Run(const TCellArguments& arguments, bool exact) {
  TRowTexts texts;
  for (std::size_t p = 0; p < kCellParameterCount; ++p) {
    texts[p] = ArgumentText(arguments[p], kParameters[p].Symbol);
  }
  TRunReport report;
  {
    py::gil_scoped_release release;
    report = RunRows(texts, {}, TReportContent::Everything, exact);
  }
  py::array_t<double> points({static_cast<py::ssize_t>(report.Points.size()), py::ssize_t{2}});
  auto p = points.mutable_unchecked<2>();
  for (std::size_t i = 0; i < report.Points.size(); ++i) {
    p(static_cast<py::ssize_t>(i), 0) = report.Points[i].Voltage;
    p(static_cast<py::ssize_t>(i), 1) = report.Points[i].Current;
  }
  // The texts and values of the form's rows, and of the rows beyond them where the report lists
  // them (ListsRowsBeyondForm), as ketrano-cli --json lists them.
  py::dict parameters, values, fieldTexts;
  py::list runTexts;
  const auto add = [&](TParameterId id, const std::optional<double>& v) {
    runTexts.append(py::str(texts[static_cast<std::size_t>(id)]));
    parameters[py::str(std::string(ParameterRow(id).Symbol))] =
        v ? py::object(py::float_(*v)) : py::none();
  };
  for (std::size_t i = 0; i < kFormParameters.size(); ++i) {
    add(kFormParameters[i], report.Parameters[i]);
  }
  if (ListsRowsBeyondForm(report)) {
    for (std::size_t i = 0; i < kBeyondFormParameters.size(); ++i) {
      add(kBeyondFormParameters[i], report.BeyondForm[i]);
    }
  }
  for (TResultKind kind : kResultOrder) {
    const auto& update = report.Results[static_cast<std::size_t>(kind)];
    const py::str name(std::string(ResultName(kind)));
    values[name] = update && update->Value ? py::object(py::float_(*update->Value)) : py::none();
    fieldTexts[name] = update ? py::object(py::str(update->Text)) : py::none();
  }
  values["Vmp"] = Optional(report.Vmp, false);
  values["Imp"] = Optional(report.Imp, false);
  fieldTexts["Vmp"] = Optional(report.Vmp, true);
  fieldTexts["Imp"] = Optional(report.Imp, true);
  py::dict out;
  out["texts"] = runTexts;
  out["parameters"] = parameters;
  out["progress"] = py::array_t<int>(static_cast<py::ssize_t>(report.Progress.size()),
                                     report.Progress.data());
  out["points"] = points;
  out["range_error"] = report.RangeError;
  out["work_limit"] = report.WorkLimit;
  out["figures"] = values;
  out["figure_texts"] = fieldTexts;
  if (report.ExactAsked) {
    py::object exactValues = py::none(), exactTexts = py::none();
    if (report.Exact) {
      py::dict v, t;
      for (std::size_t i = 0; i < kExactCount; ++i) {
        const py::str name(std::string(FigureRow(kExactFigures[i]).Name));
        v[name] = (*report.Exact)[i].Value;
        t[name] = (*report.Exact)[i].Text;
      }
      exactValues = v;
      exactTexts = t;
    }
    out["exact"] = exactValues;
    out["exact_texts"] = exactTexts;
  }
  if (report.ExactOnly) out["note"] = std::string(ExactOnlyNote(report));
  py::object error = py::none();
  if (report.Error) {
    py::dict e;
    e["kind"] = std::string(ErrorKindName(report.Error->Kind));
    e["message"] = report.Error->Message;
    const std::optional<TParameterId>& parameter = report.Error->Parameter;
    e["parameter"] =
        parameter ? py::object(py::str(std::string(ParameterRow(*parameter).Symbol))) : py::none();
    error = e;
  }
  out["error"] = error;
  return out;
}

// A set of figures by name: each a dict of its value and its text, or None where there is none.
template <std::size_t N, typename TValueOf>
py::dict FitFigures(const std::array<TFigureId, N>& set, TValueOf valueOf) {
  py::dict figures;
  for (const TFigureId id : set) {
    const std::optional<double> value = valueOf(id);
    py::object entry = py::none();
    if (value) {
      py::dict figure;
      figure["value"] = py::float_(*value);
      figure["text"] = FormatResult(*value);
      entry = figure;
    }
    figures[py::str(std::string(FigureRow(id).Name))] = entry;
  }
  return figures;
}

// A fit's report as the dict the package returns: the keys, their order and their values those
// of ketrano-cli --fit --json.
py::dict FitDict(const TFitReport& report) {
  py::object parameters = py::none(), texts = py::none(), errors = py::none(), rmse = py::none(),
             points = py::none(), iterations = py::none(), undetermined = py::none(),
             results = py::none(), measured = py::none();
  if (report.Fit) {
    const TFitResult& fit = *report.Fit;
    const TParameterValues& values = fit.Values;
    py::dict p, t, e;
    for (const TParameterId id : ReportedRows(report)) {
      const py::str name(std::string(ParameterRow(id).Symbol));
      p[name] = py::float_(values[id]);
      const std::optional<std::string> text = FieldText(values[id]);
      t[name] = text ? py::object(py::str(*text)) : py::none();
    }
    py::list u;
    for (const TFitParameter parameter : ReportedFitParameters(report)) {
      const py::str name(std::string(FitParameterRow(parameter).Symbol));
      const std::optional<double>& error =
          fit.StandardErrors[static_cast<std::size_t>(parameter)];
      e[name] = error ? py::object(py::float_(*error)) : py::none();
      if (std::ranges::find(fit.Undetermined, parameter) != fit.Undetermined.end()) u.append(name);
    }
    parameters = p;
    texts = t;
    errors = e;
    rmse = py::float_(fit.Rmse);
    points = py::int_(fit.Points);
    iterations = py::int_(fit.Iterations);
    undetermined = u;
    results = FitFigures(kExactFigures, [&](TFigureId id) -> std::optional<double> {
      if (!report.Exact) return std::nullopt;
      const auto at = std::ranges::find(kExactFigures, id) - kExactFigures.begin();
      return ExactFigureValues(*report.Exact)[static_cast<std::size_t>(at)];
    });
    measured = FitFigures(kMeasuredFigures,
                          [&](TFigureId id) { return MeasuredFigure(report.Measured, id); });
  }
  py::dict out;
  out["source"] = report.Source;
  out["parameters"] = parameters;
  out["texts"] = texts;
  out["standard_errors"] = errors;
  out["rmse"] = rmse;
  out["points"] = points;
  out["iterations"] = iterations;
  out["sign"] =
      report.Sign ? py::object(py::str(std::string(SignConventionName(*report.Sign)))) : py::none();
  out["converged"] = report.Fit ? py::object(py::bool_(report.Fit->Converged)) : py::none();
  out["undetermined"] = undetermined;
  out["results"] = results;
  out["measured"] = measured;
  // As the JSON: the reader's notes and a dark curve's held Jph, only where there are any.
  if (const std::vector<std::string> notes = ReadingNotes(report); !notes.empty()) {
    out["notes"] = notes;
  }
  py::object error = py::none();
  if (report.Error) {
    py::dict e;
    e["kind"] = std::string(ErrorKindName(report.Error->Kind));
    e["message"] = ErrorLine(*report.Error);
    error = e;
  }
  out["error"] = error;
  return out;
}

// A measured quantity's array as doubles; complex numbers are refused, not cut to their real
// parts.
py::array_t<double, py::array::c_style | py::array::forcecast> MeasuredArray(
    const py::object& values) {
  using TArray = py::array_t<double, py::array::c_style | py::array::forcecast>;
  const py::array given = py::array::ensure(values);
  if (given && given.dtype().kind() == 'c') {
    throw py::type_error("v and i: real numbers are needed, not complex ones");
  }
  const TArray array = TArray::ensure(values);
  if (!array || array.ndim() != 1) {
    throw py::type_error("v and i: one-dimensional arrays of numbers are needed");
  }
  return array;
}

// The fit parameter a name of the package's calls stands for, or `option`'s error naming those
// of `names`.
TFitParameter FitParameterNamed(const std::string& name, const std::vector<TParameterId>& names,
                                std::string_view option) {
  const auto known =
      std::ranges::find(names, name, [](TParameterId id) { return ParameterRow(id).Symbol; });
  if (known == names.end()) {
    std::string expected;
    for (const TParameterId id : names) {
      expected.append(expected.empty() ? "" : ", ").append(ParameterRow(id).Symbol);
    }
    throw py::value_error(std::string(option) + ": unknown parameter '" + name + "' (expected " +
                          expected + ")");
  }
  return *FitParameterOf(*known);
}

}  // namespace

TFitInput FitAskedOf(const std::vector<std::pair<std::string, py::object>>& given,
                     const std::vector<std::pair<std::string, py::object>>& fixed,
                     const std::string& model, const std::vector<std::string>& freed) {
  TFitInput input;
  input.Texts = StartRowTexts(TDecimalSeparator());
  input.Separator = TDecimalSeparator();
  const std::optional<TDiodeModel> chosen = DiodeModelNamed(model);
  if (!chosen) {
    std::string names;
    for (const TDiodeModelRow& row : kDiodeModels) {
      names.append(names.empty() ? "" : ", ").append(row.Name);
    }
    throw py::value_error("model: unknown model '" + model + "' (expected " + names + ")");
  }
  input.Model = *chosen;
  const std::vector<TParameterId> fitted(kFittedParameters.begin(), kFittedParameters.end());
  for (const auto& [name, value] : fixed) {
    input.Fixed.push_back({FitParameterNamed(name, fitted, "fix"), ArgumentText(value, name)});
  }
  // Jph of a dark curve is held at 0 unless freed, beside the model's held parameters.
  std::vector<TParameterId> held{TParameterId::Jph};
  for (const TParameterId id : kFittedParameters) {
    if (ParameterRow(id).FitRole == TFitRole::HeldUnlessFreed) held.push_back(id);
  }
  for (const std::string& name : freed) {
    input.Freed[static_cast<std::size_t>(FitParameterNamed(name, held, "free"))] = true;
  }
  // The package passes the given rows by their symbols, None where not given.
  for (const auto& [name, value] : given) {
    const auto row = std::ranges::find(kParameters, name, &TParameter::Symbol);
    if (row == kParameters.end() || IsFitted(row->FitRole)) {
      throw py::value_error("no given parameter '" + name + "'");
    }
    if (!value.is_none()) {
      input.Texts[static_cast<std::size_t>(row->Id)] = ArgumentText(value, row->Symbol);
    }
  }
  return input;
}

TFitCurve CurveOfArrays(const double* v, const double* i, std::size_t n, std::string_view name) {
  std::vector<TNumberedPoint> points;
  points.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    const TIVPoint point{v[k], i[k]};
    if (!std::isfinite(point.Voltage) || !std::isfinite(point.Current)) {
      TFitCurve refused;
      refused.Name = name;
      refused.Refusal = "v and i: point " + std::to_string(k) + " is not finite";
      return refused;
    }
    points.push_back({point, points.size() + 1});
  }
  return FitCurveOfPoints(points, name);
}

namespace {

// The fit of a measured curve given as arrays, on the fit's road: the points numbered from 1,
// as the lines of a file would be, named "<arrays>" in messages; the given rows and the
// conditions (S, T, Ns, Np, G, each None for its start text) and the fixed values as run()
// takes parameters; the model by its name, the freed parameters by theirs. A point that is not
// finite refuses the curve as a reader refuses a line that holds no two numbers. A signal
// (Ctrl-C) stops the fit at the solver's next step and raises its exception.
py::dict Fit(const py::object& voltages, const py::object& currents,
             const std::vector<std::pair<std::string, py::object>>& given,
             const std::vector<std::pair<std::string, py::object>>& fixed,
             const std::string& model, const std::vector<std::string>& freed) {
  const auto v = MeasuredArray(voltages);
  const auto i = MeasuredArray(currents);
  if (v.size() != i.size()) throw py::value_error("v and i differ in length");
  TFitInput input = FitAskedOf(given, fixed, model, freed);
  input.Source = "<arrays>";
  TFitReport report;
  bool interrupted = false;
  {
    py::gil_scoped_release release;
    input.Curve =
        CurveOfArrays(v.data(), i.data(), static_cast<std::size_t>(v.size()), input.Source);
    // Asked after every step of the solver: a signal's exception (Ctrl-C) stops the fit there.
    TSignalPoll signals;
    report = FitPoints(input, FitCurve, [&] {
      if (!interrupted && signals.Raised()) interrupted = true;
      return !interrupted;
    });
  }
  if (interrupted) throw py::error_already_set();
  return FitDict(report);
}

// The parameter table (core/parameter_table.h), one dict a row in table order, for the package's
// defaults, signatures and docstrings.
py::list ParameterTable() {
  constexpr std::pair<unsigned, const char*> kRoadNames[] = {
      {kFormRoad, "form"}, {kBatchRoad, "batch"}, {kExactRoad, "exact"}, {kFitRoad, "fit"}};
  static_assert(
      [&] {
        unsigned named = 0;
        for (const auto& [road, name] : kRoadNames) named |= road;
        for (const TParameter& p : kParameters) {
          if ((p.Roads & ~named) != 0) return false;
        }
        return true;
      }(),
      "every road of the table has its name here");
  py::list rows;
  for (const TParameter& p : kParameters) {
    py::list roads;
    for (const auto& [road, name] : kRoadNames) {
      if (p.Roads & road) roads.append(name);
    }
    py::dict row;
    row["symbol"] = std::string(p.Symbol);
    row["unit"] = std::string(p.Unit);
    row["ascii_unit"] = std::string(p.AsciiUnit);
    row["description"] = std::string(p.Description);
    row["start_text"] = std::string(p.StartText);
    row["roads"] = py::tuple(roads);
    row["fit_role"] = p.FitRole == TFitRole::Given             ? "given"
                      : p.FitRole == TFitRole::Condition       ? "condition"
                      : p.FitRole == TFitRole::HeldUnlessFreed ? "held"
                                                               : "fitted";
    rows.append(row);
  }
  return rows;
}

}  // namespace
}  // namespace ketrano

PYBIND11_MODULE(_ketrano, m) {
  m.doc() = "The computation of the ketrano package; use the package, not this module.";
  m.def("run", &ketrano::Run, py::arg("parameters"), py::arg("exact") = false);
  m.def("figures", &ketrano::Figures, py::arg("columns"), py::arg("exact") = false,
        py::arg("texts") = false, py::arg("threads") = 0u);
  m.def("fit", &ketrano::Fit, py::arg("v"), py::arg("i"), py::arg("given"), py::arg("fixed"),
        py::arg("model"), py::arg("freed"));
  // The models by name, in table order, each with the symbols of the parameters it fits.
  m.attr("models") = [] {
    std::vector<std::pair<std::string, std::vector<std::string>>> models;
    for (const ketrano::TDiodeModelRow& row : ketrano::kDiodeModels) {
      std::vector<std::string> symbols;
      for (const ketrano::TParameterId id : row.Variables) {
        symbols.emplace_back(ketrano::ParameterRow(id).Symbol);
      }
      models.emplace_back(row.Name, std::move(symbols));
    }
    return models;
  }();
  m.def(
      "field_text",
      [](double value) { return ketrano::ParameterText(value); }, py::arg("value"));
  m.def("argument_text", &ketrano::ArgumentText, py::arg("value"), py::arg("name"));
  m.attr("figure_names") = [] {
    std::vector<std::string> names;
    for (std::string_view name : ketrano::FigureNames()) names.emplace_back(name);
    return names;
  }();
  m.attr("exact_figure_names") = ketrano::ExactFigureNames();
  m.attr("parameter_table") = ketrano::ParameterTable();
  ketrano::DefineCurveFunctions(m);
  ketrano::AddExactRoad(m);
  ketrano::AddConditions(m);
}
