#pragma once
// The texts the chart's menu puts on the clipboard: the points and the results, tab-separated so
// that a spreadsheet reads them as columns.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/cell_model.h"
#include "core/figure_table.h"
#include "formats/csv_text.h"
#include "formats/curve_columns.h"

namespace ketrano {

// The header line of the points on the clipboard: the chart's axis titles with their units.
inline constexpr std::string_view kPointsClipboardHeader = "電圧 [V]\t電流 [A]\n";

// The accepted points as the clipboard takes them: the header, then one line per point, the
// voltage [V] and the current [A] separated by a tab. Each number is the shortest text that reads
// back to the same double, with the separator in place of "." so that a spreadsheet of the same
// locale reads it as a number. Every line ends in "\n".
// With measured points, their columns stand beside (測定電圧 [V], 測定電流 [A] and after a fit
// 合わせた電流 [A], kCurveColumnWords); where one side has fewer rows than the other its cells stay
// empty.
std::string PointsClipboardText(const std::vector<TIVPoint>& points,
                                const TDecimalSeparator& separator,
                                const TMeasuredColumns& measured = TMeasuredColumns());
// The same with any number of curves beside the points, each in its columns (curve_columns.h),
// named by their curves when there are two or more.
std::string PointsClipboardText(const std::vector<TIVPoint>& points,
                                const TDecimalSeparator& separator,
                                const std::vector<TCurveColumns>& curves);

// The seven results as "symbol<TAB>text<TAB>unit" lines in the order of kFigures (the
// window's "η", and "%" for its "㌫"), each ending in "\n"; `texts` holds the fields' texts in
// that order, exactly as they show them.
std::string ResultsClipboardText(const std::array<std::string, kResultCount>& texts);

}  // namespace ketrano
