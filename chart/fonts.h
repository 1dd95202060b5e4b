#pragma once
// The two fonts of the windows. The designed families are Windows fonts; where they are missing
// the IPA proportional fonts stand in (Debian fonts-ipafont-gothic and fonts-ipafont-mincho).

#include <QFont>
#include <QStringList>

namespace ketrano {

inline constexpr int kFontPixelSize = 12;  // px, the designed character height at 96 dpi

// Families in the order Qt is asked for them.
QStringList GothicFamilies();  // "ＭＳ Ｐゴシック", then IPA P Gothic
QStringList MinchoFamilies();  // "ＭＳ Ｐ明朝", then IPA P Mincho

QFont GothicFont();
QFont MinchoFont();

}  // namespace ketrano
