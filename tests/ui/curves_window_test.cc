// The curves beside the run in the window: several measured curves at once (by the menu and by a
// drop), each in its style with its legend line, the choice by a click on it, the view they
// bring, a ninth refused; kept runs; the family of exact curves through its dialog; parameter
// files saved and opened; and the exports of all of them.

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <string>
#include <vector>

#include "chart/chart_png.h"
#include "core/exact_curve.h"
#include "core/parameters.h"
#include "formats/parameter_file.h"
#include "tests/support/parameter_files.h"
#include "tests/ui/file_conditions.h"
#include "tests/ui/window_test_support.h"
#include "ui/family_dialog.h"

namespace ketrano::test {
namespace {

// A measured file of a 25 cm² cell's exact curve, -0.2 V to 0.7 V by 20 mV.
std::string CurveText(double jph) {
  const TExactCurve curve(CircuitOf(TCellParameters{25, 4e-9, jph, 0.04, 60, 1.4, 300}));
  std::string text = "# V, I\n";
  for (int i = 0; i <= 45; ++i) {
    const double v = -0.2 + 0.02 * i;
    text += std::to_string(v) + "," + std::to_string(curve.Current(v)) + "\n";
  }
  return text;
}

class CurvesWindowTest : public TWindowTest {
 protected:
  CurvesWindowTest() {
    EXPECT_TRUE(Folder.isValid());
    Form.ChooseOpenFile = [this](const QString&, const QString&, const QString&) {
      return TChosenFiles(OpenAnswers);
    };
    Form.ChooseSaveFile = [this](const QString& caption, const QString& fileName,
                                 const QString&) {
      SaveCalls.push_back(caption + " " + QFileInfo(fileName).fileName());
      return SaveAnswer;
    };
    Form.ChooseParameterFile = [this](const QString&, const QString&, const QString&) {
      return ParameterAnswer;
    };
    Form.ShowFitText = [this](const QString& text) { FitTexts.push_back(text.toStdString()); };
    Form.ChooseFit = [](const TFitChoices& start) { return start; };
  }
  ~CurvesWindowTest() override { Form.PopupMenu1->hide(); }

  std::vector<TModalRecord> Trigger(QAction* entry, TModalCloser::TAction action =
                                                        TModalCloser::PressDefault) {
    TModalCloser closer(std::move(action));
    entry->trigger();
    return closer.Records();
  }

  std::vector<TModalRecord> Open(const QStringList& paths) {
    OpenAnswers = paths;
    return Trigger(Form.OpenMeasured1);
  }

  void Run() {
    TModalCloser closer;
    QTest::mouseClick(Form.Button1, Qt::LeftButton);
    for (const TModalRecord& box : closer.Records()) ADD_FAILURE() << box.Text.toStdString();
  }

  QString WriteFile(const QString& name, const std::string& text) {
    const QString path = Folder.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(file.write(text.data(), static_cast<qint64>(text.size())),
              static_cast<qint64>(text.size()));
    return path;
  }

  // Measured files of cells that differ in their photocurrent, named curve0.csv, curve1.csv…
  QStringList CurveFiles(int count, int first = 0) {
    QStringList paths;
    for (int i = first; i < first + count; ++i) {
      paths << WriteFile(QStringLiteral("curve%1.csv").arg(i), CurveText(0.0304 - 0.001 * i));
    }
    return paths;
  }

  QImage ChartImage() const { return Form.Chart1->grab().toImage(); }

  // Every accepted point and every point of every curve inside the plot's frame.
  void ExpectEveryPointInside() const {
    const TChartLayout layout = Form.Chart1->Layout();
    const TPlotScale scale = ScaleOf(layout);
    std::vector<TIVPoint> points = CurvePoints(Form.Chart1->Curves());
    const std::vector<TIVPoint> run = Form.ChartPoints();
    points.insert(points.end(), run.begin(), run.end());
    ASSERT_FALSE(points.empty());
    for (const TIVPoint& p : points) {
      const double x = scale.X.ToPixel(p.Voltage), y = scale.Y.ToPixel(p.Current);
      EXPECT_TRUE(x > layout.Plot.Left && x < layout.Plot.Right) << p.Voltage;
      EXPECT_TRUE(y > layout.Plot.Top && y < layout.Plot.Bottom) << p.Current;
    }
  }

  // Clicks the legend's line at `row` (the middle of its text).
  void ClickLegendRow(std::size_t row) {
    const TLegendRowsLayout legend = Form.Chart1->LegendLayout();
    ASSERT_LT(row, legend.Rows.size());
    const TPixelRect& text = legend.Rows[row].Text;
    QTest::mouseClick(Form.Chart1, Qt::LeftButton, {},
                      QPoint((text.Left + text.Right) / 2, (text.Top + text.Bottom) / 2));
  }

  std::vector<std::string> Legends() const {
    std::vector<std::string> texts;
    for (const TLegendEntry& entry : LegendEntries(Form.Chart1->Curves(), true)) {
      texts.push_back(entry.Text);
    }
    return texts;
  }

  QTemporaryDir Folder;
  QStringList OpenAnswers;
  QString SaveAnswer;
  QString ParameterAnswer;
  QStringList SaveCalls;
  std::vector<std::string> FitTexts;
};

// --- Several measured curves ------------------------------------------------------------------

TEST_F(CurvesWindowTest, ThreeFilesAtOnceEachInItsStyleWithALegendLineAndBroughtIntoView) {
  ASSERT_TRUE(Open(CurveFiles(3)).empty());
  const TChartCurves& curves = Form.Chart1->Curves();
  ASSERT_EQ(curves.Measured.size(), 3u);
  EXPECT_EQ(Legends(), (std::vector<std::string>{"curve0.csv", "curve1.csv", "curve2.csv"}));
  const QImage image = ChartImage();
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(curves.Measured[i].Style, i);
    EXPECT_EQ(curves.Measured[i].Markers.size(), 46u);
    // Markers of their own colour on the screen, not the legend's alone.
    EXPECT_GT(PixelsOf(image, TChart::CurveColor(i)).size(), 46u);
  }
  // A 25 cm² cell's 0.76 A lies far outside the start view: the view holds them all now.
  EXPECT_NE(Form.Chart1->Zoom().Ranges(), kFixedRanges);
  ExpectEveryPointInside();
  // Three legend lines, one under the other.
  const TLegendRowsLayout legend = Form.Chart1->LegendLayout();
  ASSERT_EQ(legend.Rows.size(), 3u);
  EXPECT_GT(legend.Rows[2].Row.Top, legend.Rows[0].Row.Bottom);
  // The fit works on the last opened; the entries say so.
  EXPECT_EQ(Form.Curves().Target(), 2u);
  EXPECT_EQ(Form.FitMeasured1->text(), "測定データに合わせる: curve2.csv");
  EXPECT_EQ(Form.ClearMeasured1->text(), "測定データを消す: すべて");
  // Opening one of them again reads it in its place and style, and it is the last opened.
  ASSERT_TRUE(Open({Folder.filePath("curve0.csv")}).empty());
  EXPECT_EQ(Legends(), (std::vector<std::string>{"curve1.csv", "curve2.csv", "curve0.csv"}));
  EXPECT_EQ(Form.Chart1->Curves().Measured.back().Style, 0u);
  EXPECT_EQ(Form.FitMeasured1->text(), "測定データに合わせる: curve0.csv");
  // 測定データを消す without a choice removes them all, and the start view returns.
  ASSERT_TRUE(Trigger(Form.ClearMeasured1).empty());
  EXPECT_TRUE(Form.Chart1->Curves().Empty());
  EXPECT_EQ(Form.Chart1->Zoom().Ranges(), kFixedRanges);
  EXPECT_EQ(Form.ClearMeasured1->text(), "測定データを消す");
}

TEST_F(CurvesWindowTest, ANinthCurveIsRefusedWithAMessageAndTheChartStaysAsItWas) {
  ASSERT_TRUE(Open(CurveFiles(8)).empty());
  const QImage eight = ChartImage();
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_FALSE(PixelsOf(eight, TChart::CurveColor(i)).empty()) << i;
  }
  const std::vector<TModalRecord> boxes = Open(CurveFiles(1, 8));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Icon, TBoxIcon::Error);
  EXPECT_EQ(boxes[0].Text.toStdString(),
            "測定データは 8 本までしか表示できないため、開けません (表示中 8 本、開くファイル 1 本)");
  EXPECT_EQ(Form.Chart1->Curves().Measured.size(), 8u);
  EXPECT_EQ(ChartImage(), eight);
  // With the chosen one removed there is room again.
  ClickLegendRow(5);
  ASSERT_EQ(Form.Curves().Chosen(), 5u);
  ASSERT_TRUE(Trigger(Form.ClearMeasured1).empty());
  ASSERT_TRUE(Open(CurveFiles(1, 8)).empty());
  EXPECT_EQ(Form.Chart1->Curves().Measured.back().Style, 5u) << "the style set free";
}

TEST_F(CurvesWindowTest, AClickOnALegendLineChoosesTheCurveForTheFitAndForRemoval) {
  ASSERT_TRUE(Open(CurveFiles(2)).empty());
  Form.Edit1->setText("25");
  const TLegendRowsLayout legend = Form.Chart1->LegendLayout();
  ASSERT_EQ(legend.Rows.size(), 2u);
  const QPoint frame(legend.Rows[0].Row.Left, (legend.Rows[0].Row.Top + legend.Rows[0].Row.Bottom) / 2);
  const QColor before = ChartImage().pixelColor(frame);
  ClickLegendRow(0);
  EXPECT_EQ(Form.Curves().Chosen(), 0u);
  // The chosen line is framed in its curve's colour.
  EXPECT_NE(before, TChart::CurveColor(0));
  EXPECT_EQ(ChartImage().pixelColor(frame), TChart::CurveColor(0));
  EXPECT_EQ(Form.FitMeasured1->text(), "測定データに合わせる: curve0.csv");
  EXPECT_EQ(Form.ClearMeasured1->text(), "測定データを消す: curve0.csv");
  // The fit works on the chosen curve, not on the last opened.
  ASSERT_TRUE(Trigger(Form.FitMeasured1).empty());
  ASSERT_EQ(FitTexts.size(), 1u);
  EXPECT_EQ(FitTexts[0].rfind("測定データ: curve0.csv\n", 0), 0u) << FitTexts[0];
  EXPECT_EQ(Form.Chart1->Curves().Measured[0].FittedLine.size(), 200u);
  EXPECT_TRUE(Form.Chart1->Curves().Measured[1].FittedLine.empty());
  EXPECT_EQ(Form.MeasuredColumns().FittedCurrents.size(), 46u);
  // A second click takes the choice back; a drag that starts on the legend zooms instead.
  ClickLegendRow(0);
  EXPECT_FALSE(Form.Curves().Chosen());
  const QPoint start(legend.Rows[1].Text.Left, legend.Rows[1].Text.Top);
  QTest::mousePress(Form.Chart1, Qt::LeftButton, {}, start);
  QTest::mouseMove(Form.Chart1, start + QPoint(60, 60));
  QTest::mouseRelease(Form.Chart1, Qt::LeftButton, {}, start + QPoint(60, 60));
  EXPECT_FALSE(Form.Curves().Chosen());
  const TChartRanges zoomed = Form.Chart1->Zoom().Ranges();
  // 測定データを消す removes the chosen curve only; the zoomed view stays.
  ClickLegendRow(1);
  ASSERT_EQ(Form.Curves().Chosen(), 1u);
  ASSERT_TRUE(Trigger(Form.ClearMeasured1).empty());
  EXPECT_EQ(Legends(), (std::vector<std::string>{"curve0.csv"}));
  EXPECT_FALSE(Form.Curves().Chosen());
  ASSERT_TRUE(Trigger(Form.ClearMeasured1).empty());
  EXPECT_EQ(Form.Chart1->Zoom().Ranges(), zoomed) << "changed by hand since it was brought";
}

// A drop of files, as the platform delivers it to the window.
std::pair<bool, std::vector<TModalRecord>> Drop(TForm1& form, const QStringList& paths) {
  QMimeData data;
  QList<QUrl> urls;
  for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
  data.setUrls(urls);
  const QPoint at = form.Chart1->mapTo(&form, form.Chart1->rect().center());
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&form, &enter);
  if (!enter.isAccepted()) return {false, {}};
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  TModalCloser closer;
  QApplication::sendEvent(&form, &drop);
  return {true, closer.Records()};
}

TEST_F(CurvesWindowTest, DroppingSeveralFilesOpensThemAllAndABadOneAmongThemOpensNone) {
  const QStringList three = CurveFiles(3);
  const QString bad = WriteFile("bad.csv", "0,-1\n0.1,-0.9\n0.2;abc\n");
  const auto refused = Drop(Form, {three[0], bad, three[1]});
  ASSERT_TRUE(refused.first);
  ASSERT_EQ(refused.second.size(), 1u);
  EXPECT_EQ(refused.second[0].Text.toStdString(),
            "bad.csv:3: 電圧と電流の二つの数ではありません: '0.2;abc'");
  EXPECT_TRUE(Form.Chart1->Curves().Empty()) << "every file is read before any is shown";
  const auto taken = Drop(Form, three);
  ASSERT_TRUE(taken.first);
  EXPECT_TRUE(taken.second.empty());
  EXPECT_EQ(Legends(), (std::vector<std::string>{"curve0.csv", "curve1.csv", "curve2.csv"}));
  // Six more would make nine: none of them is shown.
  const auto nine = Drop(Form, CurveFiles(6, 3));
  ASSERT_EQ(nine.second.size(), 1u);
  EXPECT_EQ(nine.second[0].Text.toStdString(),
            "測定データは 8 本までしか表示できないため、開けません (表示中 3 本、開くファイル 6 本)");
  EXPECT_EQ(Form.Chart1->Curves().Measured.size(), 3u);
}

// --- Kept runs --------------------------------------------------------------------------------

TEST_F(CurvesWindowTest, AKeptRunStaysAsAThinLineNamedByWhatDiffersFromTheNextRun) {
  EXPECT_FALSE(Form.KeepRun1->isEnabled()) << "no red line yet";
  EXPECT_FALSE(Form.ClearKeptAndFamily1->isEnabled());
  Run();
  TChartPngWriter writer;
  const std::string plain = writer.Draw(Form.ChartPoints(), 400, 321, Form.Chart1->View());
  const std::vector<TIVPoint> first = Form.ChartPoints();
  ASSERT_TRUE(Form.KeepRun1->isEnabled());
  ASSERT_TRUE(Trigger(Form.KeepRun1).empty());
  EXPECT_TRUE(Form.ClearKeptAndFamily1->isEnabled());
  Form.Edit4->setText("100");
  Run();
  EXPECT_EQ(Legends(), (std::vector<std::string>{"今の曲線", "残した曲線 1: Rs = 10"}));
  const TChartCurves& curves = Form.Chart1->Curves();
  ASSERT_EQ(curves.Lines.size(), 1u);
  ASSERT_EQ(curves.Lines[0].Points.size(), first.size());
  EXPECT_EQ(curves.Lines[0].Points.back().Current, first.back().Current);
  // Drawn in its colour beside the red line of the new run, which stays above it.
  const QImage image = ChartImage();
  EXPECT_GT(PixelsOf(image, TChart::CurveColor(curves.Lines[0].Style)).size(), 100u);
  EXPECT_GT(PixelsOf(image, Qt::red).size(), 100u);
  // In the exports too.
  ASSERT_TRUE(Trigger(Form.CopyPoints1).empty());
  EXPECT_EQ(QGuiApplication::clipboard()->text().section('\n', 0, 0),
            "電圧 [V]\t電流 [A]\t残した曲線の電圧 [V]\t残した曲線の電流 [A]");
  // Removed by its entry; a plain run's picture is the same bytes again.
  ASSERT_TRUE(Trigger(Form.ClearKeptAndFamily1).empty());
  EXPECT_TRUE(Form.Chart1->Curves().Empty());
  Form.Edit4->setText("10");
  Run();
  EXPECT_EQ(writer.Draw(Form.ChartPoints(), 400, 321, Form.Chart1->View(), Form.Chart1->Curves()),
            plain);
  // クリア removes kept runs too.
  ASSERT_TRUE(Trigger(Form.KeepRun1).empty());
  QTest::mouseClick(Form.Button2, Qt::LeftButton);
  EXPECT_TRUE(Form.Curves().Kept().empty());
}

TEST_F(CurvesWindowTest, ANinthKeptRunIsRefusedWithAMessage) {
  Run();
  for (std::size_t i = 0; i < kMostKeptRuns; ++i) ASSERT_TRUE(Trigger(Form.KeepRun1).empty());
  const std::vector<TModalRecord> boxes = Trigger(Form.KeepRun1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text.toStdString(),
            "曲線は 8 本までしか残せません (「残した曲線と曲線群を消す」で消せます)");
  EXPECT_EQ(Form.Curves().Kept().size(), kMostKeptRuns);
}

// --- The family -------------------------------------------------------------------------------

// Closes the family's dialog after `fill` has set its fields, by OK or by キャンセル.
TModalCloser::TAction FamilyDialogAction(std::function<void(TFamilyDialog&)> fill, bool ok,
                                         std::vector<std::string>* seen = nullptr) {
  return [fill = std::move(fill), ok, seen](QWidget* modal) {
    auto* dialog = qobject_cast<TFamilyDialog*>(modal);
    if (dialog == nullptr) {
      TModalCloser::PressDefault(modal);
      return;
    }
    if (seen != nullptr) {
      const TFamilyTexts texts = dialog->Texts();
      *seen = {texts.Irradiances, texts.Temperatures, texts.Alpha,
               dialog->AlphaField()->isEnabled() ? "alpha enabled" : "alpha disabled"};
    }
    fill(*dialog);
    QTest::mouseClick(ok ? dialog->OkButton() : dialog->CancelButton(), Qt::LeftButton);
  };
}

TEST_F(CurvesWindowTest, TheFamilysDialogDrawsACurvePerIrradianceOrTemperature) {
  std::vector<std::string> seen;
  // The dialog's start: the irradiances at the cell's T, α not asked for.
  std::vector<TModalRecord> boxes =
      Trigger(Form.CurveFamily1, FamilyDialogAction([](TFamilyDialog&) {}, true, &seen));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Title.toStdString(), kFamilyDialogCaption);
  EXPECT_EQ(seen, (std::vector<std::string>{"200, 400, 600, 800, 1000", "275, 300, 325, 350",
                                            "0.05", "alpha disabled"}));
  EXPECT_EQ(Legends(), (std::vector<std::string>{"G = 200 W/m²", "G = 400 W/m²", "G = 600 W/m²",
                                                 "G = 800 W/m²", "G = 1000 W/m²"}));
  const TChartCurves& curves = Form.Chart1->Curves();
  const QImage image = ChartImage();
  for (const TLineOverlay& line : curves.Lines) {
    SCOPED_TRACE(line.Legend);
    EXPECT_EQ(line.Dash, TLineDash::Dash);
    EXPECT_FALSE(PixelsOf(image, TChart::CurveColor(line.Style)).empty());
  }
  // The default cell's family lies in the start view: the view stays.
  EXPECT_EQ(Form.Chart1->Zoom().Ranges(), kFixedRanges);
  // Temperatures with another α; the dialog starts with the texts of the last family.
  boxes = Trigger(Form.CurveFamily1, FamilyDialogAction(
                                         [](TFamilyDialog& dialog) {
                                           dialog.TemperatureButton()->click();
                                           dialog.AlphaField()->setText("0.1");
                                         },
                                         true));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(Legends(),
            (std::vector<std::string>{"T = 275 K", "T = 300 K", "T = 325 K", "T = 350 K"}));
  boxes = Trigger(Form.CurveFamily1, FamilyDialogAction([](TFamilyDialog&) {}, false, &seen));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(seen[2], "0.1");
  EXPECT_EQ(seen[3], "alpha enabled");
  EXPECT_EQ(Legends().size(), 4u) << "キャンセル changes nothing";
  // The family's curves are in the CSV, named.
  SaveAnswer = Folder.filePath("family.csv");
  ASSERT_TRUE(Trigger(Form.SaveCsv1).empty());
  QFile csv(SaveAnswer);
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  EXPECT_EQ(csv.readLine().toStdString(),
            "voltage_V,current_A,power_W,family_voltage_V (T = 275 K),family_current_A (T = 275 K),"
            "family_voltage_V (T = 300 K),family_current_A (T = 300 K),"
            "family_voltage_V (T = 325 K),family_current_A (T = 325 K),"
            "family_voltage_V (T = 350 K),family_current_A (T = 350 K)\n");
  ASSERT_TRUE(Trigger(Form.ClearKeptAndFamily1).empty());
  EXPECT_TRUE(Form.Chart1->Curves().Empty());
}

TEST_F(CurvesWindowTest, AFamilyOfABadCellOrBadValuesShowsWhyAndChangesNothing) {
  struct TCase {
    const char* Name;
    std::function<void(TFamilyDialog&)> Fill;
    std::pair<QLineEdit*, const char*> Field;  // changed before
    std::string Message;
  };
  const std::vector<TCase> cases = {
      {"no_number", [](TFamilyDialog& d) { d.IrradianceField()->setText("200, x"); },
       {nullptr, ""}, "'x' は浮動小数点数ではありません."},
      {"zero", [](TFamilyDialog& d) { d.IrradianceField()->setText("0"); }, {nullptr, ""},
       "G = 0 W/m²: 照度 G は正の有限な値でなければなりません."},
      {"cell_rule", [](TFamilyDialog&) {}, {Form.Edit7, "0"}, " T エラー　"},
      {"cell_text", [](TFamilyDialog&) {}, {Form.Edit1, "abc"}, "'abc' は浮動小数点数ではありません."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TParameterTexts starts = StartTexts(Form.DecimalSeparator());
    for (std::size_t i = 0; i < starts.size(); ++i) {
      Form.InputFields()[i]->setText(QString::fromStdString(starts[i]));
    }
    if (c.Field.first != nullptr) c.Field.first->setText(c.Field.second);
    const std::vector<TModalRecord> boxes =
        Trigger(Form.CurveFamily1, FamilyDialogAction(c.Fill, true));
    ASSERT_EQ(boxes.size(), 2u) << "the dialog, then the reason";
    EXPECT_EQ(boxes[1].Text.toStdString(), c.Message);
    EXPECT_TRUE(Form.Chart1->Curves().Empty());
  }
}

// --- Parameter files --------------------------------------------------------------------------

QByteArray Bytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(CurvesWindowTest, AParameterSetIsSavedAndOpenedAsTheFieldsHeldIt) {
  const std::vector<std::pair<QLineEdit*, const char*>> texts = {
      {Form.Edit1, "25"},  {Form.Edit2, "4.028924860168883e-09"}, {Form.Edit3, "0.0304"},
      {Form.Edit4, "0.04"}, {Form.Edit5, "60"}, {Form.Edit6, "1.4"}};
  for (const auto& [field, text] : texts) field->setText(text);
  const TParameterTexts saved = Form.InputTexts();
  SaveAnswer = Folder.filePath("cell.json");
  ASSERT_TRUE(Trigger(Form.SaveParameters1).empty());
  EXPECT_EQ(SaveCalls, QStringList{"パラメータを保存 ketrano-parameters.json"});
  EXPECT_EQ(Bytes(SaveAnswer).toStdString(), ParameterFileText(saved));
  // Other texts, then the file: the fields hold the saved texts again, and the run follows.
  const TParameterTexts starts = StartTexts(Form.DecimalSeparator());
  for (std::size_t i = 0; i < starts.size(); ++i) {
    Form.InputFields()[i]->setText(QString::fromStdString(starts[i]));
  }
  ParameterAnswer = SaveAnswer;
  ASSERT_TRUE(Trigger(Form.OpenParameters1).empty());
  EXPECT_EQ(Form.InputTexts(), saved);
  EXPECT_GT(Form.Series1->Count(), 10u) << "run";
  EXPECT_NE(Form.Edit9->text(), " ");
  // A save that cannot be written leaves no file and says why.
  const QString readOnly = ReadOnlyFolder(Folder);
  SaveAnswer = readOnly + "/cell.json";
  std::vector<TModalRecord> boxes;
  {
    TWithoutFileOverride asUser;
    ASSERT_FALSE(CanCreateIn(readOnly)) << "the folder could not be made read-only";
    boxes = Trigger(Form.SaveParameters1);
  }
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].Text.startsWith("'" + SaveAnswer + "' に保存できません: "))
      << boxes[0].Text.toStdString();
  EXPECT_TRUE(Listing(readOnly).isEmpty());
  MakeWritable(readOnly);
}

TEST_F(CurvesWindowTest, AFileOfAnotherVersionOrABrokenOneIsRefusedInJapanese) {
  const std::string good = ParameterFileText({"1", "2", "3", "4", "5", "1", "300"});
  const std::string version2 = StartParameterFileWith("\"version\": 1", "\"version\": 2");
  struct TCase {
    const char* Name;
    QString Path;
    std::string Message;  // empty: the file cannot be opened
  };
  const std::vector<TCase> cases = {
      {"version_2", WriteFile("v2.json", version2),
       "v2.json: 版 2 のパラメータファイルは読めません (読めるのは版 1)"},
      {"broken", WriteFile("broken.json", good.substr(0, good.size() / 2)), ""},
      {"a_curve", Folder.filePath("curve0.csv"), ""},
      {"missing", Folder.filePath("none.json"), ""},
  };
  CurveFiles(1);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TParameterTexts before = Form.InputTexts();
    ParameterAnswer = c.Path;
    const std::vector<TModalRecord> boxes = Trigger(Form.OpenParameters1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Icon, TBoxIcon::Error);
    const std::string text = boxes[0].Text.toStdString();
    if (!c.Message.empty()) {
      EXPECT_EQ(text, c.Message);
    } else if (c.Path.endsWith("none.json")) {
      EXPECT_TRUE(boxes[0].Text.startsWith("'" + c.Path + "' を開けません: ")) << text;
    } else {
      EXPECT_NE(text.find(": JSON として読めません ("), std::string::npos) << text;
    }
    EXPECT_EQ(Form.InputTexts(), before);
    EXPECT_EQ(Form.Series1->Count(), 0u) << "no run";
  }
}

// --- Everything at once -----------------------------------------------------------------------

TEST_F(CurvesWindowTest, TheExportsAndThePictureCarryEveryCurve) {
  Run();
  ASSERT_TRUE(Trigger(Form.KeepRun1).empty());
  Form.Edit4->setText("100");
  Run();
  ASSERT_TRUE(Open(CurveFiles(2)).empty());
  ASSERT_TRUE(Trigger(Form.CurveFamily1, FamilyDialogAction([](TFamilyDialog&) {}, true)).size() ==
              1u);
  EXPECT_EQ(Legends().size(), 2u + 1u + 1u + 5u);
  // The clipboard: two columns per curve beside the run's.
  ASSERT_TRUE(Trigger(Form.CopyPoints1).empty());
  const QStringList header =
      QGuiApplication::clipboard()->text().section('\n', 0, 0).split('\t');
  ASSERT_EQ(header.size(), 2 + 2 * (2 + 1 + 5));
  EXPECT_EQ(header[2], "測定電圧 [V] (curve0.csv)");
  EXPECT_EQ(header[6], "残した曲線の電圧 [V] (残した曲線 1: Rs = 10)");
  EXPECT_EQ(header[8], "曲線群の電圧 [V] (G = 200 W/m²)");
  // The picture is what the chart shows, every curve's colour in it.
  SaveAnswer = Folder.filePath("all.png");
  ASSERT_TRUE(Trigger(Form.SavePng1).empty());
  const QImage picture = QImage::fromData(Bytes(SaveAnswer));
  EXPECT_EQ(picture.convertToFormat(QImage::Format_RGB32),
            ChartImage().convertToFormat(QImage::Format_RGB32));
  for (const TLegendEntry& entry : LegendEntries(Form.Chart1->Curves(), true)) {
    if (entry.Run) continue;
    EXPECT_FALSE(PixelsOf(picture, TChart::CurveColor(entry.Style)).empty()) << entry.Text;
  }
  ASSERT_TRUE(Trigger(Form.ShowWhole1).empty());
  ExpectEveryPointInside();
  QTest::qWait(50);
  ASSERT_TRUE(Form.grab().save(QString::fromStdString(OutputPath("ketrano_window_curves.png"))));
}

}  // namespace
}  // namespace ketrano::test
