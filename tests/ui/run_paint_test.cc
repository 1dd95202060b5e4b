// When the run command's changes reach the screen: nothing is painted inside the click unless a
// box is open, and the whole result appears at once after it.

#include <QApplication>
#include <QProgressBar>
#include <QTest>
#include <memory>

#include "tests/ui/window_test_support.h"

namespace ketrano::test {
namespace {

class RunPaintTest : public TWindowTest {
 protected:
  RunPaintTest() {
    // Nothing left to paint from the window's first showing.
    QTest::qWait(20);
  }

  // The controls a run changes.
  std::vector<QWidget*> Changed() const {
    return {Form.Chart1, Form.ProgressBar1, Form.Edit8,  Form.Edit9, Form.Edit10,
            Form.Edit11, Form.Edit12,       Form.Edit13, Form.Edit14};
  }
};

TEST_F(RunPaintTest, ThisPlatformPaintsAProgressValueAtOnce) {
  // Otherwise the counts below could not see a paint inside the click.
  TPaintCounter bar(Form.ProgressBar1);
  Form.ProgressBar1->setValue(500);
  EXPECT_EQ(bar.Count, 1) << "QProgressBar::setValue repaints before it returns";
}

TEST_F(RunPaintTest, DefaultRunPaintsNothingInsideTheClickThenEachControlOnce) {
  std::vector<std::unique_ptr<TPaintCounter>> counters;
  for (QWidget* widget : Changed()) counters.push_back(std::make_unique<TPaintCounter>(widget));
  TModalCloser closer;
  QTest::mouseClick(Form.Button1, Qt::LeftButton);
  ASSERT_TRUE(closer.Records().empty());
  ASSERT_EQ(Form.Edit8->text(), "0.66");
  for (std::size_t i = 0; i < counters.size(); ++i) {
    EXPECT_EQ(counters[i]->Count, 0) << Changed()[i]->objectName().toStdString();
  }
  EXPECT_TRUE(QTest::qWaitFor([&] { return counters.front()->Count > 0; }));
  QTest::qWait(20);
  for (std::size_t i = 0; i < counters.size(); ++i) {
    EXPECT_EQ(counters[i]->Count, 1) << Changed()[i]->objectName().toStdString();
  }
}

TEST_F(RunPaintTest, EveryBoxOfARunSeesTheChartPaintedAsTheRunLeftIt) {
  struct TRow {
    const char* Name;
    std::vector<std::pair<QLineEdit*, const char*>> Texts;
    std::vector<std::size_t> PointsAtBoxes;  // the series' length while each box is open
  };
  const std::vector<TRow> rows = {
      {"failed_rule", {{Form.Edit6, "3"}}, {0}},
      {"no_number", {{Form.Edit1, "abc"}}, {0}},
      {"range_error", {{Form.Edit7, "10"}}, {21}},
      {"range_error_then_invalid_operation", {{Form.Edit2, "0"}, {Form.Edit7, "10"}}, {77, 77}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    std::vector<QString> kept;
    for (const auto& [field, text] : row.Texts) {
      kept.push_back(field->text());
      field->setText(QString::fromUtf8(text));
    }
    // An earlier state: points, which the run's first step empties, and a bar position.
    for (int i = 0; i < 5; ++i) Form.Chart1->AppendPoint(0.1 * i, -0.004);
    Form.ProgressBar1->setValue(250);
    QTest::qWait(20);

    // What the chart and the bar showed when they were last painted, and how often they were
    // painted since the last box closed.
    std::size_t chartShows = Form.Series1->Count();
    int barShows = Form.ProgressBar1->value();
    int paintsSinceBox = 0;
    TPaintCounter chart(Form.Chart1, [&] {
      chartShows = Form.Series1->Count();
      ++paintsSinceBox;
    });
    TPaintCounter bar(Form.ProgressBar1, [&] {
      barShows = Form.ProgressBar1->value();
      ++paintsSinceBox;
    });
    std::vector<std::size_t> shownInBoxes;
    TModalCloser closer([&](QWidget* box) {
      EXPECT_TRUE(QTest::qWaitFor([&] {
        return chartShows == Form.Series1->Count() && barShows == Form.ProgressBar1->value();
      })) << "the chart and the bar paint while the box is open";
      shownInBoxes.push_back(chartShows);
      TModalCloser::PressDefault(box);
      paintsSinceBox = 0;
    });
    QTest::mouseClick(Form.Button1, Qt::LeftButton);
    EXPECT_EQ(closer.Records().size(), row.PointsAtBoxes.size());
    EXPECT_EQ(shownInBoxes, row.PointsAtBoxes);
    EXPECT_EQ(paintsSinceBox, 0) << "nothing is painted after the last box until the run ends";
    QTest::qWait(20);
    EXPECT_EQ(chartShows, Form.Series1->Count()) << "the chart shows the run's end";
    EXPECT_EQ(barShows, Form.ProgressBar1->value()) << "and the bar too";
    for (std::size_t i = 0; i < kept.size(); ++i) row.Texts[i].first->setText(kept[i]);
  }
}

}  // namespace
}  // namespace ketrano::test
