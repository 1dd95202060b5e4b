#pragma once
// Cells whose exact figures the tests of both searches compare with the quad solution
// (quad_cell.h): the range in practice, no series resistance, no shunt, a series resistance that
// dominates, a leaky shunt.

#include <limits>

#include "core/cell_model.h"

namespace ketrano::testing_support {

struct TFiguresCase {
  const char* Name;
  TCellParameters Cell;
};

inline constexpr TFiguresCase kFiguresCases[] = {
    {"organic_0_1cm2", {0.1, 1e-8, 0.015, 20, 5000, 1.9, 300}},
    {"lab_4cm2", {4, 1e-12, 0.035, 0.5, 5000, 1.3, 298}},
    {"industrial_100cm2", {100, 1e-12, 0.04, 0.005, 1000, 1.2, 300}},
    {"wafer_243cm2", {243, 1e-12, 0.04, 0.005, 1000, 1.2, 300}},
    {"default_cell", {0.5, 1e-13, 0.01, 10, 50000, 1, 300}},
    {"no_series_resistance", {4, 1e-12, 0.035, 0, 5000, 1.3, 298}},
    {"no_shunt", {4, 1e-12, 0.035, 0.5, std::numeric_limits<double>::infinity(), 1.3, 298}},
    {"series_resistance_dominates", {0.1, 1e-10, 0.02, 2000, 1e4, 1.5, 300}},
    {"leaky_shunt", {4, 1e-12, 0.035, 0.5, 5, 1.3, 298}},
};

}  // namespace ketrano::testing_support
