#pragma once
// The fonts of the windows. The designed families are Windows fonts; where they are missing
// the IPA fonts stand in (Debian fonts-ipafont-gothic and fonts-ipafont-mincho).

#include <QFont>
#include <QStringList>

namespace ketrano {

inline constexpr int kFontPixelSize = 12;  // px, the designed character height at 96 dpi

// Families in the order Qt is asked for them.
QStringList GothicFamilies();  // "ＭＳ Ｐゴシック", then IPA P Gothic
QStringList MinchoFamilies();  // "ＭＳ Ｐ明朝", then IPA P Mincho
// The fixed-pitch Gothic of the fit's box: "ＭＳ ゴシック", then IPA Gothic. Each has the Latin
// letters, digits, Greek letters, signs and Japanese that the box writes, the Latin ones and the
// digits half as wide as the others, so that no character is drawn in a fallback font of
// another size, whatever family the locale's "monospace" names.
QStringList FixedGothicFamilies();

QFont GothicFont();
QFont MinchoFont();
QFont FixedGothicFont();

}  // namespace ketrano
