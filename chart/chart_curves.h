#pragma once
// What the chart draws beside its red line, as plain values (no widget): measured curves as
// markers (each with the fitted line of its fit), thin lines (runs kept from before, a family of
// exact curves), and the legend that names them. Each curve has a style: one of kCurveStyleCount
// colours and, for a measured curve, one of as many marker shapes. Empty: nothing of it is
// drawn, and the chart is drawn as without it.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "chart/chart_geometry.h"

namespace ketrano {

inline constexpr std::size_t kCurveStyleCount = 8;

struct TCurveColour {
  int Red = 0;
  int Green = 0;
  int Blue = 0;
};

// The colours of the curves beside the red line, none of them red, black or grey (the run, the
// axes and the grid): the first is the measured curve's colour of old, (0, 128, 0).
inline constexpr std::array<TCurveColour, kCurveStyleCount> kCurveColours = {{
    {0, 128, 0},
    {0, 0, 255},
    {230, 120, 0},
    {128, 0, 160},
    {0, 150, 150},
    {150, 75, 30},
    {220, 0, 220},
    {110, 110, 0},
}};

enum class TMarkerShape { Circle, Square, TriangleUp, Diamond, TriangleDown, Cross, Plus, Star };

// The measured curves' markers, by style; the first is the open circle of old.
inline constexpr std::array<TMarkerShape, kCurveStyleCount> kMarkerShapes = {
    TMarkerShape::Circle,       TMarkerShape::Square, TMarkerShape::TriangleUp,
    TMarkerShape::Diamond,      TMarkerShape::TriangleDown, TMarkerShape::Cross,
    TMarkerShape::Plus,         TMarkerShape::Star};

constexpr const TCurveColour& CurveColour(std::size_t style) {
  return kCurveColours[style % kCurveStyleCount];
}
constexpr TMarkerShape MarkerShape(std::size_t style) {
  return kMarkerShapes[style % kCurveStyleCount];
}

// A run kept from before is a solid line; a curve of the family, computed for other conditions,
// a dashed one.
enum class TLineDash { Solid, Dash };

// A thin line beside the red one, 1 px in its style's colour.
struct TLineOverlay {
  std::vector<TIVPoint> Points;  // in ascending voltage
  std::size_t Style = 0;
  TLineDash Dash = TLineDash::Solid;
  std::string Legend;  // UTF-8
};

struct TChartCurves {
  // Markers, each curve with its fitted line; drawn in this order and named in the legend first.
  std::vector<TMeasuredOverlay> Measured;
  // The measured curve the fit works on, chosen by a click on its legend line; marked there.
  std::optional<std::size_t> Chosen;
  // The red line's own legend line, when other runs stand beside it; empty: none.
  std::string RunLegend;
  // Kept runs, then the family, drawn below the markers and named after the red line.
  std::vector<TLineOverlay> Lines;

  bool Empty() const { return Measured.empty() && Lines.empty(); }
  // The measured curve the fit works on: the chosen one, else the last opened (the last).
  std::optional<std::size_t> Target() const;
};

// The measured curve the fit works on among `count`: the chosen one, else the last opened (the
// last); none when there is none.
std::optional<std::size_t> FitTarget(std::optional<std::size_t> chosen, std::size_t count);

// The chart's curves when one measured curve is all there is (in the first style).
TChartCurves OneMeasuredCurve(TMeasuredOverlay measured);

// One line of the legend, in the order the legend lists them: the measured curves (their
// markers), the red line, then the lines (their dash), each named by its text.
enum class TLegendSample { Marker, Line, None };
struct TLegendEntry {
  TLegendSample Sample = TLegendSample::Marker;
  std::size_t Style = 0;
  TLineDash Dash = TLineDash::Solid;
  bool Run = false;                     // the red line's entry
  std::optional<std::size_t> Measured;  // the measured curve it names, for a click
  bool Chosen = false;
  std::string Text;
};
std::vector<TLegendEntry> LegendEntries(const TChartCurves& curves, bool runShown);

// The entries that fit `capacity` lines: all of them, or the first capacity - 1 and a last line
// without a sample that counts the others ("ほか 3 本").
std::vector<TLegendEntry> FitLegend(std::vector<TLegendEntry> entries, std::size_t capacity);
std::string LegendMoreText(std::size_t hidden);

// Every point of the curves, for the whole view.
std::vector<TIVPoint> CurvePoints(const TChartCurves& curves);

}  // namespace ketrano
