/*
 * Holds the measured curves, the kept runs and the family as three lists, and turns them on demand
 * into the chart's curves and the exports' columns. The choice is a position among the measured
 * curves, so a change that moves or removes one also finds it again or resets it. Kept runs store
 * their input texts instead of a legend, which is worked out against the current run at each call.
 * Adding measured curves or keeping a run beyond its limit throws before any member changes.
 */
#include "ui/curve_set.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "core/text_to_float.h"

namespace ketrano {

namespace {

// A number text whose value needs more than kLegendDigits significant digits, rounded to them;
// any other text as it is ("10.0" stays "10.0").
std::string LegendText(const std::string& text, const TDecimalSeparator& separator) {
  const TConversion number = TryTextToFloat(text, separator);
  if (number.Status != TConversionStatus::Ok) return text;
  char buffer[64];
  const char* end = std::to_chars(buffer, buffer + sizeof buffer, number.Value,
                                  std::chars_format::general, kLegendDigits)
                        .ptr;
  // The rounded digits are read back to see whether rounding lost anything: "10.0" becomes "10",
  // the same value, so its own text stays, while 1.3994899864084702 comes back as 1.39949 and the
  // rounded text is used. from_chars reads only a point, so the separator is put in afterwards.
  double back = 0;
  std::from_chars(buffer, end, back);
  if (back == number.Value) return text;
  return separator.Localize(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

}  // namespace

std::string KeptRunLegend(std::size_t number, const TParameterTexts& kept,
                          const TParameterTexts& run, const TDecimalSeparator& separator) {
  std::string differences;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    // Texts are compared, not values, so "0.5" and "0.50" count as a difference.
    if (kept[i] == run[i]) continue;
    if (!differences.empty()) differences += "、";
    differences += std::string(kParameterNames[i]) + " = " + LegendText(kept[i], separator);
  }
  std::string legend = "残した曲線 " + std::to_string(number);
  if (!differences.empty()) legend += ": " + differences;
  return legend;
}

void TCurveSet::AddMeasured(const std::vector<TOpenedCurve>& curves) {
  // The work is done on a copy, so the throw below leaves the shown curves and the choice as they
  // were.
  std::vector<TShownMeasured> shown = Measured_;
  // The choice is carried over by path, since a replaced curve moves to the end: with A, B, C
  // shown and A chosen, opening A again gives B, C, A and the choice goes from 0 to 2.
  const std::optional<std::string> chosenPath =
      Chosen_ ? std::optional<std::string>(Measured_[*Chosen_].Path) : std::nullopt;
  for (const TOpenedCurve& curve : curves) {
    const auto same = std::ranges::find(shown, curve.Path, &TShownMeasured::Path);
    // A new curve takes the lowest style that no shown curve has: with 0 and 2 in use it gets 1.
    std::size_t style = 0;
    if (same != shown.end()) {
      style = same->Style;
      shown.erase(same);
    } else {
      while (std::ranges::find(shown, style, &TShownMeasured::Style) != shown.end()) ++style;
    }
    shown.push_back({curve.Path, curve.Name, {curve.Points, {}}, {}, style, curve.Dark});
  }
  // Checked after the replacements, so a shown file can be opened again at the limit.
  if (shown.size() > kMostMeasuredCurves) {
    throw std::runtime_error("測定データは " + std::to_string(kMostMeasuredCurves) +
                             " 本までしか表示できないため、開けません (表示中 " +
                             std::to_string(Measured_.size()) + " 本、開くファイル " +
                             std::to_string(curves.size()) + " 本)");
  }
  Measured_ = std::move(shown);
  Chosen_.reset();
  if (chosenPath) {
    const auto chosen = std::ranges::find(Measured_, *chosenPath, &TShownMeasured::Path);
    if (chosen != Measured_.end()) {
      Chosen_ = static_cast<std::size_t>(chosen - Measured_.begin());
    }
  }
}

void TCurveSet::Choose(std::size_t index) {
  if (index >= Measured_.size()) return;
  if (Chosen_ == index) {
    Chosen_.reset();
  } else {
    Chosen_ = index;
  }
}

std::optional<std::size_t> TCurveSet::Target() const {
  return FitTarget(Chosen_, Measured_.size());
}

void TCurveSet::SetFit(std::size_t index, std::vector<double> fittedCurrents,
                       std::vector<TIVPoint> fittedLine) {
  // at() throws std::out_of_range for a position past the list.
  TShownMeasured& curve = Measured_.at(index);
  curve.Columns.FittedCurrents = std::move(fittedCurrents);
  curve.FittedLine = std::move(fittedLine);
}

void TCurveSet::RemoveMeasured() {
  if (Chosen_) {
    Measured_.erase(Measured_.begin() + static_cast<std::ptrdiff_t>(*Chosen_));
  } else {
    Measured_.clear();
  }
  // Either way the old index no longer names the same curve.
  Chosen_.reset();
}

void TCurveSet::Keep(std::vector<TIVPoint> points, const TParameterTexts& texts) {
  if (Kept_.size() >= kMostKeptRuns) {
    throw std::runtime_error("曲線は " + std::to_string(kMostKeptRuns) +
                             " 本までしか残せません (「残した曲線と曲線群を消す」で消せます)");
  }
  Kept_.push_back({std::move(points), texts});
}

void TCurveSet::RemoveKeptAndFamily() {
  Kept_.clear();
  Family_.clear();
}

void TCurveSet::Clear() {
  Measured_.clear();
  Chosen_.reset();
  RemoveKeptAndFamily();
}

TChartCurves TCurveSet::ChartCurves(const TParameterTexts& run,
                                    const TDecimalSeparator& separator) const {
  TChartCurves curves;
  for (const TShownMeasured& m : Measured_) {
    curves.Measured.push_back({m.Columns.Points, m.FittedLine, m.Name, m.Style});
  }
  curves.Chosen = Chosen_;
  if (!Kept_.empty()) curves.RunLegend = kRunLegend;
  // Kept runs and family curves both count their styles from kLineStyleOffset; solid and dashed
  // lines tell them apart.
  for (std::size_t k = 0; k < Kept_.size(); ++k) {
    curves.Lines.push_back({Kept_[k].Points, k + kLineStyleOffset, TLineDash::Solid,
                            KeptRunLegend(k + 1, Kept_[k].Texts, run, separator)});
  }
  for (std::size_t f = 0; f < Family_.size(); ++f) {
    curves.Lines.push_back(
        {Family_[f].Points, f + kLineStyleOffset, TLineDash::Dash, Family_[f].Legend});
  }
  return curves;
}

std::vector<TCurveColumns> TCurveSet::Columns(const TParameterTexts& run,
                                              const TDecimalSeparator& separator) const {
  std::vector<TCurveColumns> columns;
  for (const TShownMeasured& m : Measured_) {
    columns.push_back({TCurveKind::Measured, m.Name, m.Columns.Points, m.Columns.FittedCurrents});
  }
  // Numbered and named as in ChartCurves, so a column has the same legend as its line; only
  // measured curves carry fitted currents.
  for (std::size_t k = 0; k < Kept_.size(); ++k) {
    columns.push_back(
        {TCurveKind::Kept, KeptRunLegend(k + 1, Kept_[k].Texts, run, separator), Kept_[k].Points,
         {}});
  }
  for (const TFamilyCurve& f : Family_) {
    columns.push_back({TCurveKind::Family, f.Legend, f.Points, {}});
  }
  return columns;
}

}  // namespace ketrano
