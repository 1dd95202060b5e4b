/*
 * Turns curves into header and row cells that a table writer joins with its own separator.
 * CurveHeaderCells and CurveRowCells must give the same number of cells per curve in the same
 * order, so both ask Fitted whether there is a third column. CurveRows tells the caller how many
 * rows to request.
 */
#include "formats/curve_columns.h"

#include <algorithm>

namespace ketrano {

namespace {

// WordsOf indexes the table by the enum's value, so a reordered entry would put one kind's words
// over another's columns; this stops the build instead.
static_assert(
    [] {
      for (std::size_t i = 0; i < kCurveColumnWords.size(); ++i) {
        if (kCurveColumnWords[i].Kind != static_cast<TCurveKind>(i)) return false;
      }
      return true;
    }(),
    "kCurveColumnWords is indexed by TCurveKind");

const TCurveColumnWords& WordsOf(TCurveKind kind) {
  return kCurveColumnWords[static_cast<std::size_t>(kind)];
}

bool Fitted(const TCurveColumns& curve) { return !curve.FittedCurrents.empty(); }

}  // namespace

std::vector<TCurveColumns> CurveColumnsOf(const TMeasuredColumns& measured) {
  if (measured.Points.empty()) return {};
  return {{TCurveKind::Measured, "", measured.Points, measured.FittedCurrents}};
}

std::vector<std::string> CurveHeaderCells(const std::vector<TCurveColumns>& curves,
                                          TColumnWords words) {
  std::vector<std::string> cells;
  const bool named = curves.size() >= 2;
  for (const TCurveColumns& curve : curves) {
    const TCurveColumnWords& kind = WordsOf(curve.Kind);
    const auto& texts = words == TColumnWords::Csv ? kind.Csv : kind.Clipboard;
    const std::size_t columns = Fitted(curve) ? 3 : 2;
    for (std::size_t c = 0; c < columns; ++c) {
      std::string cell(texts[c]);
      // With measured curves A and B the first CSV cell reads "measured_voltage_V (A)"; a single
      // curve gets the bare word.
      if (named) cell += " (" + curve.Name + ")";
      cells.push_back(std::move(cell));
    }
  }
  return cells;
}

std::vector<std::string> CurveRowCells(const std::vector<TCurveColumns>& curves, std::size_t row,
                                       const std::function<std::string(double)>& number) {
  std::vector<std::string> cells;
  for (const TCurveColumns& curve : curves) {
    const bool inside = row < curve.Points.size();
    cells.push_back(inside ? number(curve.Points[row].Voltage) : std::string());
    cells.push_back(inside ? number(curve.Points[row].Current) : std::string());
    // The row is checked against Points only, so FittedCurrents needs an entry for each point;
    // at() throws std::out_of_range where it is shorter.
    if (Fitted(curve)) cells.push_back(inside ? number(curve.FittedCurrents.at(row)) : std::string());
  }
  return cells;
}

std::size_t CurveRows(const std::vector<TCurveColumns>& curves) {
  std::size_t rows = 0;
  for (const TCurveColumns& curve : curves) rows = std::max(rows, curve.Points.size());
  return rows;
}

}  // namespace ketrano
