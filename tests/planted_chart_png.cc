// A module that must never be loaded: ketrano_chart_png's entry point under its file name, which
// tests/cli_hostile.sh plants where ketrano-cli must not take it from. Were it loaded, the "PNG" it
// draws would be this text.
#include "cli/chart_png_module.h"

#include <type_traits>

extern "C" __attribute__((visibility("default"))) bool KetranoDrawChartPng(
    const std::vector<ketrano::TIVPoint>&, int, int, std::string& out, ketrano::TChartPngFatal) {
  out = "planted module\n";
  return true;
}

static_assert(std::is_same_v<decltype(&KetranoDrawChartPng), ketrano::TDrawChartPng>);
