/*
 * Connects the program to the chart module: ModuleEntry finds the entry point by name, the call
 * fills one string, and a failure on either step is raised as EChartPngError.
 */
#include "cli/chart_png_loader.h"

#include "cli/chart_png_module.h"
#include "cli/module_loader.h"

namespace ketrano {

std::string ChartModuleName() { return KETRANO_CHART_MODULE_NAME; }

std::vector<std::string> ChartModulePaths(const std::string& programPath) {
  return ModulePaths(programPath, ChartModuleName());
}

std::string DrawChartPng(const std::vector<TIVPoint>& points, int width, int height,
                         TChartPngFatal fatal) {
  constexpr std::string_view kFailure = "cannot draw the chart";
  TDrawChartPng draw;
  try {
    // The cast checks nothing, so the exported function must have exactly the signature of
    // TDrawChartPng.
    draw = reinterpret_cast<TDrawChartPng>(ModuleEntry(ChartModuleName(), kChartPngEntry, kFailure));
  } catch (const EModuleError& error) {
    throw EChartPngError(error.what());
  }
  std::string out;
  if (!draw(points, width, height, out, fatal)) {
    throw EChartPngError(std::string(kFailure) + ": " + out);
  }
  return out;
}

}  // namespace ketrano
