// The window's curves beside its run as values: which measured curves are shown in which style,
// the choice for the fit, the kept runs and the family, and what the chart and the exports get.

#include "ui/curve_set.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/parameters.h"

namespace ketrano {
namespace {

// Drives TCurveSet directly, without a window, and reads back what the chart and the exports would
// get. Opened files enter through AddMeasured, kept runs through Keep and the family through
// SetFamily; ChartCurves and Columns then combine them, naming kept runs by their difference from
// the current run's texts. Choose marks one measured curve, and Target, the curve to fit, follows
// that choice or else the last opened. Most tests carry one set through several steps, so each
// step depends on the state left by those before it.
TOpenedCurve Curve(const std::string& name, double current = -1) {
  // The path is built from the name, so two calls with one name stand for the same file read
  // twice, and `current` tells the readings apart.
  return {"/data/" + name, name, {{0, current}, {0.5, 0.001}}};
}

// Names in the set's own order, which is the order of opening; a file read again moves to the end.
std::vector<std::string> Names(const TCurveSet& set) {
  std::vector<std::string> names;
  for (const TShownMeasured& m : set.Measured()) names.push_back(m.Name);
  return names;
}

// Parallel to Names: the same index means the same curve.
std::vector<std::size_t> Styles(const TCurveSet& set) {
  std::vector<std::size_t> styles;
  for (const TShownMeasured& m : set.Measured()) styles.push_back(m.Style);
  return styles;
}

TEST(TCurveSet, MeasuredCurvesTakeTheFirstFreeStyleAndAFileOpenedAgainKeepsItsOwn) {
  TCurveSet set;
  set.AddMeasured({Curve("a.csv"), Curve("b.csv"), Curve("c.csv")});
  EXPECT_EQ(Names(set), (std::vector<std::string>{"a.csv", "b.csv", "c.csv"}));
  EXPECT_EQ(Styles(set), (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(set.Target(), 2u) << "the last opened";
  // b.csv read again: its new points, its style, and it is the last opened now.
  set.AddMeasured({Curve("b.csv", -2)});
  EXPECT_EQ(Names(set), (std::vector<std::string>{"a.csv", "c.csv", "b.csv"}));
  EXPECT_EQ(Styles(set), (std::vector<std::size_t>{0, 2, 1}));
  EXPECT_EQ(set.Measured().back().Columns.Points.front().Current, -2);
  // The chosen curve goes: its style is free for the next file.
  set.Choose(0);
  // Removes a.csv alone and drops the choice with it, which is why the later call without a new
  // Choose empties the set.
  set.RemoveMeasured();
  EXPECT_EQ(Names(set), (std::vector<std::string>{"c.csv", "b.csv"}));
  set.AddMeasured({Curve("d.csv")});
  // d.csv takes 0, the lowest free style, though it stands last; c.csv and b.csv keep 2 and 1.
  EXPECT_EQ(Styles(set), (std::vector<std::size_t>{2, 1, 0}));
  // Nothing chosen: every curve goes.
  set.RemoveMeasured();
  EXPECT_TRUE(set.Measured().empty());
  EXPECT_FALSE(set.Target());
}

TEST(TCurveSet, ANinthCurveIsRefusedAndNothingChanges) {
  TCurveSet set;
  std::vector<TOpenedCurve> seven;
  for (int i = 0; i < 7; ++i) seven.push_back(Curve("m" + std::to_string(i) + ".csv"));
  set.AddMeasured(seven);
  set.Choose(3);
  struct TRow {
    const char* Name;
    std::vector<TOpenedCurve> Curves;
    std::string Message;  // empty: taken
  };
  // The rows share one set and must run in this order: 7 curves stay 7 after the refusal and the
  // rereading, become 8 with the next file, and then leave no room.
  const std::vector<TRow> rows = {
      {"two_more",
       {Curve("x.csv"), Curve("y.csv")},
       "測定データは 8 本までしか表示できないため、開けません (表示中 7 本、開くファイル 2 本)"},
      // Files shown already take no new place.
      {"two_read_again", {Curve("m0.csv"), Curve("m1.csv")}, ""},
      {"the_eighth", {Curve("x.csv")}, ""},
      {"the_ninth",
       {Curve("y.csv")},
       "測定データは 8 本までしか表示できないため、開けません (表示中 8 本、開くファイル 1 本)"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    const std::vector<std::string> before = Names(set);
    try {
      set.AddMeasured(row.Curves);
      // Reached only when nothing was thrown, so it fails a row that expects a refusal.
      EXPECT_TRUE(row.Message.empty()) << "taken";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(error.what(), row.Message);
      // A refusal must leave no part of the batch behind: with 7 shown, x.csv would still have
      // fitted, but it is not added either.
      EXPECT_EQ(Names(set), before);
    }
    EXPECT_LE(set.Measured().size(), kMostMeasuredCurves);
    // Fatal, because the next line dereferences the optional.
    ASSERT_TRUE(set.Chosen());
    // Checked by name because the index moves: rereading m0.csv and m1.csv sends them to the end,
    // and m3.csv goes from index 3 to 1.
    EXPECT_EQ(set.Measured()[*set.Chosen()].Name, "m3.csv") << "the choice stays on its curve";
  }
  EXPECT_EQ(set.Measured().size(), 8u);
}

TEST(TCurveSet, AClickChoosesACurveForTheFitAndASecondTakesTheChoiceBack) {
  TCurveSet set;
  set.AddMeasured({Curve("a.csv"), Curve("b.csv")});
  set.Choose(0);
  EXPECT_EQ(set.Chosen(), 0u);
  EXPECT_EQ(set.Target(), 0u);
  // One fitted current for each of the curve's two points, then the fitted line for the chart.
  set.SetFit(0, {-0.9, 0.002}, {{0, -0.9}, {0.5, 0.002}});
  EXPECT_EQ(set.Measured()[0].Columns.FittedCurrents.size(), 2u);
  EXPECT_TRUE(set.Measured()[1].FittedLine.empty()) << "only the chosen curve was fitted";
  set.Choose(1);
  EXPECT_EQ(set.Target(), 1u) << "another click moves the choice";
  // Choosing the curve already chosen clears the choice. Target is still 1 afterwards, but now
  // because b.csv was opened last.
  set.Choose(1);
  EXPECT_FALSE(set.Chosen());
  EXPECT_EQ(set.Target(), 1u) << "the last opened again";
  // An index beyond the two curves must not be stored, since callers use the choice to index
  // Measured().
  set.Choose(5);
  EXPECT_FALSE(set.Chosen()) << "no such curve";
}

// Start texts with only Rs (position 3) and n (position 5) replaced, so a legend can differ in
// these two alone.
TParameterTexts Texts(const char* rs, const char* n) {
  TParameterTexts texts = StartTexts(TDecimalSeparator("."));
  texts[3] = rs;
  texts[5] = n;
  return texts;
}

TEST(KeptRunLegend, NamesWhatDiffersFromTheRunBesideIt) {
  struct TRow {
    const char* Name;
    TParameterTexts Kept;
    TParameterTexts Run;
    std::string Expected;
  };
  // Fields are compared as texts, so "10.0" differs from "10" and is shown unrounded. Long numbers
  // are shortened: 1.3994899864084702 becomes 1.39949.
  const std::vector<TRow> rows = {
      {"the_same", Texts("10", "1"), Texts("10", "1"), "残した曲線 1"},
      {"rs", Texts("0.5", "1"), Texts("10", "1"), "残した曲線 1: Rs = 0.5"},
      {"rs_and_n", Texts("0.5", "1.2"), Texts("10", "1"), "残した曲線 1: Rs = 0.5、n = 1.2"},
      // The texts as the fields held them, not their values.
      {"same_value_other_text", Texts("10.0", "1"), Texts("10", "1"), "残した曲線 1: Rs = 10.0"},
      // A fit's long texts, rounded to six digits; a text that is no number as it is.
      {"fitted_texts", Texts("0.04000000945968768", "1.3994899864084702"), Texts("10", "1"),
       "残した曲線 1: Rs = 0.04、n = 1.39949"},
      {"fitted_exponent", Texts("4.0000088870421282e-09", "1"), Texts("10", "1"),
       "残した曲線 1: Rs = 4.00001e-09"},
      {"no_number", Texts("0.040000009459687680x", "1"), Texts("10", "1"),
       "残した曲線 1: Rs = 0.040000009459687680x"},
  };
  for (const TRow& row : rows) {
    EXPECT_EQ(KeptRunLegend(1, row.Kept, row.Run, TDecimalSeparator(".")), row.Expected)
        << row.Name;
  }
  // The separator serves both reading and writing: 0,1234567 is understood as a number, rounded to
  // six digits and written with its comma again.
  EXPECT_EQ(KeptRunLegend(2, Texts("0,1234567", "1"), Texts("10", "1"), TDecimalSeparator(",")),
            "残した曲線 2: Rs = 0,123457");
}

TEST(TCurveSet, KeptRunsAndTheFamilyAreThinLinesAfterTheRedLinesLegend) {
  TCurveSet set;
  set.AddMeasured({Curve("a.csv")});
  const std::vector<TIVPoint> run = {{0, -0.005}, {0.6, 0.001}};
  set.Keep(run, Texts("0.5", "1"));
  set.SetFamily({{"G = 200 W/m²", run}, {"G = 400 W/m²", run}});
  // The run's Rs is 10 and the kept one's 0.5, so the kept line's legend has a difference to name.
  const TChartCurves curves = set.ChartCurves(Texts("10", "1"), TDecimalSeparator("."));
  ASSERT_EQ(curves.Measured.size(), 1u);
  EXPECT_EQ(curves.RunLegend, kRunLegend);
  // One kept run, then the two curves of the family.
  ASSERT_EQ(curves.Lines.size(), 3u);
  EXPECT_EQ(curves.Lines[0].Legend, "残した曲線 1: Rs = 0.5");
  EXPECT_EQ(curves.Lines[0].Dash, TLineDash::Solid);
  EXPECT_EQ(curves.Lines[1].Legend, "G = 200 W/m²");
  EXPECT_EQ(curves.Lines[1].Dash, TLineDash::Dash);
  for (const TLineOverlay& line : curves.Lines) {
    // Compared after the remainder because styles repeat after kCurveStyleCount, so a larger
    // number could still mean the look of style 0, which a.csv has.
    EXPECT_NE(line.Style % kCurveStyleCount, 0u) << "not the first measured curve's green";
  }
  // The exports in the chart's order, named as the legend names them.
  const std::vector<TCurveColumns> columns = set.Columns(Texts("10", "1"), TDecimalSeparator("."));
  // One measured, one kept and two family curves; the run itself is not among them.
  ASSERT_EQ(columns.size(), 4u);
  EXPECT_EQ(columns[0].Kind, TCurveKind::Measured);
  EXPECT_EQ(columns[1].Kind, TCurveKind::Kept);
  EXPECT_EQ(columns[1].Name, "残した曲線 1: Rs = 0.5");
  EXPECT_EQ(columns[3].Kind, TCurveKind::Family);
  EXPECT_EQ(columns[3].Name, "G = 400 W/m²");
  // A family alone needs no legend line for the red one.
  set.RemoveKeptAndFamily();
  // Empty texts will do here, as no kept run is left to be compared with them.
  EXPECT_TRUE(set.ChartCurves({}, TDecimalSeparator(".")).RunLegend.empty());
  EXPECT_TRUE(set.ChartCurves({}, TDecimalSeparator(".")).Lines.empty());
  EXPECT_EQ(set.Measured().size(), 1u) << "the measured curve stays";
  set.Clear();
  EXPECT_TRUE(set.ChartCurves({}, TDecimalSeparator(".")).Empty());
}

TEST(TCurveSet, ANinthKeptRunIsRefused) {
  TCurveSet set;
  // Fills the set exactly to its limit; the same points may be kept repeatedly, each time taking a
  // place.
  for (std::size_t i = 0; i < kMostKeptRuns; ++i) set.Keep({{0, -1}, {1, 0}}, {});
  try {
    set.Keep({{0, -1}, {1, 0}}, {});
    ADD_FAILURE() << "kept";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(),
                 "曲線は 8 本までしか残せません (「残した曲線と曲線群を消す」で消せます)");
  }
  // The refused run was not added, and no older one was dropped to make room.
  EXPECT_EQ(set.Kept().size(), kMostKeptRuns);
}

}  // namespace
}  // namespace ketrano
