// The entry point of the module ketrano_chart_png (see chart_png_module.h).
#include "cli/chart_png_module.h"

#include <exception>
#include <type_traits>

#include "chart/chart_png.h"

extern "C" __attribute__((visibility("default"))) bool KetranoDrawChartPng(
    const std::vector<ketrano::TIVPoint>& points, int width, int height, std::string& out,
    ketrano::TChartPngFatal fatal) {
  // Exceptions become false plus a text here, because the caller on the other side of the module
  // boundary expects none.
  try {
    ketrano::TChartPngWriter writer(fatal);
    out = writer.Draw(points, width, height);
    return true;
  } catch (const std::exception& error) {
    out = error.what();
  } catch (...) {
    out = "an unknown error";
  }
  return false;
}

// A lookup by name carries no type, so a signature that drifts from the loader's cast must stop
// the build here.
static_assert(std::is_same_v<decltype(&KetranoDrawChartPng), ketrano::TDrawChartPng>);
