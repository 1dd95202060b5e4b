/*
 * Draws I-V points to PNG bytes, decodes them back with Qt and checks the resulting image. One
 * test scans the pixels for the red line and compares its extent with the layout and scale of a
 * chart widget resized to the same 400 by 321; the parameterized one checks only the image size,
 * down to a single pixel.
 */
#include "chart/chart_png.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <cmath>

#include "chart/chart.h"
#include "core/parameters.h"
#include "report/run_report.h"

namespace ketrano {
namespace {

QImage Decoded(const std::string& png) {
  QImage image;
  // A non-fatal check, since gtest's ASSERT macros need a void function; undecodable bytes give a
  // null image, whose 0 by 0 size then fails the callers' size checks.
  EXPECT_TRUE(image.loadFromData(reinterpret_cast<const uchar*>(png.data()),
                                 static_cast<int>(png.size()), "PNG"));
  return image;
}

class ChartPng : public testing::Test {
 protected:
  TChartPngWriter Writer;  // also the Qt application the chart below needs
};

// The default cell's line lies where the window's chart puts it: from the plot's left edge at
// -5.0 mA (a third of the way up) to the top edge between 0.72 V and 0.73 V.
TEST_F(ChartPng, DefaultCellLineWhereTheWindowDrawsIt) {
  const TRunReport report = RunCell(StartTexts("."));
  const QImage image = Decoded(Writer.Draw(report.Points, 400, 321));
  ASSERT_EQ(image.size(), QSize(400, 321));

  TChart reference;
  // The series gets no points: the reference supplies only the plot rectangle and the axis scale.
  new TFastLineSeries(&reference);
  reference.resize(400, 321);
  const TChartLayout layout = reference.Layout();
  const TPlotScale scale = ScaleOf(layout);

  // Both minima start just outside the image, so without a red pixel leftmost would be no valid
  // column; the count assertion stops the test before it is used.
  int leftmost = image.width(), topmost = image.height(), count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // Exact match, so a pixel blended with its neighbours is not counted as line.
      if (image.pixelColor(x, y) != QColor(Qt::red)) continue;
      ++count;
      EXPECT_GT(x, layout.Plot.Left);
      EXPECT_LT(x, layout.Plot.Right);
      EXPECT_GT(y, layout.Plot.Top);
      EXPECT_LT(y, layout.Plot.Bottom);
      EXPECT_LE(x, std::ceil(scale.X.ToPixel(0.73)));
      leftmost = std::min(leftmost, x);
      topmost = std::min(topmost, y);
    }
  }
  ASSERT_GT(count, 100);
  EXPECT_EQ(leftmost, layout.Plot.Left + 1);
  for (int y = 0; y < image.height(); ++y) {
    if (image.pixelColor(leftmost, y) == QColor(Qt::red)) {
      EXPECT_NEAR(y, scale.Y.ToPixel(-0.005), 2.0);
      // Pixel rows grow downward, so a third of the way up is subtracted from Bottom.
      EXPECT_NEAR(y, layout.Plot.Bottom - (layout.Plot.Bottom - layout.Plot.Top) / 3.0, 2.0);
    }
  }
  EXPECT_EQ(topmost, layout.Plot.Top + 1);
}

struct TSizeCase {
  const char* Name;
  int Width;
  int Height;
};

class ChartPngSize : public ChartPng, public testing::WithParamInterface<TSizeCase> {};

TEST_P(ChartPngSize, IsTheOneAskedFor) {
  const TSizeCase& c = GetParam();
  const QImage image = Decoded(Writer.Draw({{-0.2, -0.005}, {0.5, 0.004}}, c.Width, c.Height));
  EXPECT_EQ(image.size(), QSize(c.Width, c.Height));
}

INSTANTIATE_TEST_SUITE_P(Sizes, ChartPngSize,
                         testing::Values(TSizeCase{"large", 800, 642}, TSizeCase{"one_pixel", 1, 1},
                                         TSizeCase{"one_row", 1000, 1}),
                         [](const testing::TestParamInfo<TSizeCase>& info) {
                           return info.param.Name;
                         });

}  // namespace
}  // namespace ketrano
