/*
 * Builds the window's fonts: each font function hands its ordered family list to FontOf, which
 * applies the settings they share.
 */
#include "chart/fonts.h"

namespace ketrano {

QStringList GothicFamilies() {
  return {QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"),
          QStringLiteral("IPA Pゴシック")};
}

QStringList MinchoFamilies() {
  return {QStringLiteral("ＭＳ Ｐ明朝"), QStringLiteral("IPAPMincho"),
          QStringLiteral("IPA P明朝")};
}

QStringList FixedGothicFamilies() {
  return {QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"),
          QStringLiteral("IPAゴシック")};
}

namespace {

QFont FontOf(const QStringList& families) {
  QFont font;
  font.setFamilies(families);
  // Set in pixels, not points, so the height does not change with the screen's dpi.
  font.setPixelSize(kFontPixelSize);
  font.setStyleStrategy(QFont::PreferMatch);
  return font;
}

}  // namespace

QFont GothicFont() { return FontOf(GothicFamilies()); }
QFont MinchoFont() { return FontOf(MinchoFamilies()); }
QFont FixedGothicFont() {
  QFont font = FontOf(FixedGothicFamilies());
  // Counts only when none of the listed families is found: Qt then looks for a monospaced face.
  font.setStyleHint(QFont::Monospace);
  return font;
}

}  // namespace ketrano
