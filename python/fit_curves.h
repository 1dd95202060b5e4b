#pragma once
// The module's functions of measured curves in files and of many curves at once:
//   read_curves(text, name, columns, units, decimal_comma, curve_column)
//       every curve of a file's text as the reader reads it with its options (ketrano-cli's
//       --columns, --units, --decimal-comma, --curve-column): a dict each, its points as NumPy
//       arrays, its notes, or its refusal;
//   fit_curves(v, i, offsets, names, given, per_curve, G, per_area, fixed, model, freed,
//              threads)
//       many curves fitted on every core with the GIL released, one row each of the columns of
//       report/fit_row.h, the doubles of ketrano-cli's rows.

#include <pybind11/pybind11.h>

namespace ketrano {

void DefineCurveFunctions(pybind11::module_& m);

}  // namespace ketrano
