/*
 * Decides, without any painting, which measured curve is the fit's target, what the legend lists
 * and which points a view of the curves must cover. TChart passes the result of LegendEntries
 * through FitLegend when it plans its legend and uses CurvePoints to show the whole. The functions
 * keep no state between calls.
 */
#include "chart/chart_curves.h"

namespace ketrano {

// With three curves a choice of 1 stays 1, while 5 or no choice gives 2, the last. Zero is handled
// first because count - 1 would wrap around.
std::optional<std::size_t> FitTarget(std::optional<std::size_t> chosen, std::size_t count) {
  if (chosen && *chosen < count) return chosen;
  if (count == 0) return std::nullopt;
  return count - 1;
}

std::optional<std::size_t> TChartCurves::Target() const {
  return FitTarget(Chosen, Measured.size());
}

TChartCurves OneMeasuredCurve(TMeasuredOverlay measured) {
  TChartCurves curves;
  if (!measured.Empty()) curves.Measured.push_back(std::move(measured));
  return curves;
}

std::vector<TLegendEntry> LegendEntries(const TChartCurves& curves, bool runShown) {
  std::vector<TLegendEntry> entries;
  for (std::size_t i = 0; i < curves.Measured.size(); ++i) {
    const TMeasuredOverlay& measured = curves.Measured[i];
    if (measured.Legend.empty() || measured.Empty()) continue;
    TLegendEntry entry;
    entry.Sample = TLegendSample::Marker;
    entry.Style = measured.Style;
    entry.Measured = i;
    // Without a choice no entry is marked, even though Target() then falls back to the last curve.
    entry.Chosen = curves.Chosen == i;
    entry.Text = measured.Legend;
    entries.push_back(std::move(entry));
  }
  if (runShown && !curves.RunLegend.empty()) {
    TLegendEntry entry;
    entry.Sample = TLegendSample::Line;
    entry.Run = true;
    entry.Text = curves.RunLegend;
    entries.push_back(std::move(entry));
  }
  for (const TLineOverlay& line : curves.Lines) {
    if (line.Legend.empty() || line.Points.empty()) continue;
    TLegendEntry entry;
    entry.Sample = TLegendSample::Line;
    entry.Style = line.Style;
    entry.Dash = line.Dash;
    entry.Text = line.Legend;
    entries.push_back(std::move(entry));
  }
  return entries;
}

// The row with the count takes one of the places: 6 entries at capacity 4 leave 3 and "ほか 3 本". At
// capacity 0 that row alone remains.
std::vector<TLegendEntry> FitLegend(std::vector<TLegendEntry> entries, std::size_t capacity) {
  if (entries.size() <= capacity) return entries;
  const std::size_t shown = capacity > 0 ? capacity - 1 : 0;
  const std::size_t hidden = entries.size() - shown;
  entries.resize(shown);
  TLegendEntry more;
  more.Sample = TLegendSample::None;
  more.Text = LegendMoreText(hidden);
  entries.push_back(std::move(more));
  return entries;
}

std::string LegendMoreText(std::size_t hidden) { return "ほか " + std::to_string(hidden) + " 本"; }

// Unnamed curves count too, and so do fitted lines, which may reach beyond their markers.
std::vector<TIVPoint> CurvePoints(const TChartCurves& curves) {
  std::vector<TIVPoint> points;
  for (const TMeasuredOverlay& measured : curves.Measured) {
    points.insert(points.end(), measured.Markers.begin(), measured.Markers.end());
    points.insert(points.end(), measured.FittedLine.begin(), measured.FittedLine.end());
  }
  for (const TLineOverlay& line : curves.Lines) {
    points.insert(points.end(), line.Points.begin(), line.Points.end());
  }
  return points;
}

}  // namespace ketrano
