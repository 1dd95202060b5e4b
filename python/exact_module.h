#pragma once
// The exact road in the extension module: exact_figures, current and voltage over broadcast
// NumPy arrays of every row of the table's exact road, for the package's functions of the same
// names.

#include <pybind11/pybind11.h>

namespace ketrano {

// Adds the exact road's functions and names to the module.
void AddExactRoad(pybind11::module_& module);

}  // namespace ketrano
