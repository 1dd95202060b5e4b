#pragma once
// Finding and loading the module ketrano_chart_png (chart_png_module.h) for --png.
//
// The module is looked for only in trusted places, never on the library path or relative to a
// parent folder: the program's own folder (/proc/self/exe's; the build tree puts both in
// build/cli/), then the library folder the build was configured with
// (<CMAKE_INSTALL_FULL_LIBDIR>/ketrano/, /usr/lib/x86_64-linux-gnu/ketrano/ for the Debian
// package). A module found there is loaded only when its file and every folder on its path can be
// changed by nobody but root and the program's user (trusted_path.h).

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
