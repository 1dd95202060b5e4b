#pragma once
// What the chart's menu does besides the clipboard (formats/clipboard_text.h), as plain functions:
// the place of the chart on a printed page, a file written whole or not at all, and a file read
// whole. Nothing here needs a widget or a display.

#include <QByteArray>
#include <QString>
#include <string_view>

namespace ketrano {

// Where a chart of `width` x `height` px goes on a page whose printable area is `pageWidth` x
// `pageHeight` device pixels (from its top-left corner): as large as fits, its aspect ratio kept,
// centred across the page and at its top. Scale is device pixels per chart pixel.
struct TPagePlacement {
  double Left = 0;
  double Top = 0;
  double Scale = 0;
};
TPagePlacement PlaceOnPage(int width, int height, double pageWidth, double pageHeight);

// Replaces the file at `path` with `bytes`, or leaves it as it was: the bytes go to a temporary
// file in the same folder, which is renamed over the old one only when every write has
// succeeded. Raises std::runtime_error with "'<path>' に保存できません: <reason>" otherwise.
void SaveWhole(const QString& path, std::string_view bytes);

// The bytes of the file at `path`. Raises std::runtime_error with "'<path>' を開けません:
// <reason>" when it cannot be opened or read.
QByteArray ReadWhole(const QString& path);

}  // namespace ketrano
