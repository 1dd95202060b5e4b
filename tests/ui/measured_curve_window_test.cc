// The measured curve in the window: opened by the chart's menu and by a drop, drawn as markers
// with a legend, removed again, the whole view, the fit into the fields, and the exports.

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <cmath>
#include <set>

#include "chart/chart_png.h"
#include "core/exact_curve.h"
#include "core/figure_table.h"
#include "core/fit.h"
#include "core/parameter_table.h"
#include "core/parameters.h"
#include "core/text_to_float.h"
#include "ui/japanese_messages.h"
#include "formats/measured_curve.h"
#include "tests/ui/window_test_support.h"
#include "ui/fit_box.h"

namespace ketrano::test {
namespace {

class MeasuredCurveTest : public TWindowTest {
 protected:
  MeasuredCurveTest() {
    EXPECT_TRUE(Folder.isValid());
    Form.ChooseOpenFile = [this](const QString&, const QString&, const QString&) {
      return OpenAnswer;
    };
    Form.ChooseSaveFile = [this](const QString&, const QString&, const QString&) {
      return SaveAnswer;
    };
    Form.ShowFitText = [this](const QString& text) { FitTexts.push_back(text.toStdString()); };
    // The fit's dialog, modal, says yes to the choices as they stand.
    Form.ChooseFit = [](const TFitChoices& start) { return start; };
  }
  ~MeasuredCurveTest() override { Form.PopupMenu1->hide(); }

  // Triggers an entry; returns the boxes it showed.
  std::vector<TModalRecord> Trigger(QAction* entry) {
    TModalCloser closer;
    entry->trigger();
    return closer.Records();
  }

  std::vector<TModalRecord> Open(const QString& path) {
    OpenAnswer = path;
    return Trigger(Form.OpenMeasured1);
  }

  void Run() {
    TModalCloser closer;
    QTest::mouseClick(Form.Button1, Qt::LeftButton);
    for (const TModalRecord& box : closer.Records()) ADD_FAILURE() << box.Text.toStdString();
  }

  QString WriteFile(const char* name, const std::string& text) {
    const QString path = Folder.filePath(QString::fromUtf8(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(file.write(text.data(), static_cast<qint64>(text.size())),
              static_cast<qint64>(text.size()));
    return path;
  }

  // The chart as the screen shows it.
  QImage ChartImage() const { return Form.Chart1->grab().toImage(); }

  // Every accepted and measured point inside the plot's frame, at the current view.
  void ExpectEveryPointInside() const {
    const TChartLayout layout = Form.Chart1->Layout();
    const TPlotScale scale = ScaleOf(layout);
    std::vector<TIVPoint> points = Form.ChartPoints();
    const TMeasuredOverlay& measured = Form.Chart1->Measured();
    points.insert(points.end(), measured.Markers.begin(), measured.Markers.end());
    ASSERT_FALSE(points.empty());
    for (const TIVPoint& p : points) {
      const double x = scale.X.ToPixel(p.Voltage), y = scale.Y.ToPixel(p.Current);
      EXPECT_GT(x, layout.Plot.Left) << p.Voltage;
      EXPECT_LT(x, layout.Plot.Right) << p.Voltage;
      EXPECT_GT(y, layout.Plot.Top) << p.Current;
      EXPECT_LT(y, layout.Plot.Bottom) << p.Current;
    }
    // Readable: at least two labels on each axis, no two of them alike.
    for (const TAxisLayout* axis : {&layout.Bottom, &layout.Left}) {
      EXPECT_GE(axis->Labels.size(), 2u);
      std::set<std::string> texts;
      for (const TPlacedText& label : axis->Labels) texts.insert(label.Text);
      EXPECT_EQ(texts.size(), axis->Labels.size());
    }
  }

  QTemporaryDir Folder;
  QString OpenAnswer;
  QString SaveAnswer;
  std::vector<std::string> FitTexts;
};

constexpr const char* k25 = "cell_25cm2.csv";

// --- Opening and removing ---------------------------------------------------------------------

TEST_F(MeasuredCurveTest, AGoodFileShowsItsPointsAsMarkersNamedInTheLegend) {
  EXPECT_FALSE(Form.ClearMeasured1->isEnabled());
  EXPECT_FALSE(Form.FitMeasured1->isEnabled());
  ASSERT_TRUE(Open(DataFile(k25)).empty());
  const std::vector<TIVPoint> expected = PointsOf(k25);
  ASSERT_EQ(expected.size(), 42u) << "the generator writes 42 points";
  const TMeasuredOverlay& shown = Form.Chart1->Measured();
  ASSERT_EQ(shown.Markers.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(shown.Markers[i].Voltage, expected[i].Voltage);
    EXPECT_EQ(shown.Markers[i].Current, expected[i].Current);
  }
  EXPECT_EQ(shown.Legend, k25);
  EXPECT_TRUE(shown.FittedLine.empty());
  EXPECT_TRUE(Form.ClearMeasured1->isEnabled());
  EXPECT_TRUE(Form.FitMeasured1->isEnabled());
  // Markers in the second colour are on the screen once the view holds them.
  Form.ShowWhole1->trigger();
  EXPECT_GT(PixelsOf(ChartImage(), TChart::MeasuredColor()).size(), expected.size());
}

TEST_F(MeasuredCurveTest, MarkersLieBelowTheRedCurveAndLeaveNoTraceWhenRemoved) {
  Run();
  const QImage plain = ChartImage();
  const std::vector<QPoint> red = PixelsOf(plain, Qt::red);
  ASSERT_GT(red.size(), 100u);
  // A measured file of the run's own points: every marker sits on the red line.
  std::string text = "voltage_V,current_A\n";
  for (const TIVPoint& p : Form.ChartPoints()) {
    text += std::to_string(p.Voltage) + "," + std::to_string(p.Current) + "\n";
  }
  ASSERT_TRUE(Open(WriteFile("own.csv", text)).empty());
  const QImage marked = ChartImage();
  EXPECT_EQ(PixelsOf(marked, Qt::red), red) << "the red line is drawn over the markers";
  EXPECT_FALSE(PixelsOf(marked, TChart::MeasuredColor()).empty());
  ASSERT_TRUE(Trigger(Form.ClearMeasured1).empty());
  EXPECT_TRUE(Form.Chart1->Measured().Empty());
  EXPECT_TRUE(Form.MeasuredColumns().Points.empty());
  EXPECT_EQ(ChartImage(), plain);
  // クリア removes them too, with the red line.
  ASSERT_TRUE(Open(DataFile(k25)).empty());
  QTest::mouseClick(Form.Button2, Qt::LeftButton);
  EXPECT_TRUE(Form.Chart1->Measured().Empty());
  EXPECT_FALSE(Form.ClearMeasured1->isEnabled());
}

TEST_F(MeasuredCurveTest, APlainRunsPngIsTheSameBytesAfterAMeasurementCameAndWent) {
  Run();
  TChartPngWriter writer;
  const std::string before = writer.Draw(Form.ChartPoints(), 400, 321, Form.Chart1->View());
  ASSERT_TRUE(Open(DataFile(k25)).empty());
  const std::string with =
      writer.Draw(Form.ChartPoints(), 400, 321, Form.Chart1->View(), Form.Chart1->Measured());
  EXPECT_NE(with, before) << "the markers inside the start view are drawn";
  ASSERT_TRUE(Trigger(Form.ClearMeasured1).empty());
  EXPECT_EQ(writer.Draw(Form.ChartPoints(), 400, 321, Form.Chart1->View(),
                        Form.Chart1->Measured()),
            before);
}

TEST_F(MeasuredCurveTest, ABadFileGivesTheReadersMessageAndLeavesTheChartAsItWas) {
  ASSERT_TRUE(Open(DataFile(k25)).empty());
  struct TCase {
    const char* Name;
    QString Path;
    std::string Message;  // the error box's text
  };
  const std::vector<TCase> cases = {
      // In the window's words; ketrano-cli says "bad.csv:3: not two numbers: '0.2;abc'".
      {"not_numbers", WriteFile("bad.csv", "0,-1\n0.1,-0.9\n0.2;abc\n0.3,-0.7\n"),
       "bad.csv:3: 電圧と電流の二つの数ではありません: '0.2;abc'"},
      {"too_few_points", WriteFile("few.csv", "0,-1\n0.1,-0.9\n"),
       "few.csv: 点が 2 個では合わせられません (少なくとも 5 個要ります)"},
      {"no_sign_convention",
       WriteFile("zigzag.csv", "0,-1\n0.1,-0.5\n0.2,-0.9\n0.3,-0.6\n0.4,-0.8\n"),
       "zigzag.csv: 電圧が上がるにつれて電流が上がるとも下がるとも言えず、電流の符号の向きが決まり"
       "ません."},
      {"missing", Folder.filePath(QStringLiteral("none.csv")), ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::vector<TModalRecord> boxes = Open(c.Path);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Icon, TBoxIcon::Error);
    if (!c.Message.empty()) {
      EXPECT_EQ(boxes[0].Text.toStdString(), c.Message);
    } else {
      EXPECT_TRUE(boxes[0].Text.startsWith("'" + c.Path + "' を開けません: "))
          << boxes[0].Text.toStdString();
    }
    EXPECT_EQ(Form.Chart1->Measured().Markers.size(), 42u);
    EXPECT_EQ(Form.Chart1->Measured().Legend, k25);
  }
}

// Many tracers stop at the last negative current, before the open-circuit voltage.
TEST_F(MeasuredCurveTest, ASweepThatStopsBeforeItsOpenCircuitVoltageShowsItsPoints) {
  const QString path = WriteFile("stops.csv", "0,-1\n0.1,-0.9\n0.2,-0.8\n0.3,-0.7\n0.4,-0.6\n");
  // The curve opens, and the reader's note of it is shown in Japanese.
  const std::vector<TModalRecord> boxes = Open(path);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text.toStdString(),
            "stops.csv: 電流が負から 0 以上に変わらず、曲線が開放電圧に届かないので、測定の Voc と FF "
            "はありません");
  EXPECT_EQ(Form.Chart1->Measured().Markers.size(), 5u);
  EXPECT_EQ(Form.Chart1->Measured().Legend, "stops.csv");
}

// The reader's powers in the window: a file of several curves opens them all, each its own
// style and legend line; the notes are shown; a dark curve is fitted with Jph held at 0 and the
// box says so; currents per cm² are multiplied by the S field.
TEST_F(MeasuredCurveTest, AFileOfScansOpensEachScanWithItsOwnLegendLineAndTheNote) {
  const std::vector<TModalRecord> boxes = Open(DataFile("reader_curves/scans.txt"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text.toStdString(),
            "scans.txt:30: 電圧が折り返すので、掃引ごとに別の曲線として読みました");
  const TChartCurves& curves = Form.Chart1->Curves();
  ASSERT_EQ(curves.Measured.size(), 2u);
  EXPECT_EQ(curves.Measured[0].Legend, "scans.txt (forward)");
  EXPECT_EQ(curves.Measured[1].Legend, "scans.txt (reverse)");
  EXPECT_EQ(curves.Measured[0].Style, 0u);
  EXPECT_EQ(curves.Measured[1].Style, 1u);
  EXPECT_EQ(curves.Measured[0].Markers.size(), 26u);
  EXPECT_EQ(curves.Measured[1].Markers.size(), 26u);
  // Opened again, the file's two curves replace themselves.
  Open(DataFile("reader_curves/scans.txt"));
  EXPECT_EQ(Form.Chart1->Curves().Measured.size(), 2u);
}

TEST_F(MeasuredCurveTest, ADarkCurveIsFittedWithJphHeldAtZeroAndTheBoxSaysSo) {
  Form.Edit1->setText("4");
  Form.Edit7->setText("300");
  const std::vector<TModalRecord> boxes = Open(DataFile("reader_curves/dark_with_zero.txt"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].Text.toStdString().find("dark_with_zero.txt: 暗状態の曲線です"),
            std::string::npos);
  Trigger(Form.FitMeasured1);
  EXPECT_EQ(Form.Edit3->text(), "0");
  ASSERT_EQ(FitTexts.size(), 1u);
  EXPECT_NE(FitTexts[0].find(kDarkHeldText), std::string::npos) << FitTexts[0];
}

TEST_F(MeasuredCurveTest, CurrentsPerSquareCentimetreAreMultipliedByTheAreaField) {
  Form.Edit1->setText("4");
  const std::vector<TModalRecord> boxes =
      Open(DataFile("reader_curves/milliamperes_per_cm2.txt"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].Text.toStdString().find("電流は 1 cm² あたりで、S を掛けて A にします"),
            std::string::npos)
      << boxes[0].Text.toStdString();
  const TMeasuredOverlay& shown = Form.Chart1->Measured();
  ASSERT_EQ(shown.Markers.size(), 26u);
  // The file's first row, -100 mV and 36.0957 mA/cm² in the generator's convention.
  EXPECT_DOUBLE_EQ(shown.Markers[0].Voltage, -0.1);
  EXPECT_DOUBLE_EQ(shown.Markers[0].Current, -36.0957e-3 * 4);
  // Without an area the curve is refused, and the chart keeps what it showed.
  Form.Edit1->setText("x");
  const std::vector<TModalRecord> refused =
      Open(DataFile("reader_curves/milliamperes_per_cm2.txt"));
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_NE(refused[0].Text.toStdString().find("S に正の面積が要ります"), std::string::npos);
  EXPECT_DOUBLE_EQ(Form.Chart1->Measured().Markers[0].Current, -36.0957e-3 * 4);
}

// A drop of files, as the platform delivers it to the window.
class DropTest : public MeasuredCurveTest {
 protected:
  // Returns whether the target took the drag, and the boxes the drop showed. The target is the
  // window (over the chart, which takes no drops) or an edit field; a file manager's drag carries
  // the path as text too.
  std::pair<bool, std::vector<TModalRecord>> Drop(const QList<QUrl>& urls,
                                                  QWidget* target = nullptr) {
    QMimeData data;
    data.setUrls(urls);
    data.setText(urls.front().toString());
    QWidget* receiver = target != nullptr ? target : static_cast<QWidget*>(&Form);
    const QPoint at = target != nullptr ? target->rect().center()
                                        : Form.Chart1->mapTo(&Form, Form.Chart1->rect().center());
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(receiver, &enter);
    if (!enter.isAccepted()) return {false, {}};
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    TModalCloser closer;
    QApplication::sendEvent(receiver, &drop);
    return {true, closer.Records()};
  }
};

TEST_F(DropTest, ADroppedFileOpensAndABadOneShowsTheErrorBoxAtTheDrop) {
  EXPECT_TRUE(Form.acceptDrops());
  const auto good = Drop({QUrl::fromLocalFile(DataFile(k25))});
  EXPECT_TRUE(good.first);
  EXPECT_TRUE(good.second.empty());
  EXPECT_EQ(Form.Chart1->Measured().Markers.size(), 42u);
  const auto bad = Drop({QUrl::fromLocalFile(WriteFile("flat.csv", "0,-1\n0.1,-1\n0.2,-1\n"))});
  EXPECT_TRUE(bad.first);
  ASSERT_EQ(bad.second.size(), 1u);
  EXPECT_TRUE(bad.second[0].Text.startsWith("flat.csv")) << bad.second[0].Text.toStdString();
  EXPECT_EQ(Form.Chart1->Measured().Legend, k25);
  // A file dropped on a field opens too, and the field keeps its text.
  ASSERT_TRUE(Trigger(Form.ClearMeasured1).empty());
  const QString before = Form.Edit1->text();
  const auto onField = Drop({QUrl::fromLocalFile(DataFile(k25))}, Form.Edit1);
  EXPECT_TRUE(onField.first);
  EXPECT_TRUE(onField.second.empty());
  EXPECT_EQ(Form.Edit1->text(), before);
  EXPECT_EQ(Form.Chart1->Measured().Markers.size(), 42u);
  // Two files, or a remote one, are no measured curve: the window does not take them.
  const QUrl file = QUrl::fromLocalFile(DataFile(k25));
  EXPECT_FALSE(Drop({file, file}).first);
  EXPECT_FALSE(Drop({QUrl(QStringLiteral("https://example.org/a.csv"))}).first);
}

// --- The whole view ---------------------------------------------------------------------------

TEST_F(MeasuredCurveTest, ShowWholeHoldsEveryPointWithReadableLabelsAndDragLeadsBack) {
  struct TCase {
    const char* Name;
    std::vector<std::pair<QLineEdit*, const char*>> Fields;  // changed before the run
    const char* Measured;                                    // opened, or none
    bool RunFirst;
  };
  const std::vector<TCase> cases = {
      {"default_run", {}, nullptr, true},
      {"wafer_243cm2",
       {{Form.Edit1, "243"}, {Form.Edit3, "0.04"}, {Form.Edit4, "0.005"}},
       nullptr,
       true},
      {"rtc_like_measured", {}, "rtc_france.csv", false},
      {"measured_25cm2_and_default_run", {}, k25, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    QTest::mouseClick(Form.Button2, Qt::LeftButton);
    const std::array<QLineEdit*, 7> inputs = Form.InputFields();
    const TParameterTexts starts = StartTexts(Form.DecimalSeparator());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      inputs[i]->setText(QString::fromStdString(starts[i]));
    }
    for (const auto& [field, text] : c.Fields) field->setText(QString::fromUtf8(text));
    if (c.RunFirst) Run();
    if (c.Measured != nullptr) {
      ASSERT_TRUE(Open(DataFile(c.Measured)).empty());
    }
    ASSERT_TRUE(Trigger(Form.ShowWhole1).empty());
    ExpectEveryPointInside();
    // The start view is one up-left drag away, as after a zoom.
    const TPlotScale scale = ScaleOf(Form.Chart1->Layout());
    TZoomState zoom = Form.Chart1->Zoom();
    zoom.LeftDrag({300, 250}, {100, 50}, scale);
    EXPECT_EQ(zoom.Ranges(), kFixedRanges);
  }
}

TEST_F(MeasuredCurveTest, HomeOnTheChartShowsTheWholeCurveAndInAFieldMovesTheCursor) {
  Form.Edit1->setText("243");
  Form.Edit3->setText("0.04");
  Form.Edit4->setText("0.005");
  Run();
  Form.Edit3->setFocus();
  Form.Edit3->setCursorPosition(2);
  QTest::keyClick(Form.Edit3, Qt::Key_Home);
  EXPECT_EQ(Form.Edit3->cursorPosition(), 0);
  EXPECT_EQ(Form.Chart1->Zoom().Ranges(), kFixedRanges);
  // A click gives the chart the focus; Home then shows everything. (The offscreen platform
  // activates no window by itself.)
  QApplication::setActiveWindow(&Form);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
  QTest::mouseClick(Form.Chart1, Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_EQ(QApplication::focusWidget(), Form.Chart1);
  QTest::keyClick(Form.Chart1, Qt::Key_Home);
  EXPECT_NE(Form.Chart1->Zoom().Ranges(), kFixedRanges);
  ExpectEveryPointInside();
}

// --- The fit ----------------------------------------------------------------------------------

double FieldValue(const QLineEdit* field, const TDecimalSeparator& separator) {
  return TextToFloat(field->text().toStdString(), separator);
}

TEST_F(MeasuredCurveTest, TheFitFillsTheFieldsWithTextsOfTheFittedValuesAndRuns) {
  ASSERT_TRUE(Open(DataFile(k25)).empty());
  Form.Edit1->setText("25");
  Form.Edit7->setText("300");
  ASSERT_TRUE(Trigger(Form.FitMeasured1).empty());
  // The same fit, made here without the window.
  TFitRequest request;
  request.Points = PointsOf(k25);
  request.S = 25;
  request.T = 300;
  const TFitResult fit = FitCurve(request);
  ASSERT_TRUE(fit.Converged);
  const TDecimalSeparator& separator = Form.DecimalSeparator();
  EXPECT_EQ(FieldValue(Form.Edit2, separator), fit.Cell.Jo);
  EXPECT_EQ(FieldValue(Form.Edit3, separator), fit.Cell.Jph);
  EXPECT_EQ(FieldValue(Form.Edit4, separator), fit.Cell.Rs);
  EXPECT_EQ(FieldValue(Form.Edit5, separator), fit.Cell.Rsh);
  EXPECT_EQ(FieldValue(Form.Edit6, separator), fit.Cell.n);
  EXPECT_EQ(Form.Edit1->text(), "25");
  EXPECT_EQ(Form.Edit7->text(), "300");
  // Near the parameters the file was made from (make_cell_25cm2.cc), within its noise.
  EXPECT_NEAR(fit.Cell.Jph, 0.0304, 0.0003);
  EXPECT_NEAR(fit.Cell.n, 1.4, 0.1);
  // The run of 実行 followed: the red line and the results are there.
  EXPECT_GT(Form.Series1->Count(), 50u);
  EXPECT_NE(Form.Edit9->text(), " ");
  // The fitted line spans the measured voltages; each measured point has its fitted current.
  const TMeasuredOverlay& shown = Form.Chart1->Measured();
  ASSERT_EQ(shown.FittedLine.size(), 200u);
  EXPECT_EQ(shown.FittedLine.front().Voltage, -0.2);
  EXPECT_EQ(shown.FittedLine.back().Voltage, request.Points.back().Voltage);
  ASSERT_EQ(Form.MeasuredColumns().FittedCurrents.size(), request.Points.size());
  for (std::size_t i = 0; i < request.Points.size(); ++i) {
    EXPECT_NEAR(Form.MeasuredColumns().FittedCurrents[i], request.Points[i].Current, 2e-3);
  }
  ASSERT_EQ(FitTexts.size(), 1u);
  const std::string& box = FitTexts[0];
  for (const char* part : {"測定データ: cell_25cm2.csv", "点の数: 42", "Jo = ", " ± ", "RMSE = ",
                           "合わせた曲線", "Voc [V]", "η [%]"}) {
    EXPECT_NE(box.find(part), std::string::npos) << part << "\n" << box;
  }
  EXPECT_EQ(box.find(kFieldsUnchanged), std::string::npos);
  // The picture of the whole: the markers on the fitted line, the red line of the fitted cell.
  ASSERT_TRUE(Trigger(Form.ShowWhole1).empty());
  ExpectEveryPointInside();
  QTest::qWait(50);
  ASSERT_TRUE(
      Form.grab().save(QString::fromStdString(OutputPath("ketrano_window_measured_fit.png"))));
}

TEST_F(MeasuredCurveTest, AFitThatFailsOrIsNotDeterminedChangesNoField) {
  struct TCase {
    const char* Name;
    std::string Text;  // the measured file
    std::vector<std::pair<QLineEdit*, const char*>> Fields;
    std::string Expected;  // in the fit's box, or the message box's text
    bool FitBox;
  };
  const std::vector<TCase> cases = {
      // A straight line: no diode in it to find.
      {"resistor", "-0.2,-0.07\n-0.1,-0.06\n0,-0.05\n0.1,-0.04\n0.2,-0.03\n0.3,-0.02\n0.4,-0.01\n"
                   "0.5,0\n0.6,0.01\n",
       {}, kFieldsUnchanged, true},
      {"temperature_rule", "", {{Form.Edit7, "0"}}, " T エラー　", false},
      {"area_rule", "", {{Form.Edit1, "-1"}}, " S エラー　", false},
      // The error box, as a run shows a text that is no double (with the box's full stop).
      {"area_not_a_number", "", {{Form.Edit1, "abc"}}, "'abc' は浮動小数点数ではありません.",
       false},
      {"temperature_overflow", "", {{Form.Edit7, "1e309"}}, "浮動小数点数のオーバーフロー.",
       false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FitTexts.clear();
    ASSERT_TRUE(Open(c.Text.empty() ? DataFile(k25) : WriteFile("case.csv", c.Text)).empty());
    const TParameterTexts starts = StartTexts(Form.DecimalSeparator());
    const std::array<QLineEdit*, 7> inputs = Form.InputFields();
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      inputs[i]->setText(QString::fromStdString(starts[i]));
    }
    for (const auto& [field, text] : c.Fields) field->setText(QString::fromUtf8(text));
    std::array<QString, 7> before;
    for (std::size_t i = 0; i < inputs.size(); ++i) before[i] = inputs[i]->text();
    const std::vector<TModalRecord> boxes = Trigger(Form.FitMeasured1);
    for (std::size_t i = 0; i < inputs.size(); ++i) EXPECT_EQ(inputs[i]->text(), before[i]) << i;
    EXPECT_TRUE(Form.Chart1->Measured().FittedLine.empty());
    EXPECT_EQ(Form.Series1->Count(), 0u) << "no run";
    if (c.FitBox) {
      ASSERT_EQ(FitTexts.size(), 1u);
      EXPECT_NE(FitTexts[0].find(c.Expected), std::string::npos) << FitTexts[0];
      EXPECT_TRUE(boxes.empty());
    } else {
      EXPECT_TRUE(FitTexts.empty());
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].Text.toStdString(), c.Expected);
    }
  }
}

// Words of three or more ASCII letters in `text`, which a Japanese message has none of but for
// the names it gives (a file's, RMSE).
std::vector<std::string> EnglishWords(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : text + " ") {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      word += c;
      continue;
    }
    if (word.size() >= 3) words.push_back(word);
    word.clear();
  }
  return words;
}

// 36 cells in series, each of n 1.2, as one diode: a module's curve is a cell's with 36 times
// the ideality factor and the resistances.
TEST_F(MeasuredCurveTest, AModulesCurveIsRefusedSayingWhyInJapanese) {
  TCellParameters module{243, 1e-12, 0.04, 36 * 0.005, 36 * 20.0, 36 * 1.2, 298};
  const TExactCurve curve(CircuitOf(module));
  std::string text = "# V, I\n";
  for (int i = 0; i <= 62; ++i) {  // -1 V to 30 V, past its Voc of about 27 V
    const double v = -1 + 0.5 * i;
    text += std::to_string(v) + "," + std::to_string(curve.Current(v)) + "\n";
  }
  ASSERT_TRUE(Open(WriteFile("module.csv", text)).empty());
  Form.Edit1->setText("243");
  Form.Edit7->setText("298");
  const std::array<QLineEdit*, 7> inputs = Form.InputFields();
  std::array<QString, 7> before;
  for (std::size_t i = 0; i < inputs.size(); ++i) before[i] = inputs[i]->text();
  ASSERT_TRUE(Trigger(Form.FitMeasured1).empty());
  for (std::size_t i = 0; i < inputs.size(); ++i) EXPECT_EQ(inputs[i]->text(), before[i]) << i;
  ASSERT_EQ(FitTexts.size(), 1u);
  const std::string& box = FitTexts[0];
  const std::size_t refusal = box.find("合わせた n = 43");
  ASSERT_NE(refusal, std::string::npos) << box;
  const std::string why = box.substr(refusal);
  EXPECT_NE(why.find("は入力欄の範囲 1 ～ 2 の外です。\nセルを直列につないだモジュールの曲線かもしれ"
                     "ません"),
            std::string::npos)
      << why;
  EXPECT_NE(why.find(kFieldsUnchanged), std::string::npos);
  EXPECT_TRUE(EnglishWords(why).empty()) << why;
  // Elsewhere only symbols and names.
  std::set<std::string> names = {"RMSE", "module", "csv"};
  for (const TParameter& p : kParameters) names.insert(std::string(p.Symbol));
  for (const TFigure& f : kFigures) names.insert(std::string(f.Symbol));
  for (const std::string& word : EnglishWords(box)) {
    EXPECT_TRUE(names.contains(word)) << word << "\n" << box;
  }
}

TEST_F(MeasuredCurveTest, TheFitsBoxShowsTheTextAndCopiesIt) {
  Form.ShowFitText = [this](const QString& text) {
    TFitBox box(text, &Form);
    box.exec();
  };
  ASSERT_TRUE(Open(DataFile(k25)).empty());
  Form.Edit1->setText("25");
  QString shown;
  TModalCloser closer([&shown](QWidget* modal) {
    auto* box = qobject_cast<TFitBox*>(modal);
    if (box == nullptr) {
      modal->close();
      return;
    }
    shown = box->Text();
    box->CopyButton()->click();
    TModalCloser::PressDefault(modal);
  });
  Form.FitMeasured1->trigger();
  ASSERT_EQ(closer.Records().size(), 1u);
  EXPECT_EQ(closer.Records()[0].Title.toStdString(), kFitBoxCaption);
  EXPECT_TRUE(shown.startsWith("測定データ: cell_25cm2.csv\n"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), shown);
}

// --- The exports ------------------------------------------------------------------------------

TEST_F(MeasuredCurveTest, ExportsCarryTheMeasuredPointsAndTheFittedCurrent) {
  ASSERT_TRUE(Open(DataFile(k25)).empty());
  Form.Edit1->setText("25");
  ASSERT_TRUE(Trigger(Form.FitMeasured1).empty());
  const std::vector<TIVPoint> measured = PointsOf(k25);
  const std::size_t rows = std::max(Form.ChartPoints().size(), measured.size());
  // The clipboard: a header of five columns, then one line per row of the longer side.
  ASSERT_TRUE(Trigger(Form.CopyPoints1).empty());
  const QStringList lines = QGuiApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(static_cast<std::size_t>(lines.size()), rows + 1);
  EXPECT_EQ(lines[0].split('\t').size(), 5);
  const QStringList first = lines[1].split('\t');
  ASSERT_EQ(first.size(), 5);
  EXPECT_EQ(TextToFloat(first[2].toStdString(), Form.DecimalSeparator()), measured[0].Voltage);
  EXPECT_EQ(TextToFloat(first[3].toStdString(), Form.DecimalSeparator()), measured[0].Current);
  EXPECT_EQ(TextToFloat(first[4].toStdString(), Form.DecimalSeparator()),
            Form.MeasuredColumns().FittedCurrents[0]);
  // The CSV file.
  SaveAnswer = Folder.filePath(QStringLiteral("all.csv"));
  ASSERT_TRUE(Trigger(Form.SaveCsv1).empty());
  QFile csv(SaveAnswer);
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  const QList<QByteArray> csvLines = csv.readAll().split('\n');
  EXPECT_EQ(csvLines[0].toStdString(),
            "voltage_V,current_A,power_W,measured_voltage_V,measured_current_A,fitted_current_A");
  EXPECT_EQ(static_cast<std::size_t>(csvLines.size()), rows + 2) << "the last line ends in \\n";
  // The picture is what the chart shows: markers and fitted line included.
  SaveAnswer = Folder.filePath(QStringLiteral("all.png"));
  ASSERT_TRUE(Trigger(Form.SavePng1).empty());
  QFile png(SaveAnswer);
  ASSERT_TRUE(png.open(QIODevice::ReadOnly));
  const QImage picture = QImage::fromData(png.readAll());
  EXPECT_EQ(picture.convertToFormat(QImage::Format_RGB32),
            ChartImage().convertToFormat(QImage::Format_RGB32));
  EXPECT_FALSE(PixelsOf(picture, TChart::MeasuredColor()).empty());
}

}  // namespace
}  // namespace ketrano::test
