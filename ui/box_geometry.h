#pragma once
// How wide and how tall a message box is and where its text wraps, as plain numbers (pixels), so
// that the rules can be checked without a display. TMessageBox measures its fonts and controls
// and asks these.

namespace ketrano {

// Title-bar squares a caption shares its bar with: the window menu's icon, the minimise, maximise
// and close buttons, and one more for the gaps and the frame's edges. Window managers size these
// buttons to the bar, and the bar to its font, so the room they take follows from the font.
inline constexpr int kTitleBarSlots = 5;

// The height of a title bar whose caption font has lines `captionLineHeight` px high: the line
// with half a line of padding.
int TitleBarHeight(int captionLineHeight);

// The least width at which a window manager shows the whole caption: the caption's text and the
// title bar's buttons.
int CaptionRoom(int captionWidth, int captionLineHeight);

// What a box's width depends on.
struct TBoxMeasures {
  int TextWidth = 0;  // the message on one line (each of its own lines, the widest)
  int TextFrame = 0;  // what lies beside the text in its row: the margins, the icon and its gap
  int ButtonRow = 0;  // the button row's least width, margins included
  int Caption = 0;    // CaptionRoom of the caption
  int Screen = 0;     // the screen's available width
};

struct TBoxWidths {
  int Text = 0;  // where the message wraps: at most half the screen wide
  int Box = 0;   // the box: room for the text, the buttons and the caption, at most the screen
};

TBoxWidths BoxWidths(const TBoxMeasures& measures);

// What a box's height depends on, once its width is known.
struct TBoxHeightMeasures {
  int Message = 0;  // the message row as its wrapped text (or the icon, when taller) needs it
  int Line = 0;     // one line of the text: the least of it that stays visible
  int Rest = 0;     // the margins, the gap and the button row
  int Frame = 0;    // the window frame above and below the box: title bar and lower edge
  int Screen = 0;   // the screen's available height
};

struct TBoxHeights {
  int Message = 0;       // the message row's height on the screen
  int Box = 0;           // the box without its frame
  bool Scrolls = false;  // the message is taller than its row and scrolls inside it
};

// The box as tall as its message and the rest need, but with its frame no taller than the
// screen: a longer message scrolls inside its row, so the title bar and the button stay on the
// screen. Only a screen lower than the frame, the rest and one line makes the box taller.
TBoxHeights BoxHeights(const TBoxHeightMeasures& measures);

}  // namespace ketrano
