// The chart's geometry without a display: label steps, label texts, placement, scale, ordered
// insert, zoom and scroll, and the still right click.

#include "chart/chart_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <optional>
#include <limits>
#include <string>
#include <vector>

namespace ketrano {
namespace {

// --- Rounding and label steps -------------------------------------------------------------------

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
  struct TRow { double Value; int Expected; };
  // The halves in the table are exact in binary, so they are true ties. 2.4999 and 2.5001 lie
  // beside a tie and go to the nearest integer, even or not.
  const std::vector<TRow> rows = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0},
                                  {-1.5, -2}, {2.4999, 2}, {2.5001, 3}, {4.0, 4}};
  for (const TRow& row : rows) EXPECT_EQ(RoundHalfEven(row.Value), row.Expected) << row.Value;
}

// One call of LabelStep. The label size is the extent along the axis: the text's width on the
// bottom axis, its height on the left one.
struct TStepRow {
  const char* Name;
  double Span;
  int AxisLength;  // px
  int LabelSize;   // px
  // A lower bound for the step; 0 sets no such bound.
  double Increment;
  double Expected;
};

class LabelStepTest : public ::testing::TestWithParam<TStepRow> {};

TEST_P(LabelStepTest, IsTheSmallestStepWhoseLabelsFit) {
  const TStepRow& row = GetParam();
  EXPECT_DOUBLE_EQ(LabelStep(row.Span, row.AxisLength, row.LabelSize, row.Increment), row.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LabelStepTest,
    ::testing::Values(
        // The designed sizes: about 320 px of bottom axis with labels about 22 px wide, and
        // about 230 px of left axis with 12 px text.
        TStepRow{"designed_bottom_axis", 1.8, 320, 22, kBottomIncrement, 0.2},
        TStepRow{"designed_left_axis", 0.015, 230, 12, kLeftIncrement, 0.001},
        // Room for 18 labels would allow 0.1; 0.05 is below the increment.
        TStepRow{"increment_is_the_floor", 1.8, 4000, 10, kBottomIncrement, 0.1},
        TStepRow{"without_increment_goes_finer", 1.8, 4000, 10, 0, 0.005},
        // 99 / 22 = 4.5 rounds to 4 (even), so five labels of 0.2 do not fit.
        TStepRow{"label_count_half_rounds_to_even", 1.0, 99, 20, 0, 0.5},
        TStepRow{"label_count_just_fits", 1.0, 110, 20, 0, 0.2},
        // The separation round(0.1 * 25) = round(2.5) = 2, so 122 / 27 rounds to 5 labels.
        TStepRow{"separation_half_rounds_to_even", 1.0, 122, 25, 0, 0.2},
        TStepRow{"smallest_step_is_one_pico", 1e-15, 1000, 1, 0, 1e-12},
        TStepRow{"large_span", 12345, 300, 30, 0, 2000}),
    [](const ::testing::TestParamInfo<TStepRow>& info) { return std::string(info.param.Name); });

// Both ends of the start view are multiples of the step, so they must survive rounding errors in
// the division: 1.8 V in steps of 0.2 V gives nine intervals and ten labels.
TEST(LabelValues, AreTheMultiplesOfTheStepInsideTheRangeEndsIncluded) {
  const std::vector<double> bottom = LabelValues(kFixedRanges.Bottom, 0.2);
  ASSERT_EQ(bottom.size(), 10u);
  EXPECT_DOUBLE_EQ(bottom.front(), -0.2);
  EXPECT_DOUBLE_EQ(bottom.back(), 1.6);
  // -0.0 == 0.0 holds, so the comparison with zero cannot see the sign; the sign bit has to be
  // checked on its own.
  EXPECT_FALSE(std::signbit(bottom[1])) << "zero is stored as +0";
  EXPECT_EQ(bottom[1], 0.0);

  // 15 mA in steps of 1 mA gives 15 intervals and 16 labels.
  const std::vector<double> left = LabelValues(kFixedRanges.Left, 0.001);
  ASSERT_EQ(left.size(), 16u);
  EXPECT_DOUBLE_EQ(left.front(), -0.01);
  EXPECT_DOUBLE_EQ(left.back(), 0.005);

  // Ends that are no multiple of the step carry no label.
  const std::vector<double> inner = LabelValues({-0.15, 0.55}, 0.2);
  // The neighbours -0.2 and 0.6 lie outside the range. The vectors are compared exactly, so the
  // values must be the same doubles as these literals, without a tolerance.
  EXPECT_EQ(inner, (std::vector<double>{0.0, 0.2, 0.4}));
}

// --- Label texts --------------------------------------------------------------------------------

struct TLabelRow {
  const char* Name;
  double Value;
  const char* Decimal;
  const char* Group;
  const char* Expected;
};

class AxisLabelTest : public ::testing::TestWithParam<TLabelRow> {};

// The label keeps at most three decimals and drops trailing zeros, and a value that rounds to zero
// loses its minus sign.
TEST_P(AxisLabelTest, FollowsThePattern) {
  const TLabelRow& row = GetParam();
  EXPECT_EQ(FormatAxisLabel(row.Value, row.Decimal, row.Group), row.Expected);
}

// The rows cover the places where digits change: ties, carries and groups. 999.9995 rounds up to
// 1000.000, which carries into a fourth integer digit and so needs a group separator: "1,000". In
// the comma locale both separators trade places.
INSTANTIATE_TEST_SUITE_P(
    Rows, AxisLabelTest,
    ::testing::Values(
        TLabelRow{"zero", 0.0, ".", ",", "0"},
        TLabelRow{"negative_zero", -0.0, ".", ",", "0"},
        TLabelRow{"negative_rounding_to_zero", -0.0004, ".", ",", "0"},
        TLabelRow{"bottom_end", -0.2, ".", ",", "-0.2"},
        TLabelRow{"top_end", 1.6, ".", ",", "1.6"},
        TLabelRow{"whole", 1.0, ".", ",", "1"},
        TLabelRow{"three_decimals", 0.005, ".", ",", "0.005"},
        TLabelRow{"left_end", -0.01, ".", ",", "-0.01"},
        TLabelRow{"accumulated_error_dropped", 0.6000000000000001, ".", ",", "0.6"},
        TLabelRow{"half_rounds_away_from_zero", 0.0005, ".", ",", "0.001"},
        TLabelRow{"negative_half_rounds_away_from_zero", -0.0005, ".", ",", "-0.001"},
        // 1.0005 is 1.000499999999999944... in binary: below the half.
        TLabelRow{"binary_value_below_half", 1.0005, ".", ",", "1"},
        TLabelRow{"carry_into_integer", 0.9995, ".", ",", "1"},
        TLabelRow{"carry_into_new_group", 999.9995, ".", ",", "1,000"},
        TLabelRow{"thousands_grouped", 1234567.25, ".", ",", "1,234,567.25"},
        TLabelRow{"comma_locale", -1234.5, ",", ".", "-1.234,5"}),
    [](const ::testing::TestParamInfo<TLabelRow>& info) { return std::string(info.param.Name); });

// --- Layout -------------------------------------------------------------------------------------

// Text 12 px high, 3 px per space and 6 px per other character (UTF-8 continuation bytes do not
// count): about the designed proportional font's sizes.
TTextSize FakeMeasure(std::string_view utf8) {
  int width = 0;
  for (char c : utf8) {
    // A continuation byte has the form 10xxxxxx, which the mask 0xC0 reduces to 0x80. The three
    // bytes of "の" thus count once, by their leading byte, and add 6 px instead of 18.
    if ((static_cast<unsigned char>(c) & 0xC0) == 0x80) continue;
    width += c == ' ' ? 3 : 6;
  }
  return {width, 12};
}

// The input most layout tests start from. Ranges and separators keep their defaults, which the
// tests below read as -0.2 to 1.6 V, -10 to 5 mA and a decimal point. The fake font makes the
// pixel results independent of installed fonts.
TChartLayoutInput DesignedInput() {
  TChartLayoutInput input;
  input.Width = 400;
  input.Height = 321;
  input.MeasureTitle = FakeMeasure;
  input.MeasureAxis = FakeMeasure;
  return input;
}

// --- Labels of finer steps ----------------------------------------------------------------------

TEST(LabelDecimals, AreThreeUnlessTheStepIsFiner) {
  // The count is what the step's leading digit needs, but at least three: 5e-4 needs four decimals
  // and 2e-9 needs nine, while 0.2 stays at three. Trailing zeros are a matter for the text, not
  // for this count.
  struct TRow { double Step; int Expected; };
  const std::vector<TRow> rows = {{1000, 3}, {1, 3},      {0.2, 3},   {0.1, 3},  {0.005, 3},
                                  {0.002, 3}, {0.001, 3}, {5e-4, 4},  {2e-4, 4}, {1e-4, 4},
                                  {5e-5, 5},  {1e-5, 5},  {2e-9, 9},  {1e-12, 12}};
  for (const TRow& row : rows) EXPECT_EQ(LabelDecimals(row.Step), row.Expected) << row.Step;
}

// A left range with the step and the complete list of label texts expected for it.
struct TFineRow {
  const char* Name;
  TAxisRange Left;  // A
  const char* Decimal;
  double Step;      // the left axis' step at the designed size (19 labels of 13 px fit)
  std::vector<std::string> Labels;
};

class FineLabelsTest : public ::testing::TestWithParam<TFineRow> {};

// The whole path from the range to the texts is run through LayoutChart. Comparing the complete
// list checks the number and order of the labels as well as their wording.
TEST_P(FineLabelsTest, LeftAxisLabelsOfAZoomedViewTellTheirTicksApart) {
  const TFineRow& row = GetParam();
  TChartLayoutInput input = DesignedInput();
  input.Ranges.Left = row.Left;
  input.DecimalSeparator = row.Decimal;
  // The group separator must differ from the decimal one, or a label could not be read
  // unambiguously.
  input.GroupSeparator = std::string(row.Decimal) == "," ? "." : ",";
  const TChartLayout layout = LayoutChart(input);
  EXPECT_DOUBLE_EQ(layout.Left.Step, row.Step);
  std::vector<std::string> labels;
  for (const TPlacedText& label : layout.Left.Labels) labels.push_back(label.Text);
  EXPECT_EQ(labels, row.Labels);
}

// Two rows traced: 2 mA across would need 20 labels at 1e-4, one more than the 19 that fit, so the
// step is 2e-4. 1.5 mA needs only 15, so 1e-4 is taken. Trailing zeros still go, which is why
// "0.003" stands between "0.0028" and "0.0032".
INSTANTIATE_TEST_SUITE_P(
    Rows, FineLabelsTest,
    ::testing::Values(
        // The start view: byte for byte the pattern's labels.
        TFineRow{"start_view", {-0.01, 0.005}, ".", 0.001,
                 {"-0.01", "-0.009", "-0.008", "-0.007", "-0.006", "-0.005", "-0.004", "-0.003",
                  "-0.002", "-0.001", "0", "0.001", "0.002", "0.003", "0.004", "0.005"}},
        TFineRow{"zoomed_but_still_milliamperes", {-0.005, 0.008}, ".", 0.001,
                 {"-0.005", "-0.004", "-0.003", "-0.002", "-0.001", "0", "0.001", "0.002",
                  "0.003", "0.004", "0.005", "0.006", "0.007", "0.008"}},
        // Three decimals wrote "0.001, 0.001, 0.002, 0.002, ..." here.
        TFineRow{"half_milliamperes", {0, 0.006}, ".", 5e-4,
                 {"0", "0.0005", "0.001", "0.0015", "0.002", "0.0025", "0.003", "0.0035", "0.004",
                  "0.0045", "0.005", "0.0055", "0.006"}},
        TFineRow{"tenths_of_a_milliampere", {0.0028, 0.0043}, ".", 1e-4,
                 {"0.0028", "0.0029", "0.003", "0.0031", "0.0032", "0.0033", "0.0034", "0.0035",
                  "0.0036", "0.0037", "0.0038", "0.0039", "0.004", "0.0041", "0.0042", "0.0043"}},
        TFineRow{"two_tenths_of_a_milliampere", {0.002, 0.004}, ".", 2e-4,
                 {"0.002", "0.0022", "0.0024", "0.0026", "0.0028", "0.003", "0.0032", "0.0034",
                  "0.0036", "0.0038", "0.004"}},
        TFineRow{"negative_microamperes", {-0.0051, -0.0049}, ".", 2e-5,
                 {"-0.0051", "-0.00508", "-0.00506", "-0.00504", "-0.00502", "-0.005", "-0.00498",
                  "-0.00496", "-0.00494", "-0.00492", "-0.0049"}},
        TFineRow{"comma_locale", {0.002, 0.004}, ",", 2e-4,
                 {"0,002", "0,0022", "0,0024", "0,0026", "0,0028", "0,003", "0,0032", "0,0034",
                  "0,0036", "0,0038", "0,004"}},
        TFineRow{"wafer_amperes", {-10, 1}, ".", 1,
                 {"-10", "-9", "-8", "-7", "-6", "-5", "-4", "-3", "-2", "-1", "0", "1"}}),
    [](const ::testing::TestParamInfo<TFineRow>& info) { return std::string(info.param.Name); });

TEST(FineLabels, NoTwoLabelsOfAViewReadTheSame) {
  // Views from 10 mA down to 1 nA across, at currents from -9.7 A to 5 mA.
  int views = 0;
  // Dividing by 3 gives spans that are not round numbers, so the ends of the views rarely fall on
  // a multiple of the step. Each middle gets 15 spans, the smallest about 2.1 nA, which makes 90
  // views in all.
  for (double middle : {-9.7, -0.005, -0.00123, 0.0, 0.0004, 0.005}) {
    for (double span = 1e-2; span > 1e-9; span /= 3) {
      TChartLayoutInput input = DesignedInput();
      input.Ranges.Left = {middle - span / 2, middle + span / 2};
      const TChartLayout layout = LayoutChart(input);
      std::vector<std::string> texts;
      for (const TPlacedText& label : layout.Left.Labels) texts.push_back(label.Text);
      // With fewer than two labels the check for duplicates would pass without saying anything.
      ASSERT_GE(texts.size(), 2u) << middle << " +- " << span / 2;
      // Sorting a copy brings equal texts next to each other, where adjacent_find sees them. The
      // original order is kept because the loop below pairs each text with its value by index.
      std::vector<std::string> sorted = texts;
      std::sort(sorted.begin(), sorted.end());
      EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end())
          << middle << " +- " << span / 2 << ": " << texts.front() << " ... " << texts.back();
      // And each reads its value to within a hundredth of a step.
      for (std::size_t i = 0; i < texts.size(); ++i) {
        double read = 0;
        // from_chars reads a decimal point whatever the locale, which matches the default
        // separators. It would stop at a group separator, but currents below 1000 A have none.
        ASSERT_EQ(std::from_chars(texts[i].data(), texts[i].data() + texts[i].size(), read).ec,
                  std::errc()) << texts[i];
        // Distinct texts alone are not enough: labels cut to too few decimals could differ and
        // still name the wrong value. A hundredth of a step rules that out.
        EXPECT_NEAR(read, layout.Left.Values[i], layout.Left.Step / 100) << texts[i];
      }
      ++views;
    }
  }
  // Guards the loops themselves: a changed bound that skipped most views would otherwise leave the
  // test green.
  EXPECT_GT(views, 80);
}

// GoogleTest builds a new fixture object for each test, so each one gets its own layout of the
// designed size.
class ChartLayoutTest : public ::testing::Test {
 protected:
  TChartLayout Layout = LayoutChart(DesignedInput());
};

TEST_F(ChartLayoutTest, DesignedSizesGiveStepsOfAboutTwoTenthsOfAVoltAndOneMilliampere) {
  EXPECT_DOUBLE_EQ(Layout.Bottom.Step, 0.2);
  EXPECT_DOUBLE_EQ(Layout.Left.Step, 0.001);
  ASSERT_EQ(Layout.Bottom.Labels.size(), 10u);
  EXPECT_EQ(Layout.Bottom.Labels.front().Text, "-0.2");
  EXPECT_EQ(Layout.Bottom.Labels[1].Text, "0");
  EXPECT_EQ(Layout.Bottom.Labels.back().Text, "1.6");
  ASSERT_EQ(Layout.Left.Labels.size(), 16u);
  EXPECT_EQ(Layout.Left.Labels.front().Text, "-0.01");
  // The eleventh label is zero, since -0.01 + 10 * 0.001 = 0. On the bottom axis zero is already
  // the second label.
  EXPECT_EQ(Layout.Left.Labels[10].Text, "0");
  EXPECT_EQ(Layout.Left.Labels.back().Text, "0.005");
}

TEST_F(ChartLayoutTest, PlotSitsInsideTheMarginsWithTheTitleFivePixelsAbove) {
  const TPixelRect& plot = Layout.Plot;
  // The edges are inclusive: 400 px run from 0 to 399. Width() and Height() are the differences of
  // the edges, here 399 and 320, one less than the number of pixels. The sums with + 1 in these
  // tests come from that.
  EXPECT_EQ(Layout.Bounds, (TPixelRect{0, 0, 399, 320}));
  // 3 % of 400 = 12 px, 4 % of 321 = 12.84 -> 13 px, inside the 1 px bevel.
  EXPECT_EQ(plot.Right, 399 - 1 - 12);
  // One pixel of bevel and 13 px of margin put the title's first row at 14. The plot follows below
  // the title, so a taller title font moves the plot's top down.
  EXPECT_EQ(Layout.Title.Box.Top, 1 + 13);
  EXPECT_EQ(Layout.Title.Box.Bottom + 1 + kTitleGap, plot.Top);
  EXPECT_EQ(Layout.Title.Text, "Ketranoのグラフ");
  const int titleMiddle = (Layout.Title.Box.Left + Layout.Title.Box.Right) / 2;
  // The halves are integer divisions, and a box whose width differs in parity from the plot's
  // cannot be centred exactly; one pixel of play covers both.
  EXPECT_NEAR(titleMiddle, (plot.Left + plot.Right) / 2, 1);
  EXPECT_GT(plot.Left, 1 + 12) << "the left band is reserved";
  EXPECT_LT(plot.Bottom, 320 - 1 - 13) << "the bottom band is reserved";
}

// The axes cross inside the plot at fixed percentages of its size, not at the zeros of the ranges.
// Ticks, labels and titles are then checked relative to the axis lines and to the plot.
TEST_F(ChartLayoutTest, AxesStandAtTheirPositionPercentWithEverythingMovingWithThem) {
  const TPixelRect& plot = Layout.Plot;
  const TAxisLayout& bottom = Layout.Bottom;
  const TAxisLayout& left = Layout.Left;

  // The position is counted upwards from the plot's bottom edge, while pixel rows grow downwards,
  // hence the subtraction. It fixes the upper of the line's two rows.
  EXPECT_EQ(bottom.Line.Top, plot.Bottom - RoundHalfEven(plot.Height() * 0.66));
  EXPECT_EQ(bottom.Line.Bottom - bottom.Line.Top + 1, 2);
  EXPECT_EQ(bottom.Line.Left, plot.Left);
  EXPECT_EQ(bottom.Line.Right, plot.Right);
  // Here the position fixes the right one of the line's two columns, counted from the plot's left
  // edge.
  EXPECT_EQ(left.Line.Right, plot.Left + RoundHalfEven(plot.Width() * 0.17));
  EXPECT_EQ(left.Line.Right - left.Line.Left + 1, 2);
  EXPECT_EQ(left.Line.Top, plot.Top);
  EXPECT_EQ(left.Line.Bottom, plot.Bottom);

  // The bottom axis runs just below the zero-current level, the left axis a little right of
  // zero voltage.
  const TPlotScale scale = ScaleOf(Layout);
  EXPECT_GT(bottom.Line.Top, scale.Y.ToPixel(0.0));
  EXPECT_LT(bottom.Line.Top, scale.Y.ToPixel(0.0) + 0.02 * plot.Height());
  // Zero voltage lies 0.2 / 1.8 = 11.1 % across, to the left of the axis at 17 %.
  EXPECT_GT(left.Line.Right, scale.X.ToPixel(0.0));

  // These sizes must agree before the loop uses one index for values, marks and labels.
  ASSERT_EQ(bottom.TickMarks.size(), bottom.Values.size());
  ASSERT_EQ(bottom.Labels.size(), bottom.Values.size());
  for (std::size_t i = 0; i < bottom.Values.size(); ++i) {
    const TPixelRect& tick = bottom.TickMarks[i];
    EXPECT_EQ(tick.Left, bottom.Ticks[i]);
    EXPECT_EQ(tick.Top, bottom.Line.Bottom + 1) << "ticks on the outer side";
    EXPECT_EQ(tick.Bottom - tick.Top + 1, kBottomTickLength);
    const TPixelRect& label = bottom.Labels[i].Box;
    // Dividing by 2.0 keeps the half pixel of a box with an even number of columns; the tolerance
    // of 1 then allows for rounding to whole pixels.
    EXPECT_NEAR((label.Left + label.Right) / 2.0, bottom.Ticks[i], 1.0) << "centred under the tick";
    EXPECT_GT(label.Top, tick.Bottom);
  }
  EXPECT_GT(bottom.Title.Box.Top, bottom.Labels[0].Box.Bottom);
  EXPECT_NEAR((bottom.Title.Box.Left + bottom.Title.Box.Right) / 2.0,
              (plot.Left + plot.Right) / 2.0, 1.0);

  ASSERT_EQ(left.TickMarks.size(), left.Values.size());
  // Starts at the axis line and shrinks to the left edge of the widest label. The title must end
  // before it, so that it clears all labels and not just the first.
  int leftmostLabel = left.Line.Left;
  for (std::size_t i = 0; i < left.Values.size(); ++i) {
    const TPixelRect& tick = left.TickMarks[i];
    EXPECT_EQ(tick.Top, left.Ticks[i]);
    EXPECT_EQ(tick.Right, left.Line.Left - 1) << "ticks on the outer side";
    EXPECT_EQ(tick.Right - tick.Left + 1, kLeftTickLength);
    const TPixelRect& label = left.Labels[i].Box;
    EXPECT_LT(label.Right, tick.Left) << "labels end left of the ticks";
    EXPECT_NEAR((label.Top + label.Bottom) / 2.0, left.Ticks[i], 1.0) << "centred on the tick";
    leftmostLabel = std::min(leftmostLabel, label.Left);
  }
  // The turned title: taller than wide, left of the labels, centred on the axis' middle.
  const TPixelRect& title = left.Title.Box;
  EXPECT_GT(title.Height(), title.Width());
  EXPECT_LT(title.Right, leftmostLabel);
  EXPECT_NEAR((title.Top + title.Bottom) / 2.0, (plot.Top + plot.Bottom) / 2.0, 1.0);
  // The leading spaces belong to the text and are measured with it. In the fake font the bottom
  // title has 67 * 3 = 201 px of spaces before 33 px of visible text, so centring the box moves
  // the visible part far to the right. Trimming the text would shift it.
  EXPECT_EQ(left.Title.Text, std::string(34, ' ') + "電流\u3000[A]");
  EXPECT_EQ(bottom.Title.Text, std::string(67, ' ') + "電圧 [V]");
}

// Minor ticks lie only between labels, not beyond the outermost ones: ten bottom labels give 27
// and sixteen left labels give 45.
TEST_F(ChartLayoutTest, ThreeMinorTicksBetweenNeighbouringLabels) {
  for (const TAxisLayout* axis : {&Layout.Bottom, &Layout.Left}) {
    ASSERT_EQ(axis->MinorTicks.size(), (axis->Values.size() - 1) * 3);
    for (std::size_t i = 0; i + 1 < axis->Ticks.size(); ++i) {
      // On the left axis pixels fall as values rise, so the two ticks have to be put in order
      // before the comparison.
      const int low = std::min(axis->Ticks[i], axis->Ticks[i + 1]);
      const int high = std::max(axis->Ticks[i], axis->Ticks[i + 1]);
      for (int j = 0; j < 3; ++j) {
        // The minor ticks are stored interval by interval, three at a time: those between labels i
        // and i + 1 start at index 3 * i.
        const int minor = axis->MinorTicks[i * 3 + j];
        EXPECT_GT(minor, low);
        EXPECT_LT(minor, high);
      }
    }
    for (const TPixelRect& mark : axis->MinorMarks) {
      // The longer side is the mark's length on either axis, since the marks of the two axes are
      // turned against each other.
      EXPECT_EQ(std::max(mark.Width(), mark.Height()) + 1, kMinorTickLength);
    }
  }
}

TEST_F(ChartLayoutTest, TheBandBelowThePlotStaysEmpty) {
  // Everything of the bottom axis moved up with its line, into the plot's rows.
  const auto inPlotRows = [&](const TPixelRect& r) {
    // Strict on both sides: touching the plot's first or last row already counts as outside.
    return r.Top > Layout.Plot.Top && r.Bottom < Layout.Plot.Bottom;
  };
  for (const TPlacedText& label : Layout.Bottom.Labels) EXPECT_TRUE(inPlotRows(label.Box));
  for (const TPixelRect& tick : Layout.Bottom.TickMarks) EXPECT_TRUE(inPlotRows(tick));
  EXPECT_TRUE(inPlotRows(Layout.Bottom.Title.Box));
  // Only the lowest left label, centred on the plot's bottom row, reaches half its height below.
  for (const TPlacedText& label : Layout.Left.Labels) {
    // The lowest label belongs to -0.01 A, which lies on the bottom row itself. Half of its 12 px
    // of text gives the 6.
    EXPECT_LE(label.Box.Bottom, Layout.Plot.Bottom + 6);
  }
}

TEST_F(ChartLayoutTest, ScaleMapsTheRangesOntoThePlotEdges) {
  const TPlotScale scale = ScaleOf(Layout);
  const TPixelRect& plot = Layout.Plot;
  // The least voltage lies on the left edge and the least current on the bottom edge, so the
  // vertical scale runs against the pixel rows.
  EXPECT_DOUBLE_EQ(scale.X.ToPixel(-0.2), plot.Left);
  EXPECT_DOUBLE_EQ(scale.X.ToPixel(1.6), plot.Right);
  EXPECT_DOUBLE_EQ(scale.Y.ToPixel(-0.01), plot.Bottom);
  EXPECT_NEAR(scale.Y.ToPixel(0.005), plot.Top, 1e-9);
  // The way to pixels and back must not round to whole pixels, or the value would return with an
  // error of up to half a pixel, far above this tolerance.
  EXPECT_NEAR(scale.X.ToValue(scale.X.ToPixel(0.73)), 0.73, 1e-12);
  EXPECT_NEAR(scale.Y.ToValue(scale.Y.ToPixel(-0.005)), -0.005, 1e-15);
  // -5 mA lies a third of the way up.
  EXPECT_NEAR(scale.Y.ToPixel(-0.005), plot.Bottom - plot.Height() / 3.0, 1e-9);
}

TEST(ChartLayout, CommaLocaleLabels) {
  TChartLayoutInput input = DesignedInput();
  input.DecimalSeparator = ",";
  input.GroupSeparator = ".";
  const TChartLayout layout = LayoutChart(input);
  // The first bottom label and the last left label show that the separators reach both axes.
  EXPECT_EQ(layout.Bottom.Labels.front().Text, "-0,2");
  EXPECT_EQ(layout.Left.Labels.back().Text, "0,005");
}

TEST(ChartLayout, WiderLabelsGiveCoarserSteps) {
  TChartLayoutInput input = DesignedInput();
  // The width limits the bottom axis and the height the left one, so both are tripled to make both
  // steps grow. Just the direction is checked, because larger text also shrinks the plot and
  // thereby the length of the axes.
  input.MeasureAxis = [](std::string_view text) {
    TTextSize size = FakeMeasure(text);
    size.Width *= 3;
    size.Height *= 3;
    return size;
  };
  const TChartLayout layout = LayoutChart(input);
  EXPECT_GT(layout.Bottom.Step, 0.2);
  EXPECT_GT(layout.Left.Step, 0.001);
}

// --- Ordered insert -----------------------------------------------------------------------------

TEST(OrderedInsertIndex, KeepsXAscendingAndEqualXAfterTheExistingPoint) {
  // The expected index is that of the first x greater than the new one. Points of equal x thus
  // keep the order of their arrival: 0.3 goes to index 3 in {0.1, 0.3, 0.3, 0.5}, behind both of
  // its equals.
  struct TRow { const char* Name; std::vector<double> Xs; double X; std::size_t Expected; };
  const std::vector<TRow> rows = {
      {"empty", {}, 0.3, 0},
      {"rising_goes_last", {0.1, 0.2}, 0.3, 2},
      {"equal_to_last_goes_last", {0.1, 0.2}, 0.2, 2},
      {"between", {0.1, 0.3, 0.5}, 0.4, 2},
      {"equal_to_inner_goes_after_it", {0.1, 0.3, 0.3, 0.5}, 0.3, 3},
      {"below_all_goes_first", {0.1, 0.3}, -1.0, 0},
  };
  for (const TRow& row : rows) EXPECT_EQ(OrderedInsertIndex(row.Xs, row.X), row.Expected) << row.Name;
}

// --- Zoom and scroll ----------------------------------------------------------------------------

class ZoomStateTest : public ::testing::Test {
 protected:
  // Members are initialised in the order of their declaration, and Scale is computed from Layout,
  // so Layout has to stay first.
  TChartLayout Layout = LayoutChart(DesignedInput());
  TPlotScale Scale = ScaleOf(Layout);
  TZoomState Zoom;
  // The mouse reports whole pixels, so the exact position is rounded. A value read back from such
  // a point differs a little from the one asked for; the tests therefore compare with the pixel's
  // own value.
  TPixelPoint At(double volts, double amperes) const {
    return {static_cast<int>(std::lround(Scale.X.ToPixel(volts))),
            static_cast<int>(std::lround(Scale.Y.ToPixel(amperes)))};
  }
};

TEST_F(ZoomStateTest, DownRightDragZoomsToTheRectangleAndSavesTheRangesOnce) {
  const TPixelPoint from = At(0.0, 0.004);
  const TPixelPoint to = At(0.8, -0.006);
  EXPECT_EQ(Zoom.LeftDrag(from, to, Scale), TZoomState::TDragOutcome::Zoomed);
  EXPECT_DOUBLE_EQ(Zoom.Ranges().Bottom.Minimum, Scale.X.ToValue(from.X));
  EXPECT_DOUBLE_EQ(Zoom.Ranges().Bottom.Maximum, Scale.X.ToValue(to.X));
  // The lower current comes from the end of the drag, because the drag runs downwards and rows
  // grow downwards.
  EXPECT_DOUBLE_EQ(Zoom.Ranges().Left.Minimum, Scale.Y.ToValue(to.Y));
  EXPECT_DOUBLE_EQ(Zoom.Ranges().Left.Maximum, Scale.Y.ToValue(from.Y));
  // A column is about 1.8 V / 320 px = 0.006 V wide, so rounding to a whole pixel costs about
  // 0.003 V at most.
  EXPECT_NEAR(Zoom.Ranges().Bottom.Maximum, 0.8, 0.01);
  ASSERT_TRUE(Zoom.Saved().has_value());
  EXPECT_EQ(*Zoom.Saved(), kFixedRanges);

  // A second zoom keeps the ranges saved before the first.
  TChartLayoutInput input = DesignedInput();
  // The scale has to be rebuilt from the zoomed ranges: a drag is read with the scale of the view
  // it is made on.
  input.Ranges = Zoom.Ranges();
  const TPlotScale zoomed = ScaleOf(LayoutChart(input));
  // The second rectangle leaves out 5 px on each side of the plot, from near the top left corner
  // to near the bottom right one.
  EXPECT_EQ(Zoom.LeftDrag({zoomed.X.PixelAtMinimum + 5, zoomed.Y.PixelAtMaximum + 5},
                          {zoomed.X.PixelAtMaximum - 5, zoomed.Y.PixelAtMinimum - 5}, zoomed),
            TZoomState::TDragOutcome::Zoomed);
  EXPECT_EQ(*Zoom.Saved(), kFixedRanges);

  // One drag up and to the left goes back past both zooms. It also clears the saved ranges, so
  // that the next zoom saves the view it starts from.
  EXPECT_EQ(Zoom.LeftDrag({200, 200}, {150, 150}, zoomed), TZoomState::TDragOutcome::Restored);
  EXPECT_EQ(Zoom.Ranges(), kFixedRanges);
  EXPECT_FALSE(Zoom.Saved().has_value());
}

TEST_F(ZoomStateTest, DragsOfSixteenPixelsOrLessInEitherDirectionChangeNothing) {
  struct TRow { const char* Name; int Dx; int Dy; };
  // A drag has to exceed 16 px in both directions, and both must have the same sense: down-right
  // zooms and up-left restores. The two mixed diagonals do nothing, however long they are.
  const std::vector<TRow> rows = {{"both_16", 16, 16},   {"x_only", 40, 16}, {"y_only", 16, 40},
                                  {"back_16", -16, -16}, {"back_x_only", -40, -10},
                                  {"up_right", 40, -40}, {"down_left", -40, 40}};
  const TPixelPoint from = At(0.6, -0.002);
  for (const TRow& row : rows) {
    TZoomState zoom;
    EXPECT_EQ(zoom.LeftDrag(from, {from.X + row.Dx, from.Y + row.Dy}, Scale),
              TZoomState::TDragOutcome::Nothing)
        << row.Name;
    EXPECT_EQ(zoom.Ranges(), kFixedRanges) << row.Name;
    EXPECT_FALSE(zoom.Saved().has_value()) << row.Name;
  }
  TZoomState zoom;
  // One pixel more in both directions is enough, which fixes the limit from the other side.
  EXPECT_EQ(zoom.LeftDrag(from, {from.X + 17, from.Y + 17}, Scale), TZoomState::TDragOutcome::Zoomed);
}

TEST_F(ZoomStateTest, ReverseDragWithNothingSavedKeepsTheRanges) {
  // The outcome names the gesture, not a change: it is Restored even though nothing was saved and
  // the ranges stay as they are.
  EXPECT_EQ(Zoom.LeftDrag({200, 200}, {100, 100}, Scale), TZoomState::TDragOutcome::Restored);
  EXPECT_EQ(Zoom.Ranges(), kFixedRanges);
}

TEST_F(ZoomStateTest, ScrollMovesTheValuesWithTheMouseAndRestoreUndoesIt) {
  // The range maps onto the distance between the plot's edges, which is what Width() returns, so
  // this quotient is the value of one pixel.
  const double voltsPerPixel = kFixedRanges.Bottom.Span() / Layout.Plot.Width();
  const double amperesPerPixel = kFixedRanges.Left.Span() / Layout.Plot.Height();
  // The values follow the mouse. 10 px to the right lower both voltage ends by ten pixels' worth,
  // and -20 px, which is upwards, lower both current ends by twenty. The spans do not change.
  Zoom.Scroll(10, -20, Scale);
  // Mouse to the right: lower voltages come into view; mouse up: lower currents come into view.
  EXPECT_NEAR(Zoom.Ranges().Bottom.Minimum, -0.2 - 10 * voltsPerPixel, 1e-12);
  EXPECT_NEAR(Zoom.Ranges().Bottom.Maximum, 1.6 - 10 * voltsPerPixel, 1e-12);
  EXPECT_NEAR(Zoom.Ranges().Left.Minimum, -0.01 - 20 * amperesPerPixel, 1e-15);
  EXPECT_NEAR(Zoom.Ranges().Left.Maximum, 0.005 - 20 * amperesPerPixel, 1e-15);
  // A scroll saves the starting ranges just as a zoom does, so the same up-left drag undoes
  // either.
  ASSERT_TRUE(Zoom.Saved().has_value());
  EXPECT_EQ(*Zoom.Saved(), kFixedRanges);

  EXPECT_EQ(Zoom.LeftDrag({200, 200}, {100, 100}, Scale), TZoomState::TDragOutcome::Restored);
  EXPECT_EQ(Zoom.Ranges(), kFixedRanges);
}

TEST_F(ZoomStateTest, ZoomRectangleIsClippedToThePlot) {
  const TPixelPoint from = At(1.0, 0.0);
  // The drag ends 50 px beyond the right and bottom edges. Without clipping the new ranges would
  // reach outside the view that was on the screen.
  Zoom.LeftDrag(from, {Layout.Plot.Right + 50, Layout.Plot.Bottom + 50}, Scale);
  EXPECT_NEAR(Zoom.Ranges().Bottom.Maximum, 1.6, 1e-12);
  EXPECT_NEAR(Zoom.Ranges().Left.Minimum, -0.01, 1e-15);
}

// --- The still right click ------------------------------------------------------------------

TEST(RightClickTest, OnlyAPressAndReleaseOnOnePixelWithNothingBetweenIsStill) {
  // The mouse events that matter to a right click, so that each row can replay a sequence of them.
  enum TStep { kPress, kMove, kOtherButton, kRelease };
  struct TEvent {
    TStep Step;
    TPixelPoint At;
  };
  struct TRow {
    const char* Name;
    std::vector<TEvent> Events;
    bool Still;  // what the last release says
  };
  const TPixelPoint p{100, 60};
  const TPixelPoint q{101, 60};
  // Leaving the pixel settles the matter: coming back to the start does not make the click still
  // again. Only a new press begins afresh, as the last row shows.
  const std::vector<TRow> rows = {
      {"click", {{kPress, p}, {kRelease, p}}, true},
      {"move_on_the_same_pixel", {{kPress, p}, {kMove, p}, {kRelease, p}}, true},
      {"released_one_pixel_away", {{kPress, p}, {kRelease, q}}, false},
      {"drag", {{kPress, p}, {kMove, q}, {kMove, {130, 80}}, {kRelease, {130, 80}}}, false},
      {"scroll_back_to_the_start", {{kPress, p}, {kMove, q}, {kMove, p}, {kRelease, p}}, false},
      {"other_button_meanwhile", {{kPress, p}, {kOtherButton, p}, {kRelease, p}}, false},
      {"release_without_press", {{kRelease, p}}, false},
      {"second_release_of_one_press", {{kPress, p}, {kRelease, p}, {kRelease, p}}, false},
      {"new_press_after_a_drag", {{kPress, p}, {kMove, q}, {kRelease, q}, {kPress, q},
                                  {kRelease, q}}, true},
  };
  for (const TRow& row : rows) {
    TRightClick click;
    // Each release overwrites the result. The row with two releases thus expects false only
    // because the first one has used up the press.
    bool still = false;
    for (const TEvent& event : row.Events) {
      switch (event.Step) {
        case kPress: click.Press(event.At); break;
        case kMove: click.Move(event.At); break;
        case kOtherButton: click.Cancel(); break;
        case kRelease: still = click.Release(event.At); break;
      }
    }
    EXPECT_EQ(still, row.Still) << row.Name;
  }
}

// The same click with a wider tolerance. The distance is the sum of the horizontal and vertical
// offsets from the press, and it must stay below the limit.
TEST(RightClickTest, AWobbleBelowTheStillDistanceIsStillAClick) {
  constexpr int kDistance = 10;  // px, Qt's default start drag distance
  struct TRow {
    const char* Name;
    std::vector<TPixelPoint> Moves;  // offsets from the press, in order
    TPixelPoint Release;             // offset of the release
    bool StillAfterMoves;
    bool Click;
  };
  // Around the limit of 10: (5, -4) has length 9 and is still, while (5, 5) has length 10 and is
  // not. In the last row no move is reported, so the click is still until the release itself is
  // measured at 10 px.
  const std::vector<TRow> rows = {
      {"no_move", {}, {0, 0}, true, true},
      {"one_pixel", {{1, 0}}, {1, 0}, true, true},
      {"two_pixels_diagonally", {{1, 1}}, {1, 1}, true, true},
      {"wobble_and_back", {{1, 0}, {-1, 1}, {0, 0}}, {0, 0}, true, true},
      {"released_a_pixel_away_without_move", {}, {0, -1}, true, true},
      {"just_below_the_distance", {{5, -4}}, {5, -4}, true, true},
      {"the_distance_across", {{10, 0}}, {10, 0}, false, false},
      {"the_distance_as_manhattan_length", {{5, 5}}, {5, 5}, false, false},
      {"far_and_back_is_a_scroll", {{20, 0}, {0, 0}}, {0, 0}, false, false},
      {"released_at_the_distance_without_move", {}, {0, 10}, true, false},
  };
  const TPixelPoint p{200, 150};
  for (const TRow& row : rows) {
    TRightClick click;
    // The distance is given here; without it, as in the test above, a single pixel already ends
    // the stillness.
    click.Press(p, kDistance);
    for (TPixelPoint move : row.Moves) click.Move({p.X + move.X, p.Y + move.Y});
    // Asked before the release, because the release ends the click and Still() is false from then
    // on.
    EXPECT_EQ(click.Still(), row.StillAfterMoves) << row.Name;
    EXPECT_EQ(click.Release({p.X + row.Release.X, p.Y + row.Release.Y}), row.Click) << row.Name;
    EXPECT_FALSE(click.Still()) << row.Name << ": a release ends the click";
  }
}

// --- The whole view ---------------------------------------------------------------------------

TEST(WholeViewRanges, HoldEveryFinitePointWithAFiveHundredthMarginOnEachSide) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct TRow {
    const char* Name;
    std::vector<TIVPoint> Points;
    TChartRanges Expected;
  };
  // The single point traced: 0.5 V widened to 0.1 V spans 0.45 to 0.55, and the margin of 0.005 V
  // gives 0.445 to 0.555. For the current, half of 1 uA plus 0.05 uA gives 0.55 uA on either side.
  const std::vector<TRow> rows = {
      // Spans 1 V and 10 A: 0.05 V and 0.5 A beyond the outermost points.
      {"wafer", {{0, -9.5}, {0.5, -9}, {1, 0.5}}, {{-0.05, 1.05}, {-10, 1}}},
      // One voltage: widened to 0.1 V around it; one current: to 1 uA.
      {"one_point", {{0.5, -2}}, {{0.445, 0.555}, {-2 - 0.55e-6, -2 + 0.55e-6}}},
      {"non_finite_skipped", {{inf, 0}, {0, nan}, {0, -1}, {1, 1}}, {{-0.05, 1.05}, {-1.1, 1.1}}},
  };
  for (const TRow& row : rows) {
    const std::optional<TChartRanges> ranges = WholeViewRanges(row.Points);
    ASSERT_TRUE(ranges) << row.Name;
    EXPECT_NEAR(ranges->Bottom.Minimum, row.Expected.Bottom.Minimum, 1e-12) << row.Name;
    EXPECT_NEAR(ranges->Bottom.Maximum, row.Expected.Bottom.Maximum, 1e-12) << row.Name;
    EXPECT_NEAR(ranges->Left.Minimum, row.Expected.Left.Minimum, 1e-12) << row.Name;
    EXPECT_NEAR(ranges->Left.Maximum, row.Expected.Left.Maximum, 1e-12) << row.Name;
  }
  EXPECT_FALSE(WholeViewRanges({}));
  // Each of these points has one finite coordinate, yet there is no range: a point counts only
  // when both of its coordinates are finite.
  EXPECT_FALSE(WholeViewRanges({{nan, 0}, {0, inf}}));
}

TEST(WholeViewRanges, ShowKeepsTheStartViewSavedForTheUpLeftDrag) {
  const TChartLayout layout = LayoutChart(DesignedInput());
  TZoomState zoom;
  const TChartRanges whole = *WholeViewRanges({{0, -9.5}, {1, 0.5}});
  // Show replaces the ranges and saves the previous ones unless some are saved already. A second
  // Show therefore still leads back to the start view.
  zoom.Show(whole);
  EXPECT_EQ(zoom.Ranges(), whole);
  ASSERT_TRUE(zoom.Saved());
  EXPECT_EQ(*zoom.Saved(), kFixedRanges);
  zoom.Show(*WholeViewRanges({{0, -1}, {1, 0.5}}));
  EXPECT_EQ(*zoom.Saved(), kFixedRanges) << "saved once";
  EXPECT_EQ(zoom.LeftDrag({300, 250}, {100, 50}, ScaleOf(layout)),
            TZoomState::TDragOutcome::Restored);
  EXPECT_EQ(zoom.Ranges(), kFixedRanges);
}

TEST(PlaceLegend, SitsAtThePlotsTopRightOfTheLeftAxisWithTheTextRightOfTheMarker) {
  const TChartLayout layout = LayoutChart(DesignedInput());
  // The room is the widest text that still fits beside a 5 px marker. The loop tries it as the
  // limiting case next to an ordinary width.
  const int room = LegendTextRoom(layout, 5);
  for (const int width : {80, room}) {
    const TLegendLayout legend = PlaceLegend(layout, 5, {width, 12});
    EXPECT_EQ(legend.Box.Left, layout.Left.Line.Right + kLegendInset) << width;
    EXPECT_EQ(legend.Box.Top, layout.Plot.Top + kLegendInset) << width;
    // Three paddings: before the marker, between marker and text, and after the text.
    EXPECT_EQ(legend.Box.Width(), 3 * kLegendPadding + 5 + width) << width;
    EXPECT_EQ(legend.Box.Height(), 2 * kLegendPadding + 12) << width;
    // The marker is placed by its centre, so half its size is added to reach its right edge.
    EXPECT_LT(legend.Marker.X + 5 / 2, legend.Text.Left) << width;
    EXPECT_EQ(legend.Text.Right - legend.Text.Left + 1, width) << width;
    EXPECT_EQ(legend.Text.Right + kLegendPadding + 1, legend.Box.Right) << width;
    // Clear of the bottom axis' line and of the plot's right frame, the widest text included.
    EXPECT_LT(legend.Box.Bottom, layout.Bottom.Line.Top) << width;
    EXPECT_LE(legend.Box.Right, layout.Plot.Right - kLegendInset) << width;
  }
}

// Ties the two functions together: a change to the spacing of one has to be made in the other as
// well.
TEST(PlaceLegendRows, OneRowIsPlacedAsPlaceLegendPlacesIt) {
  const TChartLayout layout = LayoutChart(DesignedInput());
  const TLegendLayout one = PlaceLegend(layout, 5, {80, 12});
  const TLegendRowsLayout rows = PlaceLegendRows(layout, 5, {{80, 12}});
  ASSERT_EQ(rows.Rows.size(), 1u);
  EXPECT_EQ(rows.Box, one.Box);
  EXPECT_EQ(rows.Rows[0].Sample, one.Marker);
  EXPECT_EQ(rows.Rows[0].Text, one.Text);
}

TEST(PlaceLegendRows, StacksTheRowsInsideOneBoxAsWideAsTheWidestAndFindsTheRowAtAPixel) {
  const TChartLayout layout = LayoutChart(DesignedInput());
  const std::vector<TTextSize> texts = {{40, 12}, {90, 12}, {60, 12}};
  const TLegendRowsLayout legend = PlaceLegendRows(layout, 16, texts);
  ASSERT_EQ(legend.Rows.size(), texts.size());
  // The widest text, 90 px, sets the width for all rows, although it belongs to the second one.
  EXPECT_EQ(legend.Box.Width(), 3 * kLegendPadding + 16 + 90);
  EXPECT_EQ(legend.Box.Height(), 2 * kLegendPadding + 3 * 12);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(i);
    const TLegendRow& row = legend.Rows[i];
    EXPECT_EQ(row.Text.Right - row.Text.Left + 1, texts[i].Width);
    EXPECT_EQ(row.Text.Left, legend.Rows[0].Text.Left) << "the texts line up";
    EXPECT_LT(row.Sample.X + 16 / 2, row.Text.Left);
    // The row's rectangle lies inside the frame and covers sample and text alike, so a click on
    // either finds the same row.
    EXPECT_GT(row.Row.Left, legend.Box.Left);
    EXPECT_LT(row.Row.Right, legend.Box.Right);
    if (i > 0) {
      EXPECT_EQ(row.Row.Top, legend.Rows[i - 1].Row.Bottom + 1) << "no gap, no overlap";
    }
    EXPECT_EQ(LegendRowAt(legend, row.Sample), i);
    // The last pixel of the text still belongs to its own row; the edges are inclusive here too.
    EXPECT_EQ(LegendRowAt(legend, {row.Text.Right, row.Text.Bottom}), i);
  }
  EXPECT_GT(legend.Rows.front().Row.Top, legend.Box.Top);
  EXPECT_LT(legend.Rows.back().Row.Bottom, legend.Box.Bottom);
  // The frame and the padding above the first row belong to no row, nor does the plot outside.
  EXPECT_FALSE(LegendRowAt(legend, {legend.Rows[0].Sample.X, legend.Box.Top}));
  EXPECT_FALSE(LegendRowAt(legend, {legend.Box.Right + 1, legend.Rows[0].Sample.Y}));
  EXPECT_FALSE(LegendRowAt(legend, {legend.Rows[0].Sample.X, legend.Box.Bottom + 5}));
}

TEST(LegendRowCapacity, IsTheMostRowsThatStayInsideThePlot) {
  for (const int height : {321, 200, 600}) {
    SCOPED_TRACE(height);
    TChartLayoutInput input = DesignedInput();
    input.Height = height;
    const TChartLayout layout = LayoutChart(input);
    const std::size_t capacity = LegendRowCapacity(layout, 12);
    ASSERT_GE(capacity, 2u);
    // Places that many rows for real, so the capacity is measured against PlaceLegendRows itself
    // and not against a second copy of its arithmetic. The capacity must fit, and one row more
    // must not.
    const auto box = [&layout](std::size_t rows) {
      return PlaceLegendRows(layout, 5, std::vector<TTextSize>(rows, {50, 12})).Box;
    };
    EXPECT_LE(box(capacity).Bottom, layout.Plot.Bottom - kLegendInset);
    EXPECT_GT(box(capacity + 1).Bottom, layout.Plot.Bottom - kLegendInset);
  }
  // Text of 1000 px is taller than the whole chart, and the capacity is still 1 rather than 0.
  EXPECT_EQ(LegendRowCapacity(LayoutChart(DesignedInput()), 1000), 1u) << "one row always";
}

// --- Curves brought into view ---------------------------------------------------------------

TEST(ViewShowsMostOf, HoldsWhenAtLeastHalfThePointsAreInside) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const TIVPoint in = {0.5, -0.004};  // inside the start view
  const TIVPoint above = {0.5, 0.02};
  const TIVPoint right = {2, 0};
  struct TRow {
    const char* Name;
    std::vector<TIVPoint> Points;
    bool Expected;
  };
  // Half is enough: one of two holds and one of three does not. No points at all count as shown,
  // and points on the edges count as inside. In large_cell just the last of four points is inside.
  const std::vector<TRow> rows = {
      {"none", {}, true},
      {"all_inside", {in, in, in}, true},
      {"half_inside", {in, above}, true},
      {"less_than_half", {in, above, right}, false},
      {"on_the_edges", {{-0.2, -0.01}, {1.6, 0.005}}, true},
      // A 25 cm² cell: almost every point far below the start view's -10 mA.
      {"large_cell", {{-0.2, -0.76}, {0.3, -0.75}, {0.55, -0.3}, {0.6, 0.001}}, false},
      {"not_finite_is_outside", {in, {nan, 0}, {0, nan}}, false},
  };
  for (const TRow& row : rows) {
    EXPECT_EQ(ViewShowsMostOf(kFixedRanges, row.Points), row.Expected) << row.Name;
  }
}

// The object remembers the view before a curve was brought in and the view that was brought.
// Release gives back the former while the latter is still what the chart shows.
TEST(TBroughtView, ReturnsTheViewBeforeOnlyWhileTheBroughtViewStands) {
  const TChartLayout layout = LayoutChart(DesignedInput());
  const TChartRanges whole = *WholeViewRanges({{0, -0.8}, {0.6, 0.01}});
  const TChartRanges wider = *WholeViewRanges({{0, -9}, {0.7, 0.01}});
  const TZoomState start;
  TZoomState brought;
  brought.Show(whole);
  // A view changed by hand after the bringing: it starts from the brought state and then differs
  // from it by a zoom.
  TZoomState zoomed = brought;
  ASSERT_EQ(zoomed.LeftDrag({150, 100}, {250, 200}, ScaleOf(layout)),
            TZoomState::TDragOutcome::Zoomed);
  struct TRow {
    const char* Name;
    std::function<std::optional<TZoomState>(TBroughtView&)> Steps;  // the release's answer
    std::optional<TChartRanges> Expected;
  };
  const std::vector<TRow> rows = {
      {"brought_then_released",
       [&](TBroughtView& view) {
         view.Brought(start, brought);
         return view.Release(brought);
       },
       kFixedRanges},
      {"nothing_brought", [&](TBroughtView& view) { return view.Release(start); }, std::nullopt},
      {"changed_since",
       [&](TBroughtView& view) {
         // The scroll changes the ranges, so the view is now the user's own and must not be taken
         // away: the release returns nothing.
         view.Brought(start, brought);
         TZoomState scrolled = brought;
         scrolled.Scroll(10, 5, ScaleOf(layout));
         return view.Release(scrolled);
       },
       std::nullopt},
      // A second curve brought on top: the view before the first returns.
      {"brought_twice",
       [&](TBroughtView& view) {
         view.Brought(start, brought);
         TZoomState again = brought;
         again.Show(wider);
         // The view before this second call is the brought one itself, so the first remembered
         // view stays. Remembering the newer one would return to a view that was not the user's.
         view.Brought(brought, again);
         return view.Release(again);
       },
       kFixedRanges},
      // Brought, then zoomed by hand, then brought again: the hand's view returns.
      {"brought_after_a_zoom",
       [&](TBroughtView& view) {
         view.Brought(start, brought);
         TZoomState again = zoomed;
         again.Show(wider);
         // Here the view before is not the one brought earlier but the zoomed one, so it replaces
         // what was remembered.
         view.Brought(zoomed, again);
         return view.Release(again);
       },
       zoomed.Ranges()},
      {"released_once_only",
       [&](TBroughtView& view) {
         view.Brought(start, brought);
         // The first release hands the view back and forgets it, which leaves the second without
         // an answer.
         view.Release(brought);
         return view.Release(brought);
       },
       std::nullopt},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    TBroughtView view;
    const std::optional<TZoomState> back = row.Steps(view);
    // Presence is settled first, so that neither optional is read while empty.
    ASSERT_EQ(back.has_value(), row.Expected.has_value());
    if (back) {
      EXPECT_EQ(back->Ranges(), *row.Expected);
    }
  }
  // What returns is the whole zoom state: the start view has nothing saved for the up-left drag.
  TBroughtView view;
  view.Brought(start, brought);
  // The brought state had the start ranges saved. If Release gave back just the ranges, that saved
  // entry would remain behind.
  EXPECT_FALSE(view.Release(brought)->Saved());
}

}  // namespace
}  // namespace ketrano
