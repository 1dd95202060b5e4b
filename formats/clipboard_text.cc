/*
 * Builds tab-separated text in memory, one line per row. The overload for measured points turns
 * them into curve columns and hands over to the overload for curves, which puts the cells of
 * CurveHeaderCells and CurveRowCells to the right of the points. The results text pairs each entry
 * with kFigures by index alone.
 */
#include "formats/clipboard_text.h"

#include <algorithm>

#include "core/figure_table.h"
#include "formats/csv_text.h"

namespace ketrano {

std::string PointsClipboardText(const std::vector<TIVPoint>& points,
                                const TDecimalSeparator& separator,
                                const TMeasuredColumns& measured) {
  return PointsClipboardText(points, separator, CurveColumnsOf(measured));
}

std::string PointsClipboardText(const std::vector<TIVPoint>& points,
                                const TDecimalSeparator& separator,
                                const std::vector<TCurveColumns>& curves) {
  // The constant ends in "\n", left off here so that the curves' header cells can still join the
  // line.
  std::string text(kPointsClipboardHeader.substr(0, kPointsClipboardHeader.size() - 1));
  for (const std::string& cell : CurveHeaderCells(curves, TColumnWords::Clipboard)) {
    text += '\t' + cell;
  }
  text += '\n';
  const auto number = [&separator](double value) {
    return separator.Localize(ShortestText(value));
  };
  const std::size_t rows = std::max(points.size(), CurveRows(curves));
  for (std::size_t i = 0; i < rows; ++i) {
    // Past the last point one tab stands for two empty cells: with 2 points and a curve of 5, rows
    // 2 to 4 start with two tabs.
    if (i < points.size()) text += number(points[i].Voltage) + '\t' + number(points[i].Current);
    else text += '\t';
    for (const std::string& cell : CurveRowCells(curves, i, number)) text += '\t' + cell;
    text += '\n';
  }
  return text;
}

std::string ResultsClipboardText(const std::array<std::string, kResultCount>& texts) {
  std::string text;
  for (std::size_t i = 0; i < kResultCount; ++i) {
    text += kFigures[i].Symbol;
    text += '\t';
    text += texts[i];
    text += '\t';
    text += kFigures[i].Unit;
    text += '\n';
  }
  return text;
}

}  // namespace ketrano
