#pragma once
// Finding and loading the module ketrano_chart_png (chart_png_module.h) for --png, where every
// module is looked for and only when trusted (module_loader.h).

#include <stdexcept>
#include <string>
#include <vector>

#include "cli/chart_png_module.h"
#include "core/cell_model.h"

namespace ketrano {

// Why no chart could be drawn: "cannot draw the chart: ..."
class EChartPngError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The module's file name ("ketrano_chart_png.so").
std::string ChartModuleName();

// The places the module is looked for, in order, for the program at `programPath`.
std::vector<std::string> ChartModulePaths(const std::string& programPath);

// Loads the module from the first of ChartModulePaths(this program) that exists and draws the
// points: the PNG bytes. Raises EChartPngError when the module is missing, not trusted, cannot be
// loaded or cannot draw; `fatal` ends the program where Qt would abort.
std::string DrawChartPng(const std::vector<TIVPoint>& points, int width, int height,
                         TChartPngFatal fatal);

}  // namespace ketrano
