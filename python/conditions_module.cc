/*
 * Exposes the translation of cells, the rating matrix and the fit over many conditions to Python,
 * together with the name lists that fix the order of their arguments and columns. Each entry point
 * first turns its Python arguments into C++ values, then computes with the interpreter lock
 * released, and builds its result dict only after taking the lock again. Failures of the
 * computation come back as data in that dict, while arguments of the wrong shape or length raise
 * an exception. The functions share no mutable state.
 */
#include "python/conditions_module.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <array>
#include <limits>
#include <optional>
#include <tuple>
#include <string>
#include <vector>

#include "core/field_text.h"
#include "core/joint_fit.h"
#include "core/rating_grid.h"
#include "python/broadcast_inputs.h"
#include "report/joint_fit_report.h"
#include "report/rating_matrix.h"
#include "report/run_report.h"
#include "report/translation_report.h"

namespace py = pybind11;

namespace ketrano {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Also the position of the first coefficient among translate's inputs: the cell's values fill the
// positions below it, the coefficients follow, and the targets come last.
constexpr std::size_t kCell = kFormParameters.size();
// The arrays translate takes: the cell's seven, the coefficients (by TCoefficient), the targets
// (by TTarget).
constexpr std::size_t kInputs = kCell + kCoefficients.size() + kTargets.size();

// Creates Python objects, so the caller must hold the interpreter lock.
py::dict ErrorDict(const TReportError& error) {
  py::dict e;
  e["kind"] = std::string(ErrorKindName(error.Kind));
  e["message"] = ErrorLine(error);
  return e;
}

// Many cells translated: `arrays` broadcast to `shape`, `given` telling by TCoefficient and then
// by TTarget which were given (the others' arrays are ignored: a coefficient takes its row's
// default, a target the reference's G_ref or T_ref). The translated seven by symbol, the exact
// figures as Voc_exact ... Imp_exact (eta at the target's G), NaN where there are none, and
// "error": the window's rule the cell breaks, the translation's refusal, or that it does not
// generate; empty where it has figures.
py::dict Translate(const std::array<TDoubleArray, kInputs>& arrays,
                   const std::array<bool, kCoefficients.size() + kTargets.size()>& given,
                   const std::vector<std::size_t>& shape) {
  // Shapes that do not broadcast throw std::invalid_argument here, which pybind11 raises as
  // ValueError. The object keeps raw pointers into the arrays, so they must outlive it; the
  // caller's reference sees to that.
  const TBroadcastInputs<kInputs> inputs(arrays, shape);
  const std::size_t size = inputs.Size();
  std::array<std::vector<double>, kCell> cells;
  std::array<std::vector<double>, kExactFigures.size()> figures;
  // Filled with NaN beforehand, so a row that ends early or lacks figures needs no clearing of its
  // own.
  for (auto& column : cells) column.assign(size, kNaN);
  for (auto& column : figures) column.assign(size, kNaN);
  std::vector<std::string> errors(size);
  {
    // Inside this block only raw array data and C++ containers may be used; creating or changing a
    // Python object here would need the lock. The columns therefore become NumPy arrays after the
    // block.
    py::gil_scoped_release release;
    // Takes a position among all inputs, not among the flags, which have no entries for the cell.
    // With seven cell values, position 7 reads given[0]; a position below kCell would wrap around.
    const auto isGiven = [&](std::size_t j) { return given[j - kCell]; };
    inputs.ForEach(0, size, [&](std::size_t k, const std::array<double, kInputs>& v) {
      TCellParameters cell;
      for (std::size_t i = 0; i < kCell; ++i) cell.*ParameterRow(kFormParameters[i]).Member = v[i];
      // A broken rule ends this row only: its message is stored, its numbers stay NaN, and the
      // other rows are still computed.
      if (std::optional<std::string> broken = ValidateParameters(cell)) {
        errors[k] = std::move(*broken);
        return;
      }
      // Relies on the enumerators counting from 0 in the order in which the coefficient arrays are
      // passed.
      const auto at = [&](TCoefficient id) { return kCell + static_cast<std::size_t>(id); };
      TCoefficientValues values;
      using enum TCoefficient;
      // The percentage wins when both forms of alpha are given. It is converted with the row's own
      // Jph, so this has to happen for each cell and not once for the whole call.
      const bool percent = isGiven(at(AlphaPercent));
      values.AlphaGiven = isGiven(at(Alpha)) || percent;
      values.Coefficients.Alpha = percent ? AlphaFromPercent(v[at(AlphaPercent)], cell.Jph)
                                  : isGiven(at(Alpha)) ? v[at(Alpha)]
                                                       : *CoefficientRow(Alpha).Default;
      // The default is dereferenced unchecked, so each coefficient read through this lambda must
      // have one in its table row.
      const auto value = [&](TCoefficient id) {
        return isGiven(at(id)) ? v[at(id)] : *CoefficientRow(id).Default;
      };
      values.Coefficients.BandGap = value(BandGap);
      values.Coefficients.BandGapSlope = value(BandGapSlope);
      values.Coefficients.ReferenceIrradiance = value(ReferenceIrradiance);
      // The targets follow the last coefficient, irradiance first and temperature second. An
      // omitted temperature falls back to this row's cell.T, so it can differ from row to row.
      const std::size_t g = kCell + kCoefficients.size(), t = g + 1;
      const TConditions target{isGiven(g) ? v[g] : values.Coefficients.ReferenceIrradiance,
                               isGiven(t) ? v[t] : cell.T};
      const TTranslationReport report = TranslateValues(cell, values, target);
      // Copied before the error is looked at and independently of it: a row may hold a translated
      // cell and still carry a message, with its figures left at NaN.
      if (report.Cell) {
        for (std::size_t i = 0; i < kCell; ++i) {
          cells[i][k] = (*report.Cell).*ParameterRow(kFormParameters[i]).Member;
        }
      }
      if (report.Error) {
        errors[k] = report.Error->Message;
      } else if (!report.Exact) {
        errors[k] = "no exact figures: the translated cell does not generate";
      } else {
        // These values are stored by position and named after the loop by ExactFigureNames, so the
        // two must keep the same order.
        const auto exact = ExactFigureValues(*report.Exact);
        for (std::size_t i = 0; i < exact.size(); ++i) figures[i][k] = exact[i];
      }
    });
  }
  py::dict out;
  // Without a base object pybind11 copies the data, so the arrays stay valid once these vectors
  // are gone. They are flat, with one entry per index in C order; the broadcast shape is not
  // restored here.
  for (std::size_t i = 0; i < kCell; ++i) {
    out[py::str(std::string(ParameterRow(kFormParameters[i]).Symbol))] =
        py::array_t<double>(static_cast<py::ssize_t>(size), cells[i].data());
  }
  const std::vector<std::string> names = ExactFigureNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    out[py::str(names[i])] = py::array_t<double>(static_cast<py::ssize_t>(size), figures[i].data());
  }
  out["error"] = errors;
  return out;
}

// A missing number becomes None in the results built from lists and dicts, unlike the float64
// columns of Translate, which mark it with NaN.
py::object Optional(const std::optional<double>& value) {
  return value ? py::object(py::float_(*value)) : py::none();
}

// The matrix of the cell's seven texts and the coefficients' (None where not given) on `grid`
// ((G [W/m^2], T [K]) pairs; None for the IEC 61853-1 grid): its columns as lists, the
// temperature coefficients, the note and the error, as ketrano-cli --matrix --json holds them.
py::dict Matrix(const TParameterTexts& cell, const TCoefficientTexts& coefficients,
                const std::optional<std::vector<std::pair<double, double>>>& grid) {
  std::vector<TConditions> conditions;
  // Only None selects the standard grid. An empty list is taken as given and leaves the conditions
  // empty.
  if (grid) {
    for (const auto& [g, t] : *grid) conditions.push_back({g, t});
  } else {
    conditions = RatingGridConditions();
  }
  TMatrixReport report;
  {
    py::gil_scoped_release release;
    report = RatingMatrix(cell, coefficients, conditions);
  }
  py::dict columns;
  py::list gs, ts, relative, errors;
  // Each point adds one entry to all four lists, and later one to each figure's list, so an index
  // means the same condition in every column. A point's own error takes precedence over the text
  // for missing figures.
  for (const TMatrixPoint& point : report.Points) {
    gs.append(point.Conditions.Irradiance);
    ts.append(point.Conditions.Temperature);
    relative.append(Optional(point.RelativeEta));
    errors.append(point.Error ? point.Error->Message
                  : point.Exact ? std::string()
                                : std::string("no exact figures: the translated cell does not "
                                              "generate"));
  }
  columns[py::str(std::string(kTargets[0].Symbol))] = gs;
  columns[py::str(std::string(kTargets[1].Symbol))] = ts;
  for (const TFigureId id : kExactFigures) {
    py::list values;
    for (const TMatrixPoint& point : report.Points) {
      values.append(point.Exact ? py::object(py::float_((*point.Exact).*ExactFigureMember(id)))
                                : py::none());
    }
    columns[py::str(std::string(FigureRow(id).Name))] = values;
  }
  columns["eta_relative"] = relative;
  columns["error"] = errors;
  py::dict slopes;
  // The two slopes are optional separately, so one can be None while the other has a value.
  for (const TTemperatureCoefficient& c : report.TemperatureCoefficients) {
    py::dict slope;
    slope["per_K"] = Optional(c.PerKelvin);
    slope["percent_per_K"] = Optional(c.PercentPerKelvin);
    slopes[py::str(std::string(FigureRow(c.Figure).Name))] = slope;
  }
  py::dict out;
  out["columns"] = columns;
  out["temperature_coefficients"] = slopes;
  out["note"] = report.NoAlpha ? py::object(py::str(std::string(kNoAlphaNote))) : py::none();
  out["error"] = report.Error ? py::object(ErrorDict(*report.Error)) : py::none();
  return out;
}

py::object Value(const std::optional<double>& value) {
  return value ? py::object(py::float_(*value)) : py::none();
}

// The fit over many conditions of curves given as (name, voltages, currents, G text, T text),
// with the given rows' texts by TJointGiven's symbols (None where not given): the fields of
// ketrano-cli --fit-conditions --json as a dict.
py::dict FitConditionsOf(
    const std::vector<std::tuple<std::string, std::vector<double>, std::vector<double>,
                                 std::string, std::string>>& curves,
    const std::vector<std::optional<std::string>>& given) {
  TJointFitInput input;
  for (const auto& [name, v, i, g, t] : curves) {
    // Checked before the loop below, which indexes both vectors by the length of v. The ValueError
    // names the curve and stops the call before any fit starts.
    if (v.size() != i.size()) throw py::value_error(name + ": v and i differ in length");
    std::vector<TNumberedPoint> points;
    // Points are numbered from 1, so the pair at index 0 becomes point 1.
    for (std::size_t k = 0; k < v.size(); ++k) points.push_back({{v[k], i[k]}, k + 1});
    input.Curves.push_back({name, FitCurveOfPoints(points, name), g, t});
  }
  // The texts are matched to the rows by position alone, so a list of another length is refused
  // before the copy. A row without a value is passed as None, not left out.
  if (given.size() != kJointGiven.size()) throw py::value_error("given: one text a row");
  for (std::size_t j = 0; j < given.size(); ++j) input.Given[j] = given[j];
  TJointFitReport report;
  {
    py::gil_scoped_release release;
    report = FitConditions(input, JointFit);
  }
  py::dict out;
  py::object reference = py::none(), errors = py::none(), curvesOut = py::none();
  // Without a fit the three objects stay None, yet the dict returned has the same keys, so callers
  // can read them without testing for their presence.
  if (report.Fit) {
    const TJointFitResult& fit = *report.Fit;
    py::dict r, e;
    for (const TParameterId id : kFormParameters) {
      const TParameter& row = ParameterRow(id);
      r[py::str(std::string(row.Symbol))] = fit.Reference.Cell.*row.Member;
    }
    for (const TJointParameterRow& row : kJointParameters) {
      // Rows that belong to the cell were already written by the loop above, so only the others
      // are added to the reference. The standard errors take every joint row, with None where the
      // fit has none.
      if (!CellRowOf(row.Id)) r[py::str(std::string(row.Symbol))] = ValueOf(fit.Reference, row.Id);
      e[py::str(std::string(row.Symbol))] =
          Value(fit.StandardErrors[static_cast<std::size_t>(row.Id)]);
    }
    r["dEgdT"] = fit.Reference.Coefficients.BandGapSlope;
    r["G_ref"] = fit.Reference.Coefficients.ReferenceIrradiance;
    reference = r;
    errors = e;
    py::list c;
    for (std::size_t k = 0; k < fit.Curves.size(); ++k) {
      py::dict curve;
      // Fitted curves and reported curves are paired by index; a fitted curve beyond the end of
      // the report's list gets an empty source.
      curve["source"] = k < report.Curves.size() ? report.Curves[k].Source : std::string();
      curve["G"] = fit.Curves[k].Conditions.Irradiance;
      curve["T"] = fit.Curves[k].Conditions.Temperature;
      curve["rmse"] = fit.Curves[k].Rmse;
      curve["points"] = fit.Curves[k].Points;
      c.append(curve);
    }
    curvesOut = c;
  }
  out["reference"] = reference;
  out["standard_errors"] = errors;
  out["weighting"] = report.Fit ? py::object(py::str(std::string(kJointWeightingText)))
                                : py::none();
  out["rmse"] = report.Fit ? py::object(py::float_(report.Fit->Rmse)) : py::none();
  out["weighted_rmse"] =
      report.Fit ? py::object(py::float_(report.Fit->WeightedRmse)) : py::none();
  out["points"] = report.Fit ? py::object(py::int_(report.Fit->Points)) : py::none();
  out["iterations"] = report.Fit ? py::object(py::int_(report.Fit->Iterations)) : py::none();
  out["converged"] = report.Fit ? py::object(py::bool_(report.Fit->Converged)) : py::none();
  out["curves"] = curvesOut;
  out["notes"] = JointFitNotes(report);
  out["error"] = report.Error ? py::object(ErrorDict(*report.Error)) : py::none();
  return out;
}

}  // namespace

// Registers everything on the module. The name lists are built from the same tables the functions
// index, so Python code can put its positional arguments in the order expected here.
void AddConditions(py::module_& m) {
  m.def("fit_conditions", &FitConditionsOf, py::arg("curves"), py::arg("given"));
  std::vector<std::string> joint;
  for (const TJointGivenRow& row : kJointGiven) joint.emplace_back(row.Symbol);
  m.attr("joint_given_names") = joint;
  m.def("translate", &Translate, py::arg("arrays"), py::arg("given"), py::arg("shape"));
  m.def("matrix", &Matrix, py::arg("cell"), py::arg("coefficients"), py::arg("grid"));
  std::vector<std::string> coefficients, targets;
  for (const TCoefficientRow& row : kCoefficients) coefficients.emplace_back(row.Symbol);
  // Targets are published by Column, whereas the matrix labels the same two rows by Symbol.
  for (const TTargetRow& row : kTargets) targets.emplace_back(row.Column);
  m.attr("coefficient_names") = coefficients;
  m.attr("target_names") = targets;
  m.attr("reference_temperature_text") = ReferenceTemperatureText();
  // Repeats by hand the keys that Matrix puts into its columns, in the same order: a column added
  // or renamed there has to be changed here too.
  std::vector<std::string> columns;
  columns.emplace_back(kTargets[0].Symbol);
  columns.emplace_back(kTargets[1].Symbol);
  for (const TFigureId id : kExactFigures) columns.emplace_back(FigureRow(id).Name);
  columns.emplace_back("eta_relative");
  columns.emplace_back("error");
  m.attr("matrix_columns") = columns;
}

}  // namespace ketrano
