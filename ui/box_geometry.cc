#include "ui/box_geometry.h"

#include <algorithm>

namespace ketrano {

int TitleBarHeight(int captionLineHeight) { return captionLineHeight + captionLineHeight / 2; }

int CaptionRoom(int captionWidth, int captionLineHeight) {
  return captionWidth + kTitleBarSlots * TitleBarHeight(captionLineHeight);
}

TBoxWidths BoxWidths(const TBoxMeasures& m) {
  const int screen = std::max(m.Screen, 1);
  const int column = std::min(m.TextWidth, std::max(screen / 2, 1));
  const int box = std::min({std::max({column + m.TextFrame, m.ButtonRow, m.Caption}), screen});
  // On a screen narrower than twice the text's frame the column gives way to the frame.
  return {std::max(std::min(column, box - m.TextFrame), 1), box};
}

}  // namespace ketrano
