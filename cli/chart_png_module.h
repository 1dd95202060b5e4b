#pragma once
// The module ketrano_chart_png: the chart drawing of --png in a shared object that ketrano-cli
// loads with dlopen only when a PNG is asked for, so that no other run loads Qt. Its one entry
// point is found by name.

#include <string>
#include <vector>

#include "core/cell_model.h"

namespace ketrano {

inline constexpr const char* kChartPngEntry = "KetranoDrawChartPng";

// Called instead of Qt's abort when Qt meets a fault it does not survive (no platform plugin
// could be loaded, say), with Qt's message: it ends the program and does not return.
using TChartPngFatal = void (*)(const std::string& message);

// Draws the points at width x height pixels: true with the PNG bytes in `out`, or false with
// the reason in `out`. Never throws.
using TDrawChartPng = bool (*)(const std::vector<TIVPoint>& points, int width, int height,
                               std::string& out, TChartPngFatal fatal);

}  // namespace ketrano
