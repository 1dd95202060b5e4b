#pragma once
// Other conditions in the extension module: translate (a cell carried to other irradiances and
// temperatures, broadcast over NumPy arrays) and matrix (the power matrix), for the package's
// functions of the same names (python/ketrano/conditions.py).

#include <pybind11/pybind11.h>

namespace ketrano {

// Adds the functions and the tables of coefficients and targets to the module.
void AddConditions(pybind11::module_& module);

}  // namespace ketrano
