/*
 * Turns a control size, axis ranges and measured text sizes into pixel positions for a chart's
 * plot, axes, ticks, labels and legend, and keeps the ranges that mouse drags change. Layout runs
 * in a chain: a range and a pixel length give a label step, the step gives the label values, and
 * the linear map of the axis turns those values into ticks and boxes. The legend functions take
 * the finished layout and hang their boxes on its axis line and plot frame. Zoom and scroll run
 * the other way, from pixels through the same maps back to values, and the resulting ranges are
 * the input of the next layout.
 */
#include "chart/chart_geometry.h"

#include "core/fixed_decimal.h"

#include <algorithm>
#include <cmath>

namespace ketrano {

// Works for a falling pixel axis too: on the left axis PixelAtMaximum is the smaller number, so
// the slope is negative. The range's span must not be zero, since it is the divisor.
double TScaleMap::ToPixel(double value) const {
  return PixelAtMinimum + (value - Range.Minimum) * (PixelAtMaximum - PixelAtMinimum) / Range.Span();
}

// The inverse of ToPixel; here the two end pixels must differ, since their distance is the
// divisor.
double TScaleMap::ToValue(double pixel) const {
  return Range.Minimum + (pixel - PixelAtMinimum) * Range.Span() / (PixelAtMaximum - PixelAtMinimum);
}

int RoundHalfEven(double value) {
  // nearbyint rounds in the current rounding mode, which is to nearest with ties to even.
  return static_cast<int>(std::nearbyint(value));
}

namespace {

// Halves go to the larger pixel, unlike RoundHalfEven: 10.5 becomes 11 here and 10 there.
// Neighbouring ticks that fall on halves therefore keep even distances.
int PixelOf(const TScaleMap& map, double value) {
  return static_cast<int>(std::floor(map.ToPixel(value) + 0.5));
}

// m x 10^exponent as the double nearest to the decimal value: 10^k is exact for k <= 22, so one
// correctly rounded multiplication or division gives it.
double DecimalStep(int mantissa, int exponent) {
  if (exponent >= 0) return mantissa * std::pow(10.0, exponent);
  return mantissa / std::pow(10.0, -exponent);
}

}  // namespace

// Candidates are tried in ascending order, so the first that fits is the smallest. With span 1.8,
// axisLength 500, labelSize 30 and increment 0.1, room is 33 and maxLabels 15; step 0.1 would need
// 18 labels, 0.2 needs 9 and is returned.
double LabelStep(double span, int axisLength, int labelSize, double increment) {
  const int room = labelSize + RoundHalfEven(0.1 * labelSize);
  // A label size of 0 leaves no room to divide by, so the limit becomes one label per pixel.
  const int maxLabels = room > 0 ? RoundHalfEven(static_cast<double>(axisLength) / room) : axisLength;
  // Written as a negation so that a NaN span ends here as well as a zero or negative one.
  if (!(span > 0) || !std::isfinite(span)) return 1;
  for (int exponent = -12; exponent <= 300; ++exponent) {
    for (int mantissa : {1, 2, 5}) {
      const double step = DecimalStep(mantissa, exponent);
      if (increment > 0 && step < increment) continue;
      // The cap keeps the ratio within int before it is rounded: a span of 1.8 over the first
      // step, 1e-12, would be 1.8e12.
      if (RoundHalfEven(std::min(span / step, 2e9)) <= maxLabels) return step;
    }
  }
  // Reached for instance when axisLength is so far below zero that maxLabels is negative, which no
  // label count can meet.
  return span;
}

std::vector<double> LabelValues(const TAxisRange& range, double step) {
  std::vector<double> values;
  if (!(step > 0) || !(range.Span() > 0)) return values;
  // A relative slack of 1e-9 of a step keeps ends that are multiples but not exactly so in binary.
  const double first = std::ceil(range.Minimum / step - 1e-9);
  // In binary 0.3 / 0.1 comes out just below 3, and a bare floor would drop the label at the end
  // of the range.
  const double last = std::floor(range.Maximum / step + 1e-9);
  constexpr double kMaxLabels = 10000;
  // A step far too fine for the range gives no labels at all rather than a huge list; callers must
  // cope with an empty result.
  if (last - first > kMaxLabels) return values;
  for (double k = first; k <= last; ++k) {
    // Each value is multiplied out from k instead of adding step repeatedly, so rounding errors do
    // not build up along the axis.
    const double value = k * step;
    // ceil of a small negative quotient such as -0.5 is -0.0, which compares equal to 0 and is
    // replaced by a plain zero.
    values.push_back(k == 0 ? 0.0 : value);
  }
  return values;
}

int LabelDecimals(double step) {
  if (!(step > 0) || !std::isfinite(step)) return kLabelDecimals;
  // A step of the 1-2-5 sequence is the double nearest to m x 10^e; log10 of it lies within a few
  // ulps of e + log10(m), and log10(m) is 0 or at least 0.3, so the slack finds e exactly. Labels
  // are whole multiples of the step, which have at most -e decimals.
  const int exponent = static_cast<int>(std::floor(std::log10(step) + 1e-9));
  constexpr int kMostDecimals = 17;  // past the 18 significant digits a label keeps anyway
  // For 5e-4 the logarithm is about -3.3, the exponent -4 and the result 4; for 0.2 the exponent
  // is -1 and the lower bound raises the result to 3.
  return std::clamp(-exponent, kLabelDecimals, kMostDecimals);
}

std::string FormatAxisLabel(double value, const TDecimalSeparator& decimalSeparator,
                            std::string_view groupSeparator, int decimals) {
  return FormatFixed(value, decimals, decimalSeparator, groupSeparator);
}

namespace {

// Labels and Sizes run parallel to the axis values, index by index. LayoutChart relies on this
// when it pairs them with Ticks.
struct TAxisTexts {
  std::vector<std::string> Labels;
  std::vector<TTextSize> Sizes;
  int MaxWidth = 0;
};

// Measuring is kept apart from placing because the left labels' widest text decides where the plot
// begins, before a label can be placed.
TAxisTexts MeasureLabels(const std::vector<double>& values, double step,
                         const TChartLayoutInput& in) {
  TAxisTexts texts;
  const int decimals = LabelDecimals(step);
  for (double v : values) {
    texts.Labels.push_back(FormatAxisLabel(v, in.DecimalSeparator, in.GroupSeparator, decimals));
    texts.Sizes.push_back(in.MeasureAxis(texts.Labels.back()));
    texts.MaxWidth = std::max(texts.MaxWidth, texts.Sizes.back().Width);
  }
  return texts;
}

// The edges are inclusive, hence the - 1: a width of 10 at left 5 covers columns 5 to 14, and a
// width of 0 gives a box that contains no pixel.
TPixelRect BoxAt(int left, int top, TTextSize size) {
  return {left, top, left + size.Width - 1, top + size.Height - 1};
}

// Map, Values and Step of the axis must be set before this call, and Ticks and MinorTicks must be
// empty, since the pixels are appended.
void PlaceTicks(TAxisLayout& axis) {
  for (double v : axis.Values) axis.Ticks.push_back(PixelOf(axis.Map, v));
  // Minor ticks stand only between two labels, not beyond the outermost ones. Comparing i + 1
  // avoids size() - 1, which would wrap around for an empty list.
  for (std::size_t i = 0; i + 1 < axis.Values.size(); ++i) {
    for (int j = 1; j <= kMinorTickCount; ++j) {
      // Three minor ticks cut a step into four parts: with step 0.2 they lie 0.05, 0.10 and 0.15
      // above the label.
      const double v = axis.Values[i] + j * axis.Step / (kMinorTickCount + 1);
      axis.MinorTicks.push_back(PixelOf(axis.Map, v));
    }
  }
}

}  // namespace

// The order matters: the plot's height comes first, the left labels follow from it, their width
// fixes plot.Left, and only then is the width known that the bottom axis needs. Both measuring
// functions must be set, since calling an empty std::function throws.
TChartLayout LayoutChart(const TChartLayoutInput& in) {
  TChartLayout layout;
  layout.Bounds = {0, 0, in.Width - 1, in.Height - 1};
  const int marginX = RoundHalfEven(in.Width * kMarginPercentX / 100.0);
  const int marginY = RoundHalfEven(in.Height * kMarginPercentY / 100.0);
  const int innerLeft = kBevelWidth + marginX;
  const int innerRight = in.Width - 1 - kBevelWidth - marginX;
  const int innerTop = kBevelWidth + marginY;
  const int innerBottom = in.Height - 1 - kBevelWidth - marginY;

  const TTextSize titleSize = in.MeasureTitle(kChartTitle);
  const TTextSize bottomTitleSize = in.MeasureAxis(kBottomAxisTitle);
  const TTextSize leftTitleSize = in.MeasureAxis(kLeftAxisTitle);
  const int labelHeight = in.MeasureAxis("0").Height;

  // The bands below and left of the plot are sized as if each axis stood at the plot's edge,
  // and stay reserved although the axes are drawn further in.
  TPixelRect& plot = layout.Plot;
  plot.Top = innerTop + titleSize.Height + kTitleGap;
  plot.Bottom = innerBottom - (kBottomTickLength + kTextGap + labelHeight + kTextGap +
                               bottomTitleSize.Height);

  TAxisLayout& left = layout.Left;
  // The minimum maps to the bottom row and the maximum to the top row, because pixel rows count
  // downward.
  left.Map = {in.Ranges.Left, plot.Bottom, plot.Top};
  left.Step = LabelStep(in.Ranges.Left.Span(), plot.Height(), labelHeight, kLeftIncrement);
  left.Values = LabelValues(in.Ranges.Left, left.Step);
  const TAxisTexts leftTexts = MeasureLabels(left.Values, left.Step, in);

  // The axis title is drawn turned by a quarter, so its text height is the width it takes up here.
  plot.Left = innerLeft + leftTitleSize.Height + kTextGap + leftTexts.MaxWidth + kTextGap +
              kLeftTickLength;
  plot.Right = innerRight;

  TAxisLayout& bottom = layout.Bottom;
  bottom.Map = {in.Ranges.Bottom, plot.Left, plot.Right};
  // The ends measured by the pattern's three decimals, which the bottom labels always keep: their
  // step is never finer than kBottomIncrement.
  static_assert(kBottomIncrement >= 1e-3);
  // The bottom labels depend on the step and the step on a label width, so the wider of the two
  // range ends stands in for the labels' width.
  const int endLabelWidth = std::max(
      in.MeasureAxis(FormatAxisLabel(in.Ranges.Bottom.Minimum, in.DecimalSeparator,
                                     in.GroupSeparator)).Width,
      in.MeasureAxis(FormatAxisLabel(in.Ranges.Bottom.Maximum, in.DecimalSeparator,
                                     in.GroupSeparator)).Width);
  bottom.Step = LabelStep(in.Ranges.Bottom.Span(), plot.Width(), endLabelWidth, kBottomIncrement);
  bottom.Values = LabelValues(in.Ranges.Bottom, bottom.Step);
  const TAxisTexts bottomTexts = MeasureLabels(bottom.Values, bottom.Step, in);

  const TTextSize chartTitleSize = titleSize;
  const int plotMiddleX = (plot.Left + plot.Right) / 2;
  const int plotMiddleY = (plot.Top + plot.Bottom) / 2;
  layout.Title = {std::string(kChartTitle),
                  BoxAt(plotMiddleX - chartTitleSize.Width / 2,
                        plot.Top - kTitleGap - chartTitleSize.Height, chartTitleSize)};

  // Bottom axis: its line's top row, ticks below it, labels centred under them, title below.
  const int axisY = plot.Bottom - RoundHalfEven(plot.Height() * kBottomPositionPercent / 100.0);
  // The axis line sits at a fixed share of the plot's height, not at the pixel of value 0, so
  // changing the ranges does not move it up or down.
  bottom.Line = {plot.Left, axisY, plot.Right, axisY + kAxisLineWidth - 1};
  bottom.TickLength = kBottomTickLength;
  PlaceTicks(bottom);
  const int tickTopY = axisY + kAxisLineWidth;
  for (int x : bottom.Ticks) {
    bottom.TickMarks.push_back({x, tickTopY, x, tickTopY + kBottomTickLength - 1});
  }
  for (int x : bottom.MinorTicks) {
    bottom.MinorMarks.push_back({x, tickTopY, x, tickTopY + kMinorTickLength - 1});
  }
  const int labelTop = tickTopY + kBottomTickLength + kTextGap;
  for (std::size_t i = 0; i < bottom.Values.size(); ++i) {
    const TTextSize size = bottomTexts.Sizes[i];
    // Ticks, Sizes and Labels are read with one index, which holds because PlaceTicks adds one
    // tick per value.
    bottom.Labels.push_back(
        {bottomTexts.Labels[i], BoxAt(bottom.Ticks[i] - size.Width / 2, labelTop, size)});
  }
  bottom.Title = {kBottomAxisTitle,
                  BoxAt(plotMiddleX - bottomTitleSize.Width / 2, labelTop + labelHeight + kTextGap,
                        bottomTitleSize)};

  // Left axis: its line's right column, ticks left of it, labels ending left of them and centred
  // on them, the title turned to read upward left of the labels.
  const int axisX = plot.Left + RoundHalfEven(plot.Width() * kLeftPositionPercent / 100.0);
  left.Line = {axisX - kAxisLineWidth + 1, plot.Top, axisX, plot.Bottom};
  left.TickLength = kLeftTickLength;
  PlaceTicks(left);
  const int tickRightX = axisX - kAxisLineWidth;
  for (int y : left.Ticks) {
    left.TickMarks.push_back({tickRightX - kLeftTickLength + 1, y, tickRightX, y});
  }
  for (int y : left.MinorTicks) {
    left.MinorMarks.push_back({tickRightX - kMinorTickLength + 1, y, tickRightX, y});
  }
  // The last column a label may cover; labels of different widths all end here, so their digits
  // line up on the right.
  const int labelRight = tickRightX - kLeftTickLength - kTextGap;
  for (std::size_t i = 0; i < left.Values.size(); ++i) {
    const TTextSize size = leftTexts.Sizes[i];
    left.Labels.push_back({leftTexts.Labels[i],
                           BoxAt(labelRight - size.Width + 1, left.Ticks[i] - size.Height / 2, size)});
  }
  const TTextSize turned = {leftTitleSize.Height, leftTitleSize.Width};
  // Measured from the widest label, so the title clears the others too.
  const int titleRight = labelRight - leftTexts.MaxWidth - kTextGap;
  left.Title = {kLeftAxisTitle,
                BoxAt(titleRight - turned.Width + 1, plotMiddleY - turned.Height / 2, turned)};
  return layout;
}

// xs must already be ascending. An equal X goes behind its equals, which keeps arrival order: 2
// into {1, 2, 2, 3} gives index 3.
std::size_t OrderedInsertIndex(const std::vector<double>& xs, double x) {
  // The usual case of a growing X is answered without a search.
  if (xs.empty() || x >= xs.back()) return xs.size();
  // After the last element <= x; a NaN x compares false everywhere and goes first.
  return static_cast<std::size_t>(std::upper_bound(xs.begin(), xs.end(), x) - xs.begin());
}

namespace {

// The left axis has its larger pixel at the minimum, and std::clamp requires the lower bound
// first, so the ends are sorted here.
int Clamp(int pixel, const TScaleMap& map) {
  return std::clamp(pixel, std::min(map.PixelAtMinimum, map.PixelAtMaximum),
                    std::max(map.PixelAtMinimum, map.PixelAtMaximum));
}

// Both ends move by the same amount, so the span stays. For 0 to 10 over 100 px, 20 px to the
// right give -2 to 8; on the left axis the divisor is negative, and 20 px downward give 2 to 12.
TAxisRange Shifted(const TAxisRange& range, int pixels, const TScaleMap& map) {
  const double delta = pixels * range.Span() / (map.PixelAtMaximum - map.PixelAtMinimum);
  return {range.Minimum - delta, range.Maximum - delta};
}

}  // namespace

// Must run before Ranges_ is changed. Later zooms do not overwrite the saved ranges, so one
// restore leads back past all of them.
void TZoomState::SaveOnce() {
  if (!Saved_) Saved_ = Ranges_;
}

TZoomState::TDragOutcome TZoomState::LeftDrag(TPixelPoint from, TPixelPoint to,
                                              const TPlotScale& scale) {
  const int dx = to.X - from.X;
  const int dy = to.Y - from.Y;
  // The comparison is strict: 16 px in either direction is still no zoom, 17 px in both is.
  if (dx > kZoomThreshold && dy > kZoomThreshold) {
    SaveOnce();
    // Only the end point is clamped, as the drag is expected to start inside the plot while its
    // end may lie beyond the frame.
    const int x1 = Clamp(to.X, scale.X);
    const int y1 = Clamp(to.Y, scale.Y);
    Ranges_.Bottom = {scale.X.ToValue(from.X), scale.X.ToValue(x1)};
    // The drag ends lower on the screen, where the current is smaller, so y1 gives the minimum.
    Ranges_.Left = {scale.Y.ToValue(y1), scale.Y.ToValue(from.Y)};
    return TDragOutcome::Zoomed;
  }
  if (dx < -kZoomThreshold && dy < -kZoomThreshold) {
    if (Saved_) {
      Ranges_ = *Saved_;
      // Clearing the saved ranges lets the next zoom or scroll save afresh.
      Saved_.reset();
    }
    // Reports the gesture, not a change: it is returned even when there was nothing saved to go
    // back to.
    return TDragOutcome::Restored;
  }
  return TDragOutcome::Nothing;
}

void TZoomState::Scroll(int dx, int dy, const TPlotScale& scale) {
  // Without this return a move of zero pixels would save the ranges as if a scroll were in force.
  if (dx == 0 && dy == 0) return;
  SaveOnce();
  // Shifted takes only the end pixels from the scale and the span from Ranges_, so several moves
  // add up even if the scale was made before the first of them.
  Ranges_.Bottom = Shifted(Ranges_.Bottom, dx, scale.X);
  Ranges_.Left = Shifted(Ranges_.Left, dy, scale.Y);
}

void TZoomState::Show(const TChartRanges& ranges) {
  SaveOnce();
  Ranges_ = ranges;
}

namespace {

TAxisRange WithMargin(double minimum, double maximum, double leastSpan) {
  const double span = maximum - minimum;
  if (!(span >= leastSpan)) {
    // Half the sum rather than the sum halved: no overflow near the double range's ends.
    const double middle = minimum / 2 + maximum / 2;
    minimum = middle - leastSpan / 2;
    maximum = middle + leastSpan / 2;
  }
  // Taken after the widening: points that all lie at 0.5 V with a least span of 0.1 give 0.45 to
  // 0.55, and with the margin 0.445 to 0.555.
  const double margin = (maximum - minimum) * kWholeViewMargin;
  return {minimum - margin, maximum + margin};
}

}  // namespace

std::optional<TChartRanges> WholeViewRanges(const std::vector<TIVPoint>& points) {
  std::optional<TChartRanges> bounds;
  for (const TIVPoint& p : points) {
    // One non-finite coordinate drops the whole pair, so its other half does not stretch the view
    // either.
    if (!std::isfinite(p.Voltage) || !std::isfinite(p.Current)) continue;
    if (!bounds) {
      // The first finite point seeds the bounds; starting from zeros would pull the origin into
      // each view.
      bounds = TChartRanges{{p.Voltage, p.Voltage}, {p.Current, p.Current}};
      continue;
    }
    bounds->Bottom.Minimum = std::min(bounds->Bottom.Minimum, p.Voltage);
    bounds->Bottom.Maximum = std::max(bounds->Bottom.Maximum, p.Voltage);
    bounds->Left.Minimum = std::min(bounds->Left.Minimum, p.Current);
    bounds->Left.Maximum = std::max(bounds->Left.Maximum, p.Current);
  }
  if (!bounds) return std::nullopt;
  return TChartRanges{
      WithMargin(bounds->Bottom.Minimum, bounds->Bottom.Maximum, kWholeViewLeastVoltageSpan),
      WithMargin(bounds->Left.Minimum, bounds->Left.Maximum, kWholeViewLeastCurrentSpan)};
}

int LegendTextRoom(const TChartLayout& layout, int markerWidth) {
  const int left = layout.Left.Line.Right + kLegendInset;
  const int right = layout.Plot.Right - kLegendInset;
  // The three paddings stand before the marker, between marker and text, and after the text,
  // matching the box width in PlaceLegendRows.
  return std::max(0, right - left - 3 * kLegendPadding - markerWidth);
}

TLegendLayout PlaceLegend(const TChartLayout& layout, int markerWidth, TTextSize text) {
  const TLegendRowsLayout rows = PlaceLegendRows(layout, markerWidth, {text});
  return {rows.Box, rows.Rows.front().Sample, rows.Rows.front().Text};
}

// Rows are stacked without gaps. With Box.Top at 10 and two texts 14 px high, they cover pixel
// rows 13 to 26 and 27 to 40, and Box.Bottom is 44. An empty list gives a box of paddings and
// sample room without rows.
TLegendRowsLayout PlaceLegendRows(const TChartLayout& layout, int sampleWidth,
                                  const std::vector<TTextSize>& texts) {
  int widest = 0;
  int height = 0;
  for (const TTextSize& text : texts) {
    widest = std::max(widest, text.Width);
    height += text.Height;
  }
  TLegendRowsLayout legend;
  legend.Box.Left = layout.Left.Line.Right + kLegendInset;
  legend.Box.Right =
      legend.Box.Left + kLegendPadding + sampleWidth + kLegendPadding + widest + kLegendPadding;
  legend.Box.Top = layout.Plot.Top + kLegendInset;
  legend.Box.Bottom = legend.Box.Top + kLegendPadding + height + kLegendPadding;
  const int textLeft = legend.Box.Left + kLegendPadding + sampleWidth + kLegendPadding;
  int top = legend.Box.Top + kLegendPadding;
  for (const TTextSize& text : texts) {
    TLegendRow row;
    // The row spans the box between its frame columns, so a click beside the text still counts and
    // a mark does not cover the frame.
    row.Row = {legend.Box.Left + 1, top, legend.Box.Right - 1, top + text.Height - 1};
    row.Sample = {legend.Box.Left + kLegendPadding + sampleWidth / 2, top + text.Height / 2};
    row.Text = {textLeft, top, textLeft + text.Width - 1, top + text.Height - 1};
    legend.Rows.push_back(row);
    top += text.Height;
  }
  return legend;
}

std::size_t LegendRowCapacity(const TChartLayout& layout, int rowHeight) {
  const int room = (layout.Plot.Bottom - kLegendInset) - (layout.Plot.Top + kLegendInset) -
                   2 * kLegendPadding;
  // The answer is at least 1, even when not one line fits, and a row height of 0 is caught before
  // the division.
  if (rowHeight <= 0 || room < rowHeight) return 1;
  return static_cast<std::size_t>(room / rowHeight);
}

// The index is that of the text passed to PlaceLegendRows; the paddings and the frame belong to no
// line.
std::optional<std::size_t> LegendRowAt(const TLegendRowsLayout& legend, TPixelPoint at) {
  for (std::size_t i = 0; i < legend.Rows.size(); ++i) {
    if (legend.Rows[i].Row.Contains(at)) return i;
  }
  return std::nullopt;
}

bool ViewShowsMostOf(const TChartRanges& ranges, const std::vector<TIVPoint>& points) {
  std::size_t inside = 0;
  for (const TIVPoint& p : points) {
    inside += p.Voltage >= ranges.Bottom.Minimum && p.Voltage <= ranges.Bottom.Maximum &&
              p.Current >= ranges.Left.Minimum && p.Current <= ranges.Left.Maximum;
  }
  // Doubling avoids the loss of an integer half: of 3 points, 1 inside is too few and 2 are
  // enough. An empty list counts as shown, and a NaN point counts as outside.
  return 2 * inside >= points.size();
}

void TBroughtView::Brought(const TZoomState& before, const TZoomState& after) {
  // Compares with the After_ of the previous call, so it must come before the assignment below. If
  // the view still equals what was last brought, the older Before_ is kept.
  if (!Before_ || before.Ranges() != After_) Before_ = before;
  After_ = after.Ranges();
}

std::optional<TZoomState> TBroughtView::Release(const TZoomState& now) {
  std::optional<TZoomState> back;
  // Ranges are compared exactly, so even a slight scroll makes the view the user's own. What comes
  // back is the whole zoom state, including its saved ranges.
  if (Before_ && now.Ranges() == After_) back = Before_;
  Before_.reset();
  return back;
}

}  // namespace ketrano
