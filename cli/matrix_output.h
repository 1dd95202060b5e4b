#pragma once
// ketrano-cli --matrix's outputs (report/rating_matrix.h): CSV, and JSON with --json.

#include <string>

#include "report/rating_matrix.h"

namespace ketrano {

// The matrix's columns: the point's G [W/m^2] and T [K], the exact figures Voc [V], Isc [A],
// Pmax [W], FF [1], eta [%], Vmp [V], Imp [A], eta_relative [1] and the point's error.
std::vector<std::string> MatrixColumns();

// Comment lines ("# ...") with the temperature coefficients and how they were taken, then the
// header and one row per point in the grid's order; each number the shortest text that reads
// back to its double, empty where the point has none.
std::string MatrixCsv(const TMatrixReport& report);

// One JSON object, without a trailing newline: "reference" (the cell's seven), "coefficients",
// "points" (each with G, T, the translated cell's "parameters", "exact", "eta_relative" and
// "error"), "standard" (the figures at 1000 W/m^2 and 298.15 K), "temperature_coefficients"
// (Isc, Voc, Pmax: "per_K" and "percent_per_K"), "note" and "error".
std::string MatrixJson(const TMatrixReport& report);

}  // namespace ketrano
