// What the chart draws beside its red line, as values: the styles, the legend's entries and the
// curve the fit works on.

#include "chart/chart_curves.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace ketrano {
namespace {

// The colour table is checked channel by channel and then through sets, which drop duplicates. A
// size equal to kCurveStyleCount therefore means that no two styles share a colour, or a marker
// shape.
TEST(CurveStyles, AreDistinctAndNoneIsTheRunsRedTheAxesBlackOrTheGridsGrey) {
  EXPECT_EQ(std::tie(kCurveColours[0].Red, kCurveColours[0].Green, kCurveColours[0].Blue),
            std::make_tuple(0, 128, 0))
      << "the first measured curve keeps its colour of old";
  EXPECT_EQ(kMarkerShapes[0], TMarkerShape::Circle);
  std::set<std::tuple<int, int, int>> colours;
  for (const TCurveColour& c : kCurveColours) {
    colours.insert({c.Red, c.Green, c.Blue});
    EXPECT_FALSE(c.Red == c.Green && c.Green == c.Blue) << "grey, black or white";
    // Red here is a corner of the colour cube: the red channel above 200 with both others below
    // 60. An orange such as (255, 128, 0) passes, because its green is 128.
    EXPECT_FALSE(c.Red > 200 && c.Green < 60 && c.Blue < 60) << "red";
  }
  EXPECT_EQ(colours.size(), kCurveStyleCount);
  EXPECT_EQ(std::set<TMarkerShape>(kMarkerShapes.begin(), kMarkerShapes.end()).size(),
            kCurveStyleCount);
  // Styles beyond the table come round again.
  EXPECT_EQ(&CurveColour(kCurveStyleCount + 2), &kCurveColours[2]);
}

// The chosen index counts while it is below the number of curves. Otherwise the target falls back
// to Count - 1, and to no value when there are no curves.
TEST(FitTarget, IsTheChosenCurveElseTheLastOpened) {
  struct TRow {
    const char* Name;
    std::optional<std::size_t> Chosen;
    std::size_t Count;
    std::optional<std::size_t> Expected;
  };
  // In chosen_gone the index 3 is one past the last of three curves, so the answer is 2, as if
  // nothing had been chosen.
  const std::vector<TRow> rows = {
      {"none_shown", std::nullopt, 0, std::nullopt},
      {"one", std::nullopt, 1, 0},
      {"last_of_three", std::nullopt, 3, 2},
      {"chosen_first", 0, 3, 0},
      {"chosen_gone", 3, 3, 2},
  };
  for (const TRow& row : rows) EXPECT_EQ(FitTarget(row.Chosen, row.Count), row.Expected) << row.Name;
}

// Shared by the legend and point tests. It holds one nameless measured curve and one line without
// points, the two cases that get no legend entry.
TChartCurves SomeCurves() {
  TChartCurves curves;
  // Each curve has one point. The third has index 2 but style 4, so a mix-up of index and style
  // shows in the tests.
  curves.Measured = {{{{0, -1}}, {}, "a.csv", 0}, {{{0, -2}}, {}, "", 1}, {{{0, -3}}, {}, "c.csv", 4}};
  curves.Chosen = 2;
  curves.RunLegend = "今の曲線";
  curves.Lines = {{{{0, -1}, {1, 0}}, 1, TLineDash::Solid, "残した曲線 1"},
                  {{}, 2, TLineDash::Solid, "empty"},
                  {{{0, -1}, {1, 0}}, 3, TLineDash::Dash, "G = 200 W/m²"}};
  return curves;
}

TEST(LegendEntries, NameTheMeasuredCurvesThenTheRedLineThenTheLines) {
  const std::vector<TLegendEntry> entries = LegendEntries(SomeCurves(), true);
  std::vector<std::string> texts;
  for (const TLegendEntry& entry : entries) texts.push_back(entry.Text);
  // A curve without a name or without points has no line.
  EXPECT_EQ(texts, (std::vector<std::string>{"a.csv", "c.csv", "今の曲線", "残した曲線 1",
                                             "G = 200 W/m²"}));
  EXPECT_EQ(entries[0].Measured, 0u);
  // The nameless curve is skipped in the legend but still counted: the second entry points to
  // index 2, not 1.
  EXPECT_EQ(entries[1].Measured, 2u) << "the index among the measured curves, for a click";
  EXPECT_EQ(entries[1].Style, 4u);
  EXPECT_FALSE(entries[0].Chosen);
  EXPECT_TRUE(entries[1].Chosen);
  EXPECT_TRUE(entries[2].Run);
  EXPECT_EQ(entries[2].Sample, TLegendSample::Line);
  // The red line's entry carries no measured index, so it cannot be taken for a measured curve.
  EXPECT_FALSE(entries[2].Measured);
  EXPECT_EQ(entries[3].Dash, TLineDash::Solid);
  EXPECT_EQ(entries[4].Dash, TLineDash::Dash);
  EXPECT_EQ(entries[4].Style, 3u);
  // Without a red line on the chart its line goes.
  EXPECT_EQ(LegendEntries(SomeCurves(), false).size(), entries.size() - 1);
  // The flag alone adds no entry: default curves give an empty legend even with the red line
  // shown.
  EXPECT_TRUE(LegendEntries({}, true).empty());
}

// The counting line takes up one of the lines itself. With five entries and room for four, three
// stay and the last line stands for the other two.
TEST(FitLegend, KeepsWhatFitsAndCountsTheRestOnTheLastLine) {
  std::vector<TLegendEntry> entries(5);
  for (std::size_t i = 0; i < entries.size(); ++i) entries[i].Text = std::to_string(i);
  struct TRow {
    const char* Name;
    std::size_t Capacity;
    std::vector<std::string> Expected;
  };
  const std::vector<TRow> rows = {
      {"all_fit", 5, {"0", "1", "2", "3", "4"}},
      {"room_to_spare", 9, {"0", "1", "2", "3", "4"}},
      {"one_short", 4, {"0", "1", "2", "ほか 2 本"}},
      {"one_line", 1, {"ほか 5 本"}},
  };
  for (const TRow& row : rows) {
    const std::vector<TLegendEntry> fitted = FitLegend(entries, row.Capacity);
    std::vector<std::string> texts;
    for (const TLegendEntry& entry : fitted) texts.push_back(entry.Text);
    EXPECT_EQ(texts, row.Expected) << row.Name;
    // A result shorter than the input ends in the counting line, which stands for no single curve
    // and so has neither a sample nor an index.
    if (fitted.size() < entries.size()) {
      EXPECT_EQ(fitted.back().Sample, TLegendSample::None) << row.Name;
      EXPECT_FALSE(fitted.back().Measured) << row.Name;
    }
  }
}

TEST(CurvePoints, HoldEveryMarkerFittedLineAndLine) {
  TChartCurves curves = SomeCurves();
  // The sum is three markers, this one fitted point and two points for each of the two filled
  // lines. The empty line adds nothing, and the nameless curve counts although the legend omits
  // it.
  curves.Measured[0].FittedLine = {{0.5, 7}};
  EXPECT_EQ(CurvePoints(curves).size(), 3u + 1u + 2u + 2u);
  EXPECT_TRUE(OneMeasuredCurve({}).Empty());
  EXPECT_EQ(OneMeasuredCurve({{{0, -1}}, {}, "a.csv"}).Target(), 0u);
}

}  // namespace
}  // namespace ketrano
