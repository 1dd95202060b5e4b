// The chart widget: its two operations, repainting, the drawn line and the mouse.

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <algorithm>

#include "core/parameters.h"
#include "core/sweep.h"
#include "tests/ui/window_test_support.h"

namespace ketrano::test {
namespace {

// Appends a sweep's points to the chart, as the run command does.
class TChartListener final : public TSweepListener {
 public:
  explicit TChartListener(TChart& chart) : Chart_(chart) {}
  // Progress and math errors are dropped, so a sweep that stops short goes unnoticed here. A test
  // that needs the whole line has to count the points itself.
  void OnProgress(int) override {}
  void OnPoint(const TIVPoint& point) override { Chart_.AppendPoint(point.Voltage, point.Current); }
  void OnMathError(std::string_view, std::string_view) override {}

 private:
  // Held by reference, so the chart has to outlive the listener.
  TChart& Chart_;
};

class ChartWidgetTest : public TWindowTest {
 protected:
  // Bound while the fixture is being constructed, right after its base class, so Form.Chart1 must
  // already point to a chart by then and not only from SetUp() on.
  TChart& Chart = *Form.Chart1;

  // grab() makes the widget paint at once without the event loop, so points appended just before
  // are already in the picture.
  QImage Picture() { return Chart.grab().toImage(); }

  // The red pixels of the chart, which only the line has.
  std::vector<QPoint> LinePixels() { return PixelsOf(Picture(), Qt::red); }

  // Runs the sweep straight into the chart without going through the form's run button. The series
  // is not emptied first, so the points join whatever it already holds.
  void DrawDefaultLine() {
    const TParameterTexts texts = StartTexts(".");
    TChartListener listener(Chart);
    RunSweep(ParseParameters(texts, "."), listener);
  }

  // Uses the layout of the moment: after a zoom or scroll the same values give another pixel.
  // Rounding to whole pixels also means that converting back gives a value up to half a pixel away
  // from the one passed in.
  QPoint Pixel(double volts, double amperes) {
    const TPlotScale scale = ScaleOf(Chart.Layout());
    return QPoint(static_cast<int>(std::lround(scale.X.ToPixel(volts))),
                  static_cast<int>(std::lround(scale.Y.ToPixel(amperes))));
  }
};

TEST_F(ChartWidgetTest, StandInFontsKeepTheDesignedLabelSteps) {
  // The IPA fonts' label sizes lie close enough to the designed ones for the same steps.
  const TChartLayout layout = Chart.Layout();
  EXPECT_DOUBLE_EQ(layout.Bottom.Step, 0.2);
  EXPECT_DOUBLE_EQ(layout.Left.Step, 0.001);
  // The axes start at -0.2 V and -0.01 A, so zero is one step of 0.2 up the bottom axis (index 1)
  // and ten steps of 0.001 up the left one (index 10).
  EXPECT_EQ(layout.Bottom.Labels[1].Text, "0");
  EXPECT_EQ(layout.Left.Labels[10].Text, "0");
}

TEST_F(ChartWidgetTest, AppendPointKeepsXOrderAndReturnsTheIndex) {
  struct TStep { double X; double Y; std::size_t Index; };
  // 0.2 arrives after 0.3 and is put before it, at 1. The second 0.2 goes behind its equal, at 2,
  // so points with the same X keep the order of their arrival. -0.1 then moves everything up by
  // taking 0, and 0.5 lands at the end, at 5.
  const std::vector<TStep> steps = {{0.1, -0.004, 0}, {0.3, -0.002, 1}, {0.2, -0.003, 1},
                                    {0.2, -0.001, 2}, {-0.1, -0.005, 0}, {0.5, 0.001, 5}};
  for (const TStep& step : steps) EXPECT_EQ(Chart.AppendPoint(step.X, step.Y), step.Index);
  const std::vector<TChartPoint>& points = Form.Series1->Points();
  const std::vector<std::pair<double, double>> expected = {
      {-0.1, -0.005}, {0.1, -0.004}, {0.2, -0.003}, {0.2, -0.001}, {0.3, -0.002}, {0.5, 0.001}};
  ASSERT_EQ(points.size(), expected.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_EQ(points[i].X, expected[i].first) << i;
    EXPECT_EQ(points[i].Y, expected[i].second) << i;
  }
  Chart.ClearSeries();
  EXPECT_EQ(Form.Series1->Count(), 0u);
  // Clearing a series that is already empty must be harmless too.
  Chart.ClearSeries();
  EXPECT_EQ(Form.Series1->Count(), 0u);
}

TEST_F(ChartWidgetTest, OperationsOnlyMarkTheChartForRepainting) {
  // Delivers the paint events still pending from showing the window, which would otherwise be
  // counted as the chart's answer to the operations below.
  QApplication::processEvents();
  TPaintCounter counter(&Chart);
  for (int i = 0; i < 50; ++i) Chart.AppendPoint(i * 0.01, -0.004 + i * 1e-4);
  Chart.ClearSeries();
  Chart.AppendPoint(0.0, 0.0);
  EXPECT_EQ(counter.Count, 0) << "nothing is drawn inside the command";
  EXPECT_TRUE(QTest::qWaitFor([&counter] { return counter.Count > 0; }));
  // The wait above stops at the first repaint. This gives a surplus second one the chance to
  // arrive, without which the check for exactly 1 would prove little.
  QApplication::processEvents();
  EXPECT_EQ(counter.Count, 1) << "one repaint once the event loop runs";
  // The single point left in the series draws no line, so this repaint is due even though no red
  // pixel disappears.
  Chart.ClearSeries();
  EXPECT_TRUE(QTest::qWaitFor([&counter] { return counter.Count > 1; }))
      << "emptying still asks for a repaint";
}

TEST_F(ChartWidgetTest, OnePointDrawsNothingAndASecondDrawsTheSegment) {
  // With no points there is no red at all, so the red found further down can only come from the
  // segment.
  EXPECT_TRUE(LinePixels().empty());
  Chart.AppendPoint(0.2, -0.004);
  EXPECT_TRUE(LinePixels().empty());
  Chart.AppendPoint(0.6, -0.002);
  const std::vector<QPoint> red = LinePixels();
  ASSERT_FALSE(red.empty());
  const QPoint from = Pixel(0.2, -0.004);
  const QPoint to = Pixel(0.6, -0.002);
  // Pixel rows count downwards, so -0.002 A (`to`) has the smaller y and -0.004 A (`from`) the
  // larger. The one pixel to spare covers rounding and the line's width.
  for (const QPoint& p : red) {
    EXPECT_GE(p.x(), from.x() - 1);
    EXPECT_LE(p.x(), to.x() + 1);
    EXPECT_LE(p.y(), from.y() + 1);
    EXPECT_GE(p.y(), to.y() - 1);
  }
}

TEST_F(ChartWidgetTest, TheLineIsClippedToThePlot) {
  // Only the middle point is in view. The first segment crosses the left edge (-0.2 V) at about
  // -0.0093 A, still above the bottom, and the second reaches the top (0.005 A) at 0.75 V, so both
  // a side and the top have to clip.
  Chart.AppendPoint(-1.0, -0.02);
  Chart.AppendPoint(0.5, 0.0);
  Chart.AppendPoint(3.0, 0.05);
  const TPixelRect plot = Chart.Layout().Plot;
  const std::vector<QPoint> red = LinePixels();
  ASSERT_FALSE(red.empty());
  for (const QPoint& p : red) {
    // The comparisons are strict because the frame's own pixels are out of bounds for the line as
    // well.
    EXPECT_GT(p.x(), plot.Left);
    EXPECT_LT(p.x(), plot.Right);
    EXPECT_GT(p.y(), plot.Top);
    EXPECT_LT(p.y(), plot.Bottom);
  }
}

TEST_F(ChartWidgetTest, DefaultLineStartsAThirdUpAndLeavesThroughTheTopBetween072And073Volts) {
  DrawDefaultLine();
  ASSERT_EQ(Form.Series1->Count(), 99u);
  const QImage window = Form.grab().toImage();
  ASSERT_TRUE(window.save(QString::fromStdString(OutputPath("ketrano_default_line.png"))));

  const TChartLayout layout = Chart.Layout();
  const TPixelRect& plot = layout.Plot;
  const TPlotScale scale = ScaleOf(layout);
  const QPoint offset = Chart.mapTo(&Form, QPoint(0, 0));
  std::vector<QPoint> red;
  // The picture is of the whole window, so its pixels are moved into the chart's coordinates to
  // compare with the layout. Red in another widget would come along and fail the check for the
  // plot's inside.
  for (const QPoint& p : PixelsOf(window, Qt::red)) red.push_back(p - offset);
  ASSERT_FALSE(red.empty());

  // Both searches start from the opposite edge, so any pixel inside the plot replaces the start
  // value.
  int leftmostX = plot.Right;
  int topmostY = plot.Bottom;
  std::vector<int> topRowXs;
  for (const QPoint& p : red) {
    EXPECT_TRUE(p.x() > plot.Left && p.x() < plot.Right && p.y() > plot.Top && p.y() < plot.Bottom)
        << p.x() << "," << p.y() << " lies outside the plot";
    leftmostX = std::min(leftmostX, p.x());
    topmostY = std::min(topmostY, p.y());
    if (p.y() == plot.Top + 1) topRowXs.push_back(p.x());
  }
  // From the left edge (-0.2 V) at about -5.0 mA, a third of the way up.
  EXPECT_EQ(leftmostX, plot.Left + 1);
  for (const QPoint& p : red) {
    if (p.x() != leftmostX) continue;
    // Checked twice: through the scale, and from the plot's rectangle alone. -0.005 A lies 0.005
    // above the minimum of a 0.015 A range, which is the third.
    EXPECT_NEAR(p.y(), scale.Y.ToPixel(-0.005), 2.0);
    EXPECT_NEAR(p.y(), plot.Bottom - plot.Height() / 3.0, 2.0);
  }
  // Out through the top edge between 0.72 V and 0.73 V.
  EXPECT_EQ(topmostY, plot.Top + 1);
  ASSERT_FALSE(topRowXs.empty());
  for (int x : topRowXs) {
    EXPECT_GE(x, std::floor(scale.X.ToPixel(0.72)));
    EXPECT_LE(x, std::ceil(scale.X.ToPixel(0.73)));
  }
  // Covers every row, not just the top one, so a line running on along the edge or coming back
  // into the plot further right would fail.
  for (const QPoint& p : red) EXPECT_LE(p.x(), std::ceil(scale.X.ToPixel(0.73))) << "nothing beyond";
}

TEST_F(ChartWidgetTest, LeftDragZoomsReverseDragRestoresSmallDragDoesNothing) {
  // Taken before any drag, because the corners of a zoom are converted with the ranges in force
  // while the mouse is dragged.
  const TPlotScale before = ScaleOf(Chart.Layout());
  const QPoint from = Pixel(0.0, 0.004);
  const QPoint to = Pixel(0.8, -0.004);

  QTest::mousePress(&Chart, Qt::LeftButton, {}, from);
  QTest::mouseMove(&Chart, from + QPoint(10, 10));
  // The 30 px down do not make up for the 16 px across.
  QTest::mouseRelease(&Chart, Qt::LeftButton, {}, from + QPoint(16, 30));
  EXPECT_EQ(Chart.Zoom().Ranges(), kFixedRanges) << "16 px across is not enough";

  QTest::mousePress(&Chart, Qt::LeftButton, {}, from);
  QTest::mouseMove(&Chart, to);
  QTest::mouseRelease(&Chart, Qt::LeftButton, {}, to);
  const TChartRanges zoomed = Chart.Zoom().Ranges();
  // Compared with the values of the whole pixels, not with 0.0 and 0.8, since Pixel() has rounded
  // them. The upper corner, `from`, gives the left axis its maximum.
  EXPECT_DOUBLE_EQ(zoomed.Bottom.Minimum, before.X.ToValue(from.x()));
  EXPECT_DOUBLE_EQ(zoomed.Bottom.Maximum, before.X.ToValue(to.x()));
  EXPECT_DOUBLE_EQ(zoomed.Left.Maximum, before.Y.ToValue(from.y()));
  EXPECT_DOUBLE_EQ(zoomed.Left.Minimum, before.Y.ToValue(to.y()));
  EXPECT_DOUBLE_EQ(Chart.Layout().Bottom.Map.Range.Minimum, zoomed.Bottom.Minimum);

  // The ranges outlive the clear command and a run's emptying of the series.
  Form.Button2Click();
  Chart.ClearSeries();
  EXPECT_EQ(Chart.Zoom().Ranges(), zoomed);

  QTest::mousePress(&Chart, Qt::LeftButton, {}, to);
  QTest::mouseRelease(&Chart, Qt::LeftButton, {}, from);
  EXPECT_EQ(Chart.Zoom().Ranges(), kFixedRanges);
}

TEST_F(ChartWidgetTest, RightDragScrollsBothAxesWithTheMouse) {
  const TChartLayout layout = Chart.Layout();
  const double voltsPerPixel = kFixedRanges.Bottom.Span() / layout.Plot.Width();
  const double amperesPerPixel = kFixedRanges.Left.Span() / layout.Plot.Height();
  const QPoint from = Pixel(0.6, -0.002);
  QTest::mousePress(&Chart, Qt::RightButton, {}, from);
  QTest::mouseMove(&Chart, from + QPoint(20, 10));
  // The second move is measured from the press, like the first: the total must come to 30 and 20
  // px, not to the sum of both offsets, 50 and 30.
  QTest::mouseMove(&Chart, from + QPoint(30, 20));
  QTest::mouseRelease(&Chart, Qt::RightButton, {}, from + QPoint(30, 20));
  const TChartRanges scrolled = Chart.Zoom().Ranges();
  // Dragging right pulls smaller voltages into view, so the bottom range falls. Dragging down
  // pulls in larger currents, so the left range rises.
  EXPECT_NEAR(scrolled.Bottom.Minimum, -0.2 - 30 * voltsPerPixel, 1e-9);
  EXPECT_NEAR(scrolled.Bottom.Maximum, 1.6 - 30 * voltsPerPixel, 1e-9);
  EXPECT_NEAR(scrolled.Left.Minimum, -0.01 + 20 * amperesPerPixel, 1e-12);
  EXPECT_NEAR(scrolled.Left.Maximum, 0.005 + 20 * amperesPerPixel, 1e-12);

  // A left drag the other way restores the ranges from before the scroll.
  QTest::mousePress(&Chart, Qt::LeftButton, {}, from);
  QTest::mouseRelease(&Chart, Qt::LeftButton, {}, from - QPoint(40, 40));
  EXPECT_EQ(Chart.Zoom().Ranges(), kFixedRanges);
}

TEST_F(ChartWidgetTest, DragsStartingOutsideThePlotAreIgnored) {
  const TPixelRect plot = Chart.Layout().Plot;
  // The release ends 95 px inside the plot's corner, so it is the place of the press alone that
  // rules the drag out.
  const QPoint outside(plot.Left - 5, plot.Top - 5);
  QTest::mousePress(&Chart, Qt::LeftButton, {}, outside);
  QTest::mouseRelease(&Chart, Qt::LeftButton, {}, outside + QPoint(100, 100));
  EXPECT_EQ(Chart.Zoom().Ranges(), kFixedRanges);
}

// The chart's tick labels alone: the chart's colour with every label's text where the layout
// puts it, in the chart's order (the bottom axis', then the left axis').
QImage LabelsAlone(const TChart& chart, const TChartLayout& layout) {
  QImage alone(chart.size(), QImage::Format_RGB32);
  alone.fill(chart.palette().color(QPalette::Button));
  QPainter painter(&alone);
  painter.setFont(chart.AxisFont());
  painter.setPen(Qt::black);
  for (const TAxisLayout* axis : {&layout.Bottom, &layout.Left}) {
    for (const TPlacedText& label : axis->Labels) {
      // A QRect built from two points includes both corners, which matches the inclusive loops
      // that compare the boxes pixel by pixel.
      painter.drawText(QRect(QPoint(label.Box.Left, label.Box.Top),
                             QPoint(label.Box.Right, label.Box.Bottom)),
                       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       QString::fromStdString(label.Text));
    }
  }
  return alone;
}

TEST_F(ChartWidgetTest, EveryLabelLiesWholeAboveTheGridTheFrameAndTheAxes) {
  // The grid runs through the middle of each label, the frame's bottom line through "-0.01",
  // the bottom axis through the left axis' "0"; scrolled, other lines cross other labels. Inside
  // every label's box the chart must look exactly like the labels drawn alone.
  struct TRow {
    const char* Name;
    QPoint Scroll;  // px, a right drag
  };
  const std::vector<TRow> rows = {{"start_view", {0, 0}},
                                  {"scrolled_down_right", {37, 23}},
                                  {"scrolled_up_left", {-51, -64}}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    // Back to the start view, so that the rows' scrolls do not add up.
    Chart.SetView(TChartView());
    if (!row.Scroll.isNull()) {
      const QPoint from = Pixel(0.6, -0.002);
      QTest::mousePress(&Chart, Qt::RightButton, {}, from);
      QTest::mouseMove(&Chart, from + row.Scroll);
      QTest::mouseRelease(&Chart, Qt::RightButton, {}, from + row.Scroll);
      // Without a real scroll the row would only repeat the start view and pass for nothing.
      ASSERT_NE(Chart.Zoom().Ranges(), kFixedRanges);
    }
    // The same format as the labels drawn alone, so that equal colours give equal pixel values.
    const QImage picture = Picture().convertToFormat(QImage::Format_RGB32);
    const TChartLayout layout = Chart.Layout();
    const QImage alone = LabelsAlone(Chart, layout);
    int labels = 0;
    for (const TAxisLayout* axis : {&layout.Bottom, &layout.Left}) {
      for (const TPlacedText& label : axis->Labels) {
        int differing = 0;
        for (int y = label.Box.Top; y <= label.Box.Bottom; ++y) {
          for (int x = label.Box.Left; x <= label.Box.Right; ++x) {
            if (picture.pixel(x, y) != alone.pixel(x, y)) ++differing;
          }
        }
        EXPECT_EQ(differing, 0) << label.Text << " is crossed";
        ++labels;
      }
    }
    // Guards against passing with hardly any labels to compare. The start view has room for 26: 10
    // along the bottom (1.8 V in steps of 0.2) and 16 on the left (0.015 A in steps of 0.001).
    EXPECT_GE(labels, 18);
  }
}

TEST_F(ChartWidgetTest, LabelsOfAFineZoomTellTheirTicksApart) {
  DrawDefaultLine();
  // Three zooms, each into the middle fifth of the view around -5 mA at 0.1 V.
  for (int zoom = 0; zoom < 3; ++zoom) {
    // Scale and centre are taken anew each time, as the previous zoom has moved them.
    const TPlotScale scale = ScaleOf(Chart.Layout());
    const QPoint centre = Pixel(0.1, -0.005);
    // A tenth to each side of the centre makes a fifth of the view, so three zooms magnify 125
    // times and leave about 0.00012 A of the original 0.015 A. The y difference is the other way
    // round because the minimum has the larger pixel.
    const int dx = (scale.X.PixelAtMaximum - scale.X.PixelAtMinimum) / 10;
    const int dy = (scale.Y.PixelAtMinimum - scale.Y.PixelAtMaximum) / 10;
    QTest::mousePress(&Chart, Qt::LeftButton, {}, centre - QPoint(dx, dy));
    QTest::mouseMove(&Chart, centre + QPoint(dx, dy));
    QTest::mouseRelease(&Chart, Qt::LeftButton, {}, centre + QPoint(dx, dy));
  }
  const TChartLayout layout = Chart.Layout();
  EXPECT_LT(layout.Left.Step, 1e-4) << "the zoom went below what three decimals show";
  ASSERT_GE(layout.Left.Labels.size(), 3u);
  std::vector<std::string> texts;
  for (const TPlacedText& label : layout.Left.Labels) texts.push_back(label.Text);
  // Sorting a copy brings equal texts next to each other for adjacent_find, while `texts` keeps
  // the axis order for the message.
  std::vector<std::string> sorted = texts;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end())
      << texts.front() << " ... " << texts.back();
  std::size_t longest = 0;
  for (const std::string& text : texts) {
    // rfind() from position 0 can only match at the very start, so this tests the prefix.
    EXPECT_EQ(text.rfind("-0.00", 0), 0u) << text << " reads about -5 mA";
    longest = std::max(longest, text.size());
  }
  EXPECT_GT(longest, std::string("-0.005").size()) << "more than three decimals";
}

}  // namespace
}  // namespace ketrano::test
