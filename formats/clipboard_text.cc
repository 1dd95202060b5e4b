#include "formats/clipboard_text.h"

#include <algorithm>

#include "core/figure_table.h"
#include "formats/csv_text.h"

namespace ketrano {

std::string PointsClipboardText(const std::vector<TIVPoint>& points,
                                const TDecimalSeparator& separator,
                                const TMeasuredColumns& measured) {
  const bool shown = !measured.Points.empty();
  const bool fitted = !measured.FittedCurrents.empty();
  std::string text(kPointsClipboardHeader.substr(0, kPointsClipboardHeader.size() - 1));
  if (shown) text += kMeasuredClipboardHeader;
  if (shown && fitted) text += kFittedClipboardHeader;
  text += '\n';
  const auto number = [&separator](double value) {
    return separator.Localize(ShortestText(value));
  };
  const std::size_t rows = std::max(points.size(), measured.Points.size());
  for (std::size_t i = 0; i < rows; ++i) {
    if (i < points.size()) text += number(points[i].Voltage) + '\t' + number(points[i].Current);
    else text += '\t';
    if (i < measured.Points.size()) {
      text += '\t' + number(measured.Points[i].Voltage) + '\t' + number(measured.Points[i].Current);
      if (fitted) text += '\t' + number(measured.FittedCurrents.at(i));
    } else if (shown) {
      text += fitted ? "\t\t\t" : "\t\t";
    }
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
