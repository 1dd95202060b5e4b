#pragma once
// A cell given by every row: its seven, a second diode, and the module of Ns x Np such cells.

#include "core/cell_model.h"
#include "core/parameter_table.h"

namespace ketrano::testing_support {

inline TParameterValues ModuleValues(const TCellParameters& cell, double j02, double n2,
                                     double ns = 1, double np = 1) {
  TParameterValues values(cell);
  values[TParameterId::J02] = j02;
  values[TParameterId::n2] = n2;
  values[TParameterId::Ns] = ns;
  values[TParameterId::Np] = np;
  return values;
}

}  // namespace ketrano::testing_support
