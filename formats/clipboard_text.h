#pragma once
// The texts the chart's menu puts on the clipboard: the points and the results, tab-separated so
// that a spreadsheet reads them as columns.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/cell_model.h"

namespace ketrano {

// The header line of the points on the clipboard: the chart's axis titles with their units.
inline constexpr std::string_view kPointsClipboardHeader = "電圧 [V]\t電流 [A]\n";

// The accepted points as the clipboard takes them: the header, then one line per point, the
// voltage [V] and the current [A] separated by a tab. Each number is the shortest text that reads
// back to the same double, with the separator in place of "." so that a spreadsheet of the same
// locale reads it as a number. Every line ends in "\n".
std::string PointsClipboardText(const std::vector<TIVPoint>& points,
                                const TDecimalSeparator& separator);

// One result as the window labels it: the name before " =" and the unit inside "[ ]" (FF has
// none). The percent sign stands for the window's "㌫", which a spreadsheet does not know.
struct TResultLabel {
  TResultKind Kind;
  std::string_view Name;
  std::string_view Unit;
};
inline constexpr std::array<TResultLabel, 7> kResultLabels = {{
    {TResultKind::Voc, "Voc", "V"},
    {TResultKind::Isc, "Isc", "A"},
    {TResultKind::Pmax, "Pmax", "W"},
    {TResultKind::FF, "FF", ""},
    {TResultKind::Eta, "η", "%"},
    {TResultKind::Roc, "Roc", "Ω"},
    {TResultKind::Rsc, "Rsc", "Ω"},
}};

// The seven results as "name<TAB>text<TAB>unit" lines in the order of kResultLabels, each ending
// in "\n"; `texts` holds the fields' texts in that order, exactly as they show them.
std::string ResultsClipboardText(const std::array<std::string, 7>& texts);

}  // namespace ketrano
