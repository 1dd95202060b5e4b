#include "formats/clipboard_text.h"

#include "formats/csv_text.h"

namespace ketrano {

std::string PointsClipboardText(const std::vector<TIVPoint>& points,
                                const TDecimalSeparator& separator) {
  std::string text(kPointsClipboardHeader);
  for (const TIVPoint& point : points) {
    text += separator.Localize(ShortestText(point.Voltage));
    text += '\t';
    text += separator.Localize(ShortestText(point.Current));
    text += '\n';
  }
  return text;
}

std::string ResultsClipboardText(const std::array<std::string, 7>& texts) {
  std::string text;
  for (std::size_t i = 0; i < kResultNames.size(); ++i) {
    text += kResultNames[i].Symbol;
    text += '\t';
    text += texts[i];
    text += '\t';
    text += kResultNames[i].Unit;
    text += '\n';
  }
  return text;
}

}  // namespace ketrano
