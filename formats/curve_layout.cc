/*
 * Picks the header among the lines before a block's data and turns it into column indices and
 * units. Add takes the lines in text order and keeps the last that NameColumns accepts, besides
 * the last line seen; Layout then reads whichever applies. The stored lines and headings are
 * views, and the options are held by reference, so both must outlive the search.
 */
#include "formats/curve_layout.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace ketrano {

namespace {

bool UnitsAlone(const std::vector<THeading>& headings) {
  return std::all_of(headings.begin(), headings.end(),
                     [](const THeading& h) { return h.Name.empty() && h.Unit; });
}

}  // namespace

bool NameColumns(const std::vector<THeading>& headings, const TCurveReadOptions& options) {
  // With "V,3" any line that has "V" qualifies, as numbers need no heading. Two numbers fall
  // through to the headings' own names, which can still supply units.
  if (options.Columns && (!options.Columns->Voltage.Name.empty() ||
                          !options.Columns->Current.Name.empty())) {
    for (const TColumnRef* c : {&options.Columns->Voltage, &options.Columns->Current}) {
      if (!c->Name.empty() && !FindColumn(*c, headings)) return false;
    }
    return true;
  }
  return NamedColumns(headings).has_value();
}

void THeaderSearch::Add(TLine line) {
  std::vector<THeading> headings = SplitHeader(line.Text);
  // This must precede the NameColumns test: a line such as "V;mA" can name both columns by its
  // units and would replace the header above it.
  if (Best_ && BestIsLast_ && UnitsAlone(headings)) {
    for (std::size_t i = 0; i < headings.size() && i < Best_->Headings.size(); ++i) {
      Best_->Headings[i].Unit = headings[i].Unit;
    }
    BestIsLast_ = false;
    return;
  }
  BestIsLast_ = NameColumns(headings, Options_);
  if (BestIsLast_) Best_ = THeader{line, headings};
  Last_ = THeader{line, std::move(headings)};
}

TLayout THeaderSearch::Layout(std::optional<TMissingColumn>& missing) const {
  const THeader& header = Best_ ? *Best_ : Last_;
  const std::vector<THeading>& headings = header.Headings;
  TLayout layout;
  layout.HeaderLine = Best_ ? Best_->Line.Number : 0;
  const auto find = [&](const TColumnRef& c, bool ofCurves) -> std::optional<std::size_t> {
    // A number is not checked against the headings, so it works without a header. Only the first
    // missing name is recorded.
    if (c.Number != 0) return c.Number - 1;
    const auto found = FindColumn(c, headings);
    if (!found && !missing) missing = TMissingColumn{c.Quoted(), header.Line, ofCurves};
    return found;
  };
  if (Options_.CurveColumn) {
    layout.Curve = find(*Options_.CurveColumn, true);
    for (std::size_t k = 0; k < std::size(kConditionHeadings); ++k) {
      layout.Conditions[k] = FindColumn({0, std::string(kConditionHeadings[k])}, headings);
    }
    // Else the first two columns besides the curve column.
    if (layout.Curve && *layout.Curve <= 1) layout.Current = 2;
    // Curve 0 gives columns 1 and 2, curve 1 gives 0 and 2, and a later one leaves 0 and 1.
    if (layout.Curve && *layout.Curve == 0) layout.Voltage = 1;
  }
  if (Options_.Columns) {
    const auto v = find(Options_.Columns->Voltage, false);
    const auto i = find(Options_.Columns->Current, false);
    layout.Voltage = v.value_or(0);
    layout.Current = i.value_or(1);
    layout.Told = true;
  } else if (const auto named = NamedColumns(headings)) {
    layout.Voltage = named->Voltage;
    layout.Current = named->Current;
    layout.Told = layout.ByHeadings = true;
  }
  if (Best_) layout.HeaderFields = headings.size();
  // A column chosen by number may lie beyond the header and then has no unit.
  if (layout.Voltage < headings.size()) layout.VoltageUnit = headings[layout.Voltage].Unit;
  if (layout.Current < headings.size()) layout.CurrentUnit = headings[layout.Current].Unit;
  return layout;
}

}  // namespace ketrano
