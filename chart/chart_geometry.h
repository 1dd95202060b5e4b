#pragma once
// The characteristic chart's geometry as plain values: where the plot, the axes, their ticks,
// labels and titles go for a given control size and given text sizes, the maps between values and
// pixels, the label steps and texts, the series' ordered insert, and the zoom and scroll state.
// Nothing here needs a widget or a display; TChart measures its fonts, calls LayoutChart and
// paints what comes back.
//
// Pixel coordinates are those of the control: x to the right, y downward, (0, 0) its top-left
// pixel. A TPixelRect's Right and Bottom are the last pixel columns and rows it covers.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cell_model.h"
#include "core/decimal_separator.h"

namespace ketrano {

struct TAxisRange {
  double Minimum = 0;
  double Maximum = 0;
  double Span() const { return Maximum - Minimum; }
  bool operator==(const TAxisRange&) const = default;
};

struct TChartRanges {
  TAxisRange Bottom;  // V
  TAxisRange Left;    // A
  bool operator==(const TChartRanges&) const = default;
};

struct TPixelPoint {
  int X = 0;
  int Y = 0;
  bool operator==(const TPixelPoint&) const = default;
};

struct TPixelRect {
  int Left = 0;
  int Top = 0;
  int Right = -1;   // last column inside
  int Bottom = -1;  // last row inside
  int Width() const { return Right - Left; }   // distance between the two edge columns
  int Height() const { return Bottom - Top; }  // distance between the two edge rows
  bool Contains(TPixelPoint p) const {
    return p.X >= Left && p.X <= Right && p.Y >= Top && p.Y <= Bottom;
  }
  bool operator==(const TPixelRect&) const = default;
};

// The fixed settings of the chart.
inline constexpr TChartRanges kFixedRanges = {{-0.2, 1.6}, {-0.01, 0.005}};
inline constexpr double kBottomIncrement = 0.1;     // V, the smallest bottom label step
inline constexpr double kLeftIncrement = 0;         // A, 0 = no lower bound on the step
inline constexpr int kBottomPositionPercent = 66;   // axis line, % of the plot height from its bottom
inline constexpr int kLeftPositionPercent = 17;     // axis line, % of the plot width from its left
inline constexpr int kBottomTickLength = 4;         // px, outer side only
inline constexpr int kLeftTickLength = 5;           // px, outer side only
inline constexpr int kMinorTickLength = 2;          // px
inline constexpr int kMinorTickCount = 3;           // between neighbouring labels
inline constexpr int kAxisLineWidth = 2;            // px
inline constexpr int kLabelsSeparationPercent = 10; // % of a label's size kept free beside it
inline constexpr int kMarginPercentX = 3;           // % of the width, left and right
inline constexpr int kMarginPercentY = 4;           // % of the height, top and bottom
inline constexpr int kBevelWidth = 1;               // px, raised
inline constexpr int kTitleGap = 5;                 // px between the title and the plot
inline constexpr int kTextGap = 2;                  // px between a tick and its label, a label and the title
inline constexpr int kZoomThreshold = 16;           // px; a drag must exceed it in both directions
inline constexpr double kSmallestLabelStep = 1e-12;

inline constexpr std::string_view kChartTitle = "Ketranoのグラフ";
// The titles' leading spaces are text: they push the words towards the axis' far end.
inline const std::string kBottomAxisTitle = std::string(67, ' ') + "電圧 [V]";
inline const std::string kLeftAxisTitle = std::string(34, ' ') + "電流\u3000[A]";

// Linear map between the values of one axis and pixels: Minimum lands on PixelAtMinimum and
// Maximum on PixelAtMaximum (for the left axis the bottom row and the top row).
struct TScaleMap {
  TAxisRange Range;
  int PixelAtMinimum = 0;
  int PixelAtMaximum = 0;
  double ToPixel(double value) const;
  double ToValue(double pixel) const;
};

// Round to the nearest integer, halves to even.
int RoundHalfEven(double value);

// The smallest step of the sequence 1, 2, 5 x 10^n (n >= -12), not below increment when that is
// positive, for which RoundHalfEven(span / step) <= RoundHalfEven(axisLength / (s + round(0.1 s)))
// with s = labelSize.
double LabelStep(double span, int axisLength, int labelSize, double increment);

// The whole multiples of step inside the range, the ends included when they are multiples, in
// ascending order; never -0.
std::vector<double> LabelValues(const TAxisRange& range, double step);

// The decimals of the label pattern "#,##0.###".
inline constexpr int kLabelDecimals = 3;

// The decimals the labels of a step need: the pattern's three, or as many as a finer step has
// (four for 5e-4, 2e-4 and 1e-4), so that two labels of different values never read the same.
// Steps of 1e-3 and coarser keep the pattern's labels.
int LabelDecimals(double step);

// A label by the pattern "#,##0.###", with `decimals` in place of its three: the value reduced
// to 18 significant digits, rounded half away from zero to at most that many decimals, trailing
// zeros and a bare separator dropped, at least one integer digit, groups of three integer digits
// joined by groupSeparator, never "-0".
std::string FormatAxisLabel(double value, const TDecimalSeparator& decimalSeparator = {},
                            std::string_view groupSeparator = ",", int decimals = kLabelDecimals);

struct TTextSize {
  int Width = 0;
  int Height = 0;
};
using TMeasureText = std::function<TTextSize(std::string_view utf8)>;

struct TPlacedText {
  std::string Text;
  TPixelRect Box;  // where the text is drawn; for the left axis' title the box of the turned text
};

struct TAxisLayout {
  TScaleMap Map;
  double Step = 0;
  std::vector<double> Values;          // one label, tick and grid line each
  std::vector<int> Ticks;              // pixel along the axis, one per value
  std::vector<int> MinorTicks;         // pixel along the axis
  TPixelRect Line;                     // the axis line, kAxisLineWidth thick
  int TickLength = 0;
  std::vector<TPixelRect> TickMarks;   // one per value, on the outer side of the line
  std::vector<TPixelRect> MinorMarks;  // the same for the minor ticks
  std::vector<TPlacedText> Labels;     // one per value
  TPlacedText Title;
};

struct TChartLayout {
  TPixelRect Bounds;  // the whole control
  TPixelRect Plot;    // the framed plot rectangle, frame lines included
  TPlacedText Title;
  TAxisLayout Bottom;
  TAxisLayout Left;
};

struct TChartLayoutInput {
  int Width = 0;
  int Height = 0;
  TChartRanges Ranges = kFixedRanges;
  TMeasureText MeasureTitle;  // the chart title's font
  TMeasureText MeasureAxis;   // the labels' and axis titles' font
  TDecimalSeparator DecimalSeparator;
  std::string GroupSeparator = ",";
};

TChartLayout LayoutChart(const TChartLayoutInput& input);

// Pixels of a value pair inside a laid-out chart.
struct TPlotScale {
  TScaleMap X;
  TScaleMap Y;
};
inline TPlotScale ScaleOf(const TChartLayout& layout) { return {layout.Bottom.Map, layout.Left.Map}; }

// Where a point with this X goes in a series ordered by ascending X: at the end when X is at or
// above the last X (or the series is empty), otherwise directly after the last X <= it, or first.
std::size_t OrderedInsertIndex(const std::vector<double>& xs, double x);

// The axes' ranges as mouse zoom and scroll change them.
class TZoomState {
 public:
  enum class TDragOutcome { Nothing, Zoomed, Restored };

  explicit TZoomState(TChartRanges ranges = kFixedRanges) : Ranges_(ranges) {}

  const TChartRanges& Ranges() const { return Ranges_; }
  // The ranges before the first zoom or scroll, while a zoom or scroll is in force.
  const std::optional<TChartRanges>& Saved() const { return Saved_; }

  // A left-button drag from `from` to `to` that started inside the plot. Down-right by more than
  // kZoomThreshold in both directions zooms to the rectangle; up-left by as much restores.
  TDragOutcome LeftDrag(TPixelPoint from, TPixelPoint to, const TPlotScale& scale);

  // The right button held and the mouse moved by (dx, dy) pixels: the values under the mouse
  // move with it.
  void Scroll(int dx, int dy, const TPlotScale& scale);

  // Shows these ranges ("全体を表示"); the ranges before the first zoom, scroll or show stay saved,
  // so the up-left drag still leads back to them.
  void Show(const TChartRanges& ranges);

 private:
  void SaveOnce();

  TChartRanges Ranges_;
  std::optional<TChartRanges> Saved_;
};

// Whether at least half of the points lie inside the ranges: a curve added to the chart that the
// view already mostly shows leaves the view as it is; one it mostly misses is brought into view.
bool ViewShowsMostOf(const TChartRanges& ranges, const std::vector<TIVPoint>& points);

// The view that added curves brought (TChart::BringIntoView), kept so that it can be undone when
// they are gone, as long as nothing else has changed the view since.
class TBroughtView {
 public:
  // The view went from `before` to `after` for an added curve. A view brought on top of one
  // brought before keeps the first `before`, unless the view was changed in between.
  void Brought(const TZoomState& before, const TZoomState& after);
  // The added curves are gone: the view to return to, when `now` is still the brought view.
  // Forgets the brought view either way.
  std::optional<TZoomState> Release(const TZoomState& now);

 private:
  std::optional<TZoomState> Before_;
  TChartRanges After_;
};

// The share of each axis' span that "全体を表示" leaves free beyond the outermost points, on
// either side, so that no marker sits on the frame.
inline constexpr double kWholeViewMargin = 0.05;
// The least spans of a whole view, for points that all share one voltage or one current: the
// bottom axis' smallest label step, and a microampere.
inline constexpr double kWholeViewLeastVoltageSpan = kBottomIncrement;  // V
inline constexpr double kWholeViewLeastCurrentSpan = 1e-6;              // A

// The ranges that show every finite point with kWholeViewMargin of the span free on each side
// (a span below the least one is widened to it around its middle); absent when no point is
// finite. The label steps follow from the ranges as for any zoom (LabelStep), so they are the
// usual 1, 2, 5 steps at a readable count.
std::optional<TChartRanges> WholeViewRanges(const std::vector<TIVPoint>& points);

// A legend line at the top of the plot, right of the left axis' line: a current-voltage curve
// leaves that corner empty (its current is highest at the highest voltages, and the left axis'
// labels stand left of its line). A marker's room of `markerWidth` px, then the text, in a box
// inset by kLegendInset from the frame and the axis line and padded by kLegendPadding.
inline constexpr int kLegendInset = 4;    // px from the plot's frame and the axis line
inline constexpr int kLegendPadding = 3;  // px around the marker and the text
struct TLegendLayout {
  TPixelRect Box;      // framed, filled with the chart's colour
  TPixelPoint Marker;  // the marker's centre
  TPixelRect Text;
};
// The widest text that fits between the axis line and the plot's right frame.
int LegendTextRoom(const TChartLayout& layout, int markerWidth);
TLegendLayout PlaceLegend(const TChartLayout& layout, int markerWidth, TTextSize text);

// A legend of several lines in the same place, one under the other: each line a sample's room of
// `sampleWidth` px (a marker or a short line) and its text, the box as wide as the widest line.
// One line is placed as PlaceLegend places it.
struct TLegendRow {
  TPixelRect Row;      // the whole line inside the box, for a click and for the chosen line's mark
  TPixelPoint Sample;  // the sample's centre
  TPixelRect Text;
};
struct TLegendRowsLayout {
  TPixelRect Box;
  std::vector<TLegendRow> Rows;
};
TLegendRowsLayout PlaceLegendRows(const TChartLayout& layout, int sampleWidth,
                                  const std::vector<TTextSize>& texts);
// How many lines of `rowHeight` px fit into the plot's height below the legend's top (at least 1).
std::size_t LegendRowCapacity(const TChartLayout& layout, int rowHeight);
// The line at a pixel, if any.
std::optional<std::size_t> LegendRowAt(const TLegendRowsLayout& legend, TPixelPoint at);

// A measured curve shown beside the series: its points as markers, and once it has been fitted the
// fitted cell's curve as a thin line, both in the measured colour, with a legend line that names
// the file. Empty: nothing of it is drawn, and the chart is drawn as without it.
struct TMeasuredOverlay {
  std::vector<TIVPoint> Markers;     // in the file's order
  std::vector<TIVPoint> FittedLine;  // in ascending voltage; empty until a fit
  std::string Legend;                // UTF-8
  std::size_t Style = 0;             // its colour and marker (chart_curves.h)
  bool Empty() const { return Markers.empty() && FittedLine.empty(); }
};

// What a chart shows besides its points: the axes' ranges as zoom and scroll left them, and the
// separators of its labels. The default is the fixed view of a new chart.
struct TChartView {
  TZoomState Zoom;
  TDecimalSeparator DecimalSeparator;
  std::string GroupSeparator = ",";
};

// Whether the right button makes a still click, which opens the chart's menu, rather than a
// scroll: it was pressed while no other button was, and the mouse stayed closer to the pixel it
// was pressed on than the still distance until the release, as a hand on a mouse or a touchpad
// wobbles by a pixel or two while clicking. A move that reaches the distance makes it a scroll for
// good, even when the mouse comes back.
class TRightClick {
 public:
  // stillDistance: px, the Manhattan distance from the press at which a move becomes a scroll
  // (Qt's startDragDistance); 1 keeps a click to its one pixel.
  void Press(TPixelPoint at, int stillDistance = 1) {
    Pressed_ = at;
    StillDistance_ = stillDistance;
    Still_ = true;
  }
  // Another button pressed meanwhile: this press is part of something else.
  void Cancel() { Still_ = false; }
  void Move(TPixelPoint at) {
    if (!Near(at)) Still_ = false;
  }
  // Pressed and not moved as far as the still distance since.
  bool Still() const { return Still_; }
  // True when this release ends a still click.
  bool Release(TPixelPoint at) {
    const bool still = Still_ && Near(at);
    Still_ = false;
    return still;
  }

 private:
  bool Near(TPixelPoint at) const {
    const long dx = static_cast<long>(at.X) - Pressed_.X;
    const long dy = static_cast<long>(at.Y) - Pressed_.Y;
    return (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy) < StillDistance_;
  }

  TPixelPoint Pressed_;
  int StillDistance_ = 1;
  bool Still_ = false;
};

}  // namespace ketrano
