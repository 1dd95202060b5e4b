#pragma once
// What the Python module's fits share (defined in ketrano_module.cc): the texts of Python's
// numbers, the request of a fit from the package's arguments, and a curve of NumPy's doubles.

#include <pybind11/pybind11.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "report/fit_report.h"

namespace ketrano {

// A text or a number for a parameter, as run() takes it: a number as the text that reads back
// to its double. TypeError for anything else.
std::string ArgumentText(const pybind11::handle& value, std::string_view name);

// What a fit is given besides its curve: the given rows (S, T, Ns, Np by symbol, None for the
// start text), the fixed values by name, the model by its name, the freed parameters (Jph of a
// dark curve, the model's held ones) by theirs. ValueError for an unknown model or name.
TFitInput FitAskedOf(const std::vector<std::pair<std::string, pybind11::object>>& given,
                     const std::vector<std::pair<std::string, pybind11::object>>& fixed,
                     const std::string& model, const std::vector<std::string>& freed);

// The curve of n points (v [V], i [A], either sign convention), numbered from 1 as the lines of
// a file would be and named `name`: the reader's curve of them (MeasuredCurveOf), or the refusal
// "v and i: point k is not finite" (k from 0). Needs no GIL.
TFitCurve CurveOfArrays(const double* v, const double* i, std::size_t n, std::string_view name);

}  // namespace ketrano
