/*
 * Computes message box sizes with integer arithmetic alone, from measurements the caller supplies;
 * the width is settled first, because the wrapped message's height depends on it.
 */
#include "ui/box_geometry.h"

#include <algorithm>

namespace ketrano {

int TitleBarHeight(int captionLineHeight) { return captionLineHeight + captionLineHeight / 2; }

int CaptionRoom(int captionWidth, int captionLineHeight) {
  return captionWidth + kTitleBarSlots * TitleBarHeight(captionLineHeight);
}

TBoxWidths BoxWidths(const TBoxMeasures& m) {
  const int screen = std::max(m.Screen, 1);
  // With a screen of 1000, text of 800 and a text frame of 60, the column is 500 and the box 560,
  // unless the buttons or caption need more.
  const int column = std::min(m.TextWidth, std::max(screen / 2, 1));
  const int box = std::min({std::max({column + m.TextFrame, m.ButtonRow, m.Caption}), screen});
  // On a screen narrower than twice the text's frame the column gives way to the frame.
  return {std::max(std::min(column, box - m.TextFrame), 1), box};
}

TBoxHeights BoxHeights(const TBoxHeightMeasures& m) {
  const int room = m.Screen - m.Frame - m.Rest;
  if (m.Message <= room) return {m.Message, m.Message + m.Rest, false};
  // With a screen of 600, a frame of 30 and a rest of 70, the room is 500: a message of 900 gets
  // 500, the box 570, and it scrolls.
  const int message = std::max(room, std::min(m.Line, m.Message));
  return {message, message + m.Rest, message < m.Message};
}

}  // namespace ketrano
