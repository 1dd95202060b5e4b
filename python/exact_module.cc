// The exact road for the package: exact_figures, current and voltage of every row of the table's
// exact road (report/exact_road.h), on broadcast float64 arrays, on every core with the GIL
// released. The package (python/ketrano/__init__.py) checks the arguments, broadcasts their
// shapes and gives the results its labels.

#include "python/exact_module.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/cell_curve.h"
#include "core/figure_table.h"
#include "python/broadcast_inputs.h"
#include "python/parallel_work.h"
#include "report/exact_road.h"

namespace py = pybind11;

namespace ketrano {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::size_t kRows = kExactParameters.size();
using TRowArrays = std::array<TDoubleArray, kRows>;
using TCellValues = std::array<double, kRows>;

// Cells a thread takes at a time, and between two looks for Ctrl-C: a cell's figures take some
// 0.3 us.
constexpr std::size_t kCellsPerBlock = 4096;
constexpr std::size_t kCellsPerPiece = 1024;
// Points likewise: a point takes some 20 to 70 ns.
constexpr std::size_t kPointsPerBlock = 16384;
constexpr std::size_t kPointsPerPiece = 4096;

// The error column's codes: none, the row whose rule the cell breaks (its place in
// kExactParameters, plus 1), or figures that leave the double range.
constexpr std::uint8_t kNoError = 0;
constexpr std::uint8_t kNoFigures = kRows + 1;
static_assert(kNoFigures <= UINT8_MAX);

TParameterValues ValuesOf(const TCellValues& cell) {
  // Every row is on the exact road and is set below: a copy spares reading the start values.
  static const TParameterValues kStart;
  TParameterValues values = kStart;
  for (std::size_t r = 0; r < kRows; ++r) values[kExactParameters[r]] = cell[r];
  return values;
}

std::uint8_t ErrorCode(const TExactOutcome& outcome) {
  if (outcome.Broken) {
    for (std::size_t r = 0; r < kRows; ++r) {
      if (kExactParameters[r] == *outcome.Broken) return static_cast<std::uint8_t>(r + 1);
    }
  }
  return outcome.Figures ? kNoError : kNoFigures;
}

std::string ErrorMessage(std::uint8_t code) {
  TExactOutcome outcome;
  if (code == kNoError) return {};
  if (code != kNoFigures) outcome.Broken = kExactParameters[code - 1];
  return ExactOutcomeMessage(outcome);
}

std::vector<std::size_t> ShapeOf(const std::vector<py::ssize_t>& shape) {
  std::vector<std::size_t> out;
  for (const py::ssize_t extent : shape) {
    if (extent < 0) throw py::value_error("a shape's extents are not negative");
    out.push_back(static_cast<std::size_t>(extent));
  }
  return out;
}

py::array_t<double> Flat(std::size_t size, double*& data) {
  py::array_t<double> array(static_cast<py::ssize_t>(size));
  data = array.mutable_data();
  return array;
}

// kExactOnlyFigures of every cell of the broadcast rows, and the error column.
py::dict ExactFiguresOfRows(const TRowArrays& rows, const std::vector<py::ssize_t>& shape,
                      unsigned threads) {
  const TBroadcastInputs<kRows> inputs(rows, ShapeOf(shape));
  const std::size_t cells = inputs.Size();
  py::dict result;
  std::array<double*, kExactOnlyFigures.size()> columns{};
  for (std::size_t f = 0; f < columns.size(); ++f) {
    result[py::str(std::string(FigureRow(kExactOnlyFigures[f]).Name))] = Flat(cells, columns[f]);
  }
  std::vector<std::uint8_t> codes(cells);
  ParallelWork(cells, kCellsPerBlock, kCellsPerPiece, threads, [&](std::size_t a, std::size_t b) {
    inputs.ForEach(a, b, [&](std::size_t c, const TCellValues& cell) {
      const TExactOutcome outcome = ExactOutcome(ValuesOf(cell));
      codes[c] = ErrorCode(outcome);
      std::array<double, kExactOnlyFigures.size()> values;
      values.fill(kNaN);
      if (outcome.Figures) values = ExactOnlyFigureValues(*outcome.Figures);
      for (std::size_t f = 0; f < columns.size(); ++f) columns[f][c] = values[f];
    });
  });
  // The texts once per code; every cell of a code holds the same string.
  std::array<std::optional<py::str>, kNoFigures + 1> texts;
  py::array errors(py::dtype("O"), std::vector<py::ssize_t>{static_cast<py::ssize_t>(cells)});
  auto* out = static_cast<PyObject**>(errors.mutable_data());
  for (std::size_t c = 0; c < cells; ++c) {
    std::optional<py::str>& text = texts[codes[c]];
    if (!text) text = py::str(ErrorMessage(codes[c]));
    Py_XDECREF(out[c]);
    out[c] = text->inc_ref().ptr();
  }
  result["error"] = errors;
  return result;
}

// The curve of the last cell a thread met, kept while the cells that follow are the same (the
// same bits in every row): a curve's constants cost more than a point.
class TCurveOfCells {
 public:
  // The cell's curve, or none where its values break the curve's rules.
  const std::optional<TCellCurve>& Of(const TCellValues& cell) {
    if (!Cell_ || !SameBits(*Cell_, cell)) {
      Cell_ = cell;
      const TParameterValues values = ValuesOf(cell);
      Curve_.reset();
      if (!BrokenExactRule(values, TExactUse::Curve)) Curve_.emplace(values);
    }
    return Curve_;
  }

 private:
  // Compared as bits, so that a NaN is the same cell as itself; inline, unlike memcmp.
  static bool SameBits(const TCellValues& a, const TCellValues& b) {
    bool same = true;
    for (std::size_t r = 0; r < kRows; ++r) {
      same &= std::bit_cast<std::uint64_t>(a[r]) == std::bit_cast<std::uint64_t>(b[r]);
    }
    return same;
  }

  std::optional<TCellValues> Cell_;
  std::optional<TCellCurve> Curve_;
};

// The voltage at a current of a cell's curve; NaN for a cell with a second diode, whose voltage
// at a current the core does not solve.
double VoltageOf(const TCellCurve& curve, double current) {
  if (const auto* one = std::get_if<TExactCurve>(&curve.Model())) return one->Voltage(current);
  return kNaN;
}

// The current at each voltage (voltage: false), or the voltage at each current (true), of the
// broadcast pairs; the generator's sign where `generator`, Ketrano's otherwise.
py::array_t<double> Points(const TDoubleArray& given, const TRowArrays& rows,
                           const std::vector<py::ssize_t>& shape, bool voltage, bool generator,
                           unsigned threads) {
  std::array<TDoubleArray, kRows + 1> arrays;
  arrays[0] = given;
  for (std::size_t r = 0; r < kRows; ++r) arrays[r + 1] = rows[r];
  const TBroadcastInputs<kRows + 1> inputs(arrays, ShapeOf(shape));
  const std::size_t points = inputs.Size();
  double* out = nullptr;
  py::array_t<double> result = Flat(points, out);
  const double sign = generator ? -1 : 1;
  // Where no row varies along the last dimension, as for a curve of each cell along it, each
  // run of that dimension is one cell, whose curve is looked up once.
  bool cellPerRun = true;
  for (std::size_t r = 1; r <= kRows; ++r) cellPerRun &= inputs.InnerStrides()[r] == 0;
  const std::ptrdiff_t step = inputs.InnerStrides()[0];
  const auto value = [](const char* at) {
    double x;
    std::memcpy(&x, at, sizeof x);
    return x;
  };
  const auto point = [&](const std::optional<TCellCurve>& curve, const TExactCurve* one,
                         double x) {
    if (!curve) return kNaN;
    if (voltage) return VoltageOf(*curve, sign * x);
    return sign * (one ? one->Current(x) : curve->Current(x));
  };
  ParallelWork(points, kPointsPerBlock, kPointsPerPiece, threads,
               [&](std::size_t a, std::size_t b) {
                 TCurveOfCells curves;
                 TCellValues cell;
                 const auto curveAt = [&](const std::array<const char*, kRows + 1>& at) -> auto& {
                   for (std::size_t r = 0; r < kRows; ++r) cell[r] = value(at[r + 1]);
                   return curves.Of(cell);
                 };
                 inputs.ForEachRun(a, b, [&](std::size_t k, std::size_t run, auto at) {
                   if (cellPerRun) {
                     const std::optional<TCellCurve>& curve = curveAt(at);
                     const TExactCurve* one =
                         curve ? std::get_if<TExactCurve>(&curve->Model()) : nullptr;
                     for (std::size_t r = 0; r < run; ++r, at[0] += step) {
                       out[k + r] = point(curve, one, value(at[0]));
                     }
                     return;
                   }
                   for (std::size_t r = 0; r < run; ++r) {
                     const std::optional<TCellCurve>& curve = curveAt(at);
                     const TExactCurve* one =
                         curve ? std::get_if<TExactCurve>(&curve->Model()) : nullptr;
                     out[k + r] = point(curve, one, value(at[0]));
                     for (std::size_t j = 0; j <= kRows; ++j) at[j] += inputs.InnerStrides()[j];
                   }
                 });
               });
  return result;
}

}  // namespace

void AddExactRoad(py::module_& m) {
  m.def("exact_figures", &ExactFiguresOfRows, py::arg("rows"), py::arg("shape"), py::arg("threads"));
  m.def("points", &Points, py::arg("given"), py::arg("rows"), py::arg("shape"),
        py::arg("voltage"), py::arg("generator"), py::arg("threads"));
  std::vector<std::string> names, figures;
  std::vector<double> starts;
  for (const TParameterId id : kExactParameters) {
    names.emplace_back(ParameterRow(id).Symbol);
    starts.push_back(StartValue(id));
  }
  for (const TFigureId id : kExactOnlyFigures) figures.emplace_back(FigureRow(id).Name);
  m.attr("exact_parameter_names") = names;
  m.attr("exact_start_values") = starts;
  m.attr("exact_only_figure_names") = figures;
}

}  // namespace ketrano
