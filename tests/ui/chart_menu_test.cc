// The chart's menu: opened by a still right click, its five entries, their keys, and what they
// put on the clipboard, into files and onto a printed page.

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <charconv>
#include <cmath>

#include "chart/chart_png.h"
#include "core/parameters.h"
#include "core/sweep.h"
#include "formats/csv_text.h"
#include "tests/ui/file_conditions.h"
#include "tests/ui/window_test_support.h"
#include "ui/application.h"

namespace ketrano::test {
namespace {

// Collects a sweep's points.
class TPointCollector final : public TSweepListener {
 public:
  // Progress and math errors are dropped, so a sweep that stops early simply yields fewer points;
  // the checks for 99 points are what would show it.
  void OnProgress(int) override {}
  void OnPoint(const TIVPoint& point) override { Points.push_back(point); }
  void OnMathError(std::string_view, std::string_view) override {}
  std::vector<TIVPoint> Points;
};

// The default cell's accepted points, swept here without the window.
std::vector<TIVPoint> DefaultPoints() {
  // The start texts are made and parsed with the same "." whatever the default locale is, so a
  // test that switched the window to a comma can compare its output with these same doubles.
  TPointCollector collector;
  RunSweep(ParseParameters(StartTexts("."), "."), collector);
  return collector.Points;
}

// Counts the events of one type that reach an object.
class TEventCounter : public QObject {
 public:
  // The counter works as an event filter on the watched object and sees an event before that
  // object does. It watches that object alone, not the object's children.
  TEventCounter(QObject* watched, QEvent::Type type) : Type_(type) {
    watched->installEventFilter(this);
  }
  int Count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // Returning false lets the event go on to the watched object, so counting changes nothing in
    // what the test observes.
    if (event->type() == Type_) ++Count;
    return false;
  }

 private:
  QEvent::Type Type_;
};

// What the window asked the file chooser, and the answer it is given.
struct TChooserCall {
  QString Caption;
  QString FileName;
  QString Filter;
};

// Fixture for the menu tests. The saving entries ask for a path through Form.ChooseSaveFile, which
// is replaced here: every question is recorded in Calls and answered with the current value of
// Answer. An empty Answer stands for a cancelled chooser.
class ChartMenuTest : public TWindowTest {
 protected:
  ChartMenuTest() {
    EXPECT_TRUE(Folder.isValid());
    // The lambda reads Answer when it is called, not when it is installed, so a test may change
    // Answer between two saves.
    Form.ChooseSaveFile = [this](const QString& caption, const QString& fileName,
                                 const QString& filter) {
      Calls.push_back({caption, fileName, filter});
      return Answer;
    };
  }
  // The default locale belongs to the whole process, so it is put back for the tests that follow.
  // The menu is hidden too, because a test that ends early may leave it open.
  ~ChartMenuTest() override {
    Form.PopupMenu1->hide();
    QLocale::setDefault(SystemLocale_);
  }

  // Runs the default cell; no box may open.
  void DefaultRun() {
    // A failed ASSERT in a helper returns from the helper only; the calling test carries on with
    // its next line.
    TModalCloser closer;
    QTest::mouseClick(Form.Button1, Qt::LeftButton);
    ASSERT_TRUE(closer.Records().empty());
    ASSERT_EQ(Form.Series1->Count(), 99u);
  }

  // A point inside the plot, in the chart's pixels.
  QPoint InPlot(double volts, double amperes) const {
    // The layout is read afresh on each call. Points must therefore be computed after a scroll or
    // a locale change, not kept from before it, since either can move the axes.
    const TPlotScale scale = ScaleOf(Form.Chart1->Layout());
    return QPoint(static_cast<int>(std::lround(scale.X.ToPixel(volts))),
                  static_cast<int>(std::lround(scale.Y.ToPixel(amperes))));
  }

  // Opens the menu with a still right click at `at` (chart pixels) and waits until it shows.
  void OpenMenuAt(QPoint at) {
    // Press and release fall on the same pixel, which is what makes the click a still one.
    QTest::mouseClick(Form.Chart1, Qt::RightButton, {}, at);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.PopupMenu1));
  }

  // Switches the application's default locale, as the system announces a change.
  void UseLocale(const QLocale& locale) {
    // The default must change before the event goes out, since a handler that asks for QLocale()
    // has to see the new one. sendEvent delivers at once, so the window has handled the change
    // when this returns.
    QLocale::setDefault(locale);
    QEvent change(QEvent::LocaleChange);
    QApplication::sendEvent(qApp, &change);
  }

  // Triggers a saving entry with the file chooser answering `path`; returns the boxes shown.
  std::vector<TModalRecord> SaveWith(QAction* entry, const QString& path) {
    // Answer has to be set before trigger(), because the chooser is asked while the entry runs.
    // The closer lives only for this one save, so the returned boxes belong to it alone.
    Answer = path;
    TModalCloser closer;
    entry->trigger();
    return closer.Records();
  }

  static QString Clipboard() { return QGuiApplication::clipboard()->text(); }

  // The folder and its contents are deleted with the fixture, so tests need not remove what they
  // save.
  QTemporaryDir Folder;
  QString Answer;
  std::vector<TChooserCall> Calls;

 private:
  // Default-constructed, so it holds the default locale in force when the fixture is built, before
  // a test can call UseLocale.
  QLocale SystemLocale_;
};

// --- Opening --------------------------------------------------------------------------------

TEST_F(ChartMenuTest, HoldsTheFiveEntriesThenTheMeasuredCurvesWithTheirKeys) {
  // Entries are compared by position and by pointer as well as by text, so swapping two of them or
  // adding one fails here until the table follows.
  const QList<QAction*> entries = Form.PopupMenu1->actions();
  // nullptr: the separator.
  const std::vector<std::pair<QAction*, const char*>> expected = {
      {Form.CopyPoints1, "点をコピー"},
      {Form.SaveCsv1, "CSVで保存…"},
      {Form.SavePng1, "画像で保存…"},
      {Form.Print1, "印刷…"},
      {Form.CopyResults1, "結果をコピー"},
      {nullptr, ""},
      {Form.OpenMeasured1, "測定データを開く…"},
      {Form.ShowWhole1, "全体を表示"},
      {Form.FitMeasured1, "測定データに合わせる"},
      {Form.ClearMeasured1, "測定データを消す"},
      {Form.KeepRun1, "この曲線を残す"},
      {Form.CurveFamily1, "照度・温度を変えた曲線…"},
      {Form.ClearKeptAndFamily1, "残した曲線と曲線群を消す"},
      {nullptr, ""},
      {Form.SaveParameters1, "パラメータを保存…"},
      {Form.OpenParameters1, "パラメータを開く…"}};
  // This has to stop the test, as the loop below indexes entries by the size of the expected
  // table.
  ASSERT_EQ(entries.size(), static_cast<qsizetype>(expected.size()));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    QAction* entry = entries[static_cast<qsizetype>(i)];
    if (expected[i].first == nullptr) {
      EXPECT_TRUE(entry->isSeparator());
      continue;
    }
    EXPECT_EQ(entry, expected[i].first);
    EXPECT_EQ(expected[i].first->text().toStdString(), expected[i].second);
  }
  EXPECT_EQ(Form.CopyPoints1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
  EXPECT_EQ(Form.SaveCsv1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
  EXPECT_EQ(Form.ShowWhole1->shortcut(), QKeySequence(Qt::Key_Home));
  // These entries must have no key at all; together with the three checked above they cover all
  // entries in the table.
  for (QAction* entry : {Form.SavePng1, Form.Print1, Form.CopyResults1, Form.OpenMeasured1,
                         Form.FitMeasured1, Form.ClearMeasured1, Form.KeepRun1, Form.CurveFamily1,
                         Form.ClearKeptAndFamily1, Form.SaveParameters1, Form.OpenParameters1}) {
    EXPECT_TRUE(entry->shortcut().isEmpty()) << entry->text().toStdString();
  }
  EXPECT_FALSE(Form.PopupMenu1->isVisible());
  // The window's own menus are as they were.
  EXPECT_EQ(Form.MainMenu1->actions().size(), 2);
  EXPECT_EQ(Form.File1->actions().size(), 1);
  EXPECT_EQ(Form.Help1->actions().size(), 1);
}

TEST_F(ChartMenuTest, OpensOnAStillRightClickAndNotAfterADrag) {
  TChart& chart = *Form.Chart1;
  // Under this policy Qt hands right-button presses and releases to the chart as plain mouse
  // events, so opening the menu rests on the release and on how far the mouse has moved.
  EXPECT_EQ(chart.contextMenuPolicy(), Qt::PreventContextMenu);
  // Qt's own context-menu event would reach the chart's parents if the chart let it through.
  TEventCounter contextEvents(Form.ClientArea(), QEvent::ContextMenu);
  const QPoint p = InPlot(0.6, -0.002);
  const int distance = QApplication::startDragDistance();
  // The rows need room below the threshold: a move to (1, 1) is 2 pixels as a Manhattan length,
  // which is still short of the smallest distance accepted here, 3.
  ASSERT_GE(distance, 3) << "the rows below move 1 and 2 px and one pixel less than the distance";
  // A right press, moves to these offsets from the press, and the release at the last of them.
  const auto rightDrag = [&](std::vector<QPoint> moves) {
    // The moves are captured by value because the returned function runs later, when the parameter
    // of rightDrag is gone.
    return [&chart, p, moves] {
      QTest::mousePress(&chart, Qt::RightButton, {}, p);
      for (const QPoint& move : moves) QTest::mouseMove(&chart, p + move);
      QTest::mouseRelease(&chart, Qt::RightButton, {}, p + (moves.empty() ? QPoint() : moves.back()));
    };
  };
  struct TRow {
    const char* Name;
    std::function<void()> Mouse;
    bool Opens;
    bool Scrolls;
  };
  // The rows stand on both sides of the threshold. With a drag distance of 10, for example, a move
  // of 9 pixels still opens the menu, while one of exactly 10 scrolls and opens nothing.
  const std::vector<TRow> rows = {
      {"still_click_in_the_plot", [&] { QTest::mouseClick(&chart, Qt::RightButton, {}, p); },
       true, false},
      {"still_click_on_the_title",
       [&] { QTest::mouseClick(&chart, Qt::RightButton, {}, QPoint(chart.width() / 2, 4)); },
       true, false},
      {"moved_one_pixel", rightDrag({QPoint(1, 0)}), true, false},
      {"moved_two_pixels", rightDrag({QPoint(1, 0), QPoint(1, 1)}), true, false},
      {"released_a_pixel_away", rightDrag({QPoint(0, 0), QPoint(0, 1)}), true, false},
      {"moved_less_than_the_drag_distance", rightDrag({QPoint(distance - 1, 0)}), true, false},
      {"moved_the_drag_distance", rightDrag({QPoint(distance, 0)}), false, true},
      {"right_drag", rightDrag({QPoint(20, 10)}), false, true},
      {"left_click", [&] { QTest::mouseClick(&chart, Qt::LeftButton, {}, p); }, false, false},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    // Ranges and layout are taken anew for each row, so a scroll left behind by an earlier row
    // does not count against the next one.
    const TChartRanges before = chart.Zoom().Ranges();
    const TChartLayout labelsBefore = chart.Layout();
    row.Mouse();
    QApplication::processEvents();
    EXPECT_EQ(Form.PopupMenu1->isVisible(), row.Opens);
    EXPECT_EQ(chart.Zoom().Ranges() != before, row.Scrolls);
    // A small move that still counts as a click must leave the axes alone, so both the label step
    // and the number of labels are compared as well as the ranges.
    if (!row.Scrolls) {
      EXPECT_EQ(chart.Layout().Bottom.Step, labelsBefore.Bottom.Step) << "no label step jumps";
      EXPECT_EQ(chart.Layout().Left.Labels.size(), labelsBefore.Left.Labels.size());
    }
    // An open popup would make the next row's visibility check meaningless and could take its
    // mouse events.
    Form.PopupMenu1->hide();
  }
  // Counted over all rows: no context-menu event reached the chart's parent area, neither from the
  // clicks nor from the drags.
  EXPECT_EQ(contextEvents.Count, 0);
}

TEST_F(ChartMenuTest, OpensWhereTheMouseIsAndItsPictureIsWritten) {
  DefaultRun();
  const QPoint at = InPlot(0.1, -0.002);
  OpenMenuAt(at);
  QMenu& menu = *Form.PopupMenu1;
  // menu.pos() is in screen coordinates, so the chart's pixel is mapped to the screen before the
  // two are compared.
  EXPECT_EQ(menu.pos(), Form.Chart1->mapToGlobal(at));
  EXPECT_EQ(QApplication::activePopupWidget(), &menu);

  // The popup is a window of its own: the picture puts it over the main window where it stands.
  QApplication::processEvents();
  const QImage window = Form.grab().toImage();
  const QImage popup = menu.grab().toImage();
  const QPoint windowAt = Form.mapToGlobal(QPoint(0, 0));
  // The union makes room for a menu that reaches past the window's edge. Both images are then
  // placed relative to its corner: with the window at (100, 50) and the menu at (300, 200), they
  // are drawn at (0, 0) and (200, 150).
  const QRect whole = QRect(windowAt, window.size()).united(QRect(menu.pos(), popup.size()));
  QImage picture(whole.size(), QImage::Format_RGB32);
  picture.fill(Qt::darkGray);
  {
    // The painter's own scope ends the painting before the picture is read and saved. The window
    // goes first so that the popup lies over it.
    QPainter painter(&picture);
    painter.drawImage(windowAt - whole.topLeft(), window);
    painter.drawImage(menu.pos() - whole.topLeft(), popup);
  }
  EXPECT_FALSE(PixelsOf(picture, Qt::red).empty()) << "the run's line shows beside the menu";
  ASSERT_TRUE(
      picture.save(QString::fromStdString(OutputPath("ketrano_window_context_menu.png"))));
}

// --- The clipboard ------------------------------------------------------------------------------

// The points as the clipboard should hold them, written here from to_chars.
QString ExpectedPointsText(const std::vector<TIVPoint>& points, const QString& separator) {
  // Without a precision argument to_chars gives the shortest digits that read back to the same
  // double. They need at most 24 characters, so the 32-byte buffer cannot run out. to_chars
  // ignores the locale and writes ".", which is then swapped for the wanted separator.
  const auto shortest = [&separator](double value) {
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return QString::fromLatin1(digits, end - digits).replace(QLatin1Char('.'), separator);
  };
  QString text = QStringLiteral("電圧 [V]\t電流 [A]\n");
  for (const TIVPoint& point : points) {
    text += shortest(point.Voltage) + QLatin1Char('\t') + shortest(point.Current) +
            QLatin1Char('\n');
  }
  return text;
}

TEST_F(ChartMenuTest, CopyPointsPutsTheDefaultRunsPointsOnTheClipboard) {
  DefaultRun();
  // A known other text goes in first, so text left from an earlier copy cannot pass for this one.
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  OpenMenuAt(InPlot(0.1, -0.002));
  QMenu& menu = *Form.PopupMenu1;
  // A real click on the entry's rectangle, unlike trigger(), also tests that the open menu takes
  // the mouse and closes afterwards.
  QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(Form.CopyPoints1).center());
  EXPECT_FALSE(menu.isVisible());
  const QString text = Clipboard();
  const std::vector<TIVPoint> points = DefaultPoints();
  ASSERT_EQ(points.size(), 99u);
  EXPECT_EQ(text, ExpectedPointsText(points, QStringLiteral(".")));
  const QStringList lines = text.split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 101) << "the header, 99 points and the empty rest after the last \\n";
  // The first point in full, written out by hand, so that the check does not rest on the helper's
  // formatting alone.
  EXPECT_EQ(lines[1], "-0.2\t-0.005003040000000576");
  // Every number reads back to the point's double.
  for (std::size_t i = 0; i < points.size(); ++i) {
    const QStringList fields = lines[static_cast<qsizetype>(i + 1)].split(QLatin1Char('\t'));
    ASSERT_EQ(fields.size(), 2);
    EXPECT_EQ(fields[0].toDouble(), points[i].Voltage) << i;
    EXPECT_EQ(fields[1].toDouble(), points[i].Current) << i;
  }
}

TEST_F(ChartMenuTest, CopyPointsUsesTheLocalesSeparator) {
  // The locale changes before the fields are filled and before the run, so the window reads the
  // comma in the texts that follow.
  UseLocale(QLocale(QLocale::German, QLocale::Germany));
  ASSERT_EQ(Form.DecimalSeparator().Text(), ",");
  // The same values as the default cell's, typed with the comma, so DefaultPoints() still
  // describes this run.
  Form.Edit1->setText("0,5");
  Form.Edit3->setText("0,01");
  DefaultRun();
  Form.CopyPoints1->trigger();
  EXPECT_EQ(Clipboard(), ExpectedPointsText(DefaultPoints(), QStringLiteral(",")));
  // The newlines on both sides pin the whole line, so extra characters before or after the two
  // numbers would fail.
  EXPECT_TRUE(Clipboard().contains(QStringLiteral("\n-0,2\t-0,005003040000000576\n")));
  // Nor may a "." appear in the header or in any number, which would mean that part of the text
  // missed the locale.
  EXPECT_FALSE(Clipboard().contains(QLatin1Char('.')));
}

TEST_F(ChartMenuTest, CopyResultsPutsTheSevenFieldsAsTheyShow) {
  Form.CopyResults1->trigger();
  // A blank field is copied as the single space it holds. FF has no unit, so its line ends in a
  // tab and keeps three columns like the others.
  EXPECT_EQ(Clipboard().toStdString(),
            "Voc\t \tV\nIsc\t \tA\nPmax\t \tW\nFF\t \t\nη\t \t%\nRoc\t \tΩ\nRsc\t \tΩ\n")
      << "a fresh window's blank fields";
  DefaultRun();
  Form.CopyResults1->trigger();
  // These are the rounded texts of the result fields, not the full doubles that the points are
  // copied with.
  EXPECT_EQ(Clipboard().toStdString(),
            "Voc\t0.66\tV\n"
            "Isc\t0.004999\tA\n"
            "Pmax\t0.002512\tW\n"
            "FF\t0.761417\t\n"
            "η\t5.0244\t%\n"
            "Roc\t15.18649\tΩ\n"
            "Rsc\t50000\tΩ\n");
}

// --- Saving ---------------------------------------------------------------------------------

TEST_F(ChartMenuTest, SaveCsvWritesTheCliCsvAndAsksInTheLastFolder) {
  DefaultRun();
  const QString path = Folder.filePath("curve.csv");
  EXPECT_TRUE(SaveWith(Form.SaveCsv1, path).empty());
  ASSERT_EQ(Calls.size(), 1u);
  EXPECT_EQ(Calls[0].Caption, "CSVで保存");
  // Only the end of the path is checked, because the folder offered before the first save is not
  // fixed by this test.
  EXPECT_TRUE(Calls[0].FileName.endsWith("/ketrano.csv")) << Calls[0].FileName.toStdString();
  EXPECT_TRUE(Calls[0].Filter.contains("*.csv"));
  const QByteArray csv = FileBytes(path);
  // The expected bytes come from PointsCsv over a separate sweep, so both the window's points and
  // its writing of them are compared.
  EXPECT_EQ(csv.toStdString(), PointsCsv(DefaultPoints()));
  EXPECT_TRUE(csv.startsWith("voltage_V,current_A,power_W\n-0.2,-0.005003040000000576,"));
  // One newline for the header and one for each of the 99 points.
  EXPECT_EQ(csv.count('\n'), 100);

  // The next dialog starts in the folder of the last save; cancelling it writes nothing.
  EXPECT_TRUE(SaveWith(Form.SavePng1, QString()).empty());
  ASSERT_EQ(Calls.size(), 2u);
  EXPECT_EQ(Calls[1].Caption, "画像で保存");
  // The folder is that of curve.csv, saved just before, while the file name is the PNG entry's
  // own.
  EXPECT_EQ(Calls[1].FileName, Folder.filePath("ketrano.png"));
  EXPECT_TRUE(Calls[1].Filter.contains("*.png"));
  // The listing must hold the CSV alone; this also catches a temporary file left beside it.
  EXPECT_EQ(Listing(Folder.path()), QStringList{"curve.csv"});
}

TEST_F(ChartMenuTest, SavingOverAFileReplacesItWhole) {
  DefaultRun();
  for (QAction* entry : {Form.SaveCsv1, Form.SavePng1}) {
    SCOPED_TRACE(entry->text().toStdString());
    // The name has no suffix, so the format can only come from the entry chosen, not from the
    // path.
    const QString path = Folder.filePath("old");
    // One mebibyte of the letter x: if the new content were written over it without shortening the
    // file, a long tail of x would remain.
    ASSERT_TRUE(WriteFileBytes(path, QByteArray(1 << 20, 'x')));  // longer than either
    EXPECT_TRUE(SaveWith(entry, path).empty());
    const QByteArray bytes = FileBytes(path);
    // Looks for sixteen x in a row, as a single one may well occur in the new file's own bytes.
    EXPECT_FALSE(bytes.contains('x' + QByteArray(15, 'x'))) << "nothing of the old file is left";
    if (entry == Form.SaveCsv1) {
      EXPECT_EQ(bytes.toStdString(), PointsCsv(DefaultPoints()));
    } else {
      EXPECT_TRUE(bytes.startsWith("\x89PNG\r\n\x1a\n"));
      EXPECT_FALSE(QImage::fromData(bytes, "PNG").isNull());
    }
    EXPECT_EQ(Listing(Folder.path()), QStringList{"old"});
  }
}

TEST_F(ChartMenuTest, AFailedSaveShowsTheReasonInTheErrorBoxAndLeavesNoFile) {
  DefaultRun();
  const QString readOnly = ReadOnlyFolder(Folder);
  const QString plainFile = Folder.filePath("plain");
  ASSERT_TRUE(WriteFileBytes(plainFile, "plain\n"));
  struct TRow {
    const char* Name;
    QString Path;
    // The error number from which the system's message in the expected box text is built.
    int Error;  // errno of the reason
  };
  const std::vector<TRow> rows = {
      {"read_only_folder_csv", readOnly + "/ketrano.csv", EACCES},
      {"read_only_folder_png", readOnly + "/ketrano.png", EACCES},
      {"under_a_regular_file_csv", plainFile + "/ketrano.csv", ENOTDIR},
      {"under_a_regular_file_png", plainFile + "/ketrano.png", ENOTDIR},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    // The suffix picks the entry, so each kind of failure runs once through the CSV save and once
    // through the PNG save.
    QAction* entry = row.Path.endsWith(".csv") ? Form.SaveCsv1 : Form.SavePng1;
    std::vector<TModalRecord> boxes;
    {
      // While asUser lives the folder must really refuse new files; otherwise the two EACCES rows
      // would save successfully and test nothing. The braces end it before the results are
      // examined.
      TWithoutFileOverride asUser;
      ASSERT_FALSE(CanCreateIn(readOnly)) << "the folder could not be made read-only";
      boxes = SaveWith(entry, row.Path);
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Icon, TBoxIcon::Error);
    // The two-argument arg() fills both places in one pass, so a "%" followed by a digit in the
    // path would not be taken for a placeholder.
    EXPECT_EQ(boxes[0].Text, QStringLiteral("'%1' に保存できません: %2.")
                                 .arg(row.Path, QString::fromStdString(
                                                    std::generic_category().message(row.Error))));
    EXPECT_TRUE(Listing(readOnly).isEmpty());
    // The failed save may leave neither a partial nor a temporary file, and the regular file used
    // as a folder must keep its content.
    EXPECT_EQ(Listing(Folder.path()), (QStringList{"plain", "read-only"}));
    EXPECT_EQ(FileBytes(plainFile), "plain\n");
  }
  // The permission is given back before Folder is deleted at the end of the test.
  MakeWritable(readOnly);
}

#ifdef KETRANO_CLI_PROGRAM
// The PNG that `ketrano-cli --png FILE --size WxH` writes for the default cell.
QByteArray CliPng(const QString& path, QSize size) {
  QProcess cli;
  // The arguments go as a list without a shell, so a path with spaces needs no quoting.
  cli.start(QStringLiteral(KETRANO_CLI_PROGRAM),
            {"--png", path, "--size",
             QStringLiteral("%1x%2").arg(size.width()).arg(size.height())});
  // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
  // When the program fails, the caller compares whatever bytes are in the file.
  EXPECT_TRUE(cli.waitForFinished(60000)) << cli.errorString().toStdString();
  EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
  return FileBytes(path);
}
#endif

TEST_F(ChartMenuTest, SavePngIsTheCliPictureOfTheChartAsItShows) {
  DefaultRun();
  const QString path = Folder.filePath("window.png");
  ASSERT_TRUE(SaveWith(Form.SavePng1, path).empty());
  const QByteArray png = FileBytes(path);
  const QSize size = Form.Chart1->size();
  // Pins the chart's size; the print test's aspect of 321 to 400 relies on the same numbers.
  ASSERT_EQ(size, QSize(400, 321));
  TChartPngWriter writer;
  // Byte equality is stricter than equal pixels: compression and the PNG's other chunks must match
  // too.
  EXPECT_EQ(png.toStdString(), writer.Draw(DefaultPoints(), size.width(), size.height()))
      << "the bytes of the --png code for the same points and size";
#ifdef KETRANO_CLI_PROGRAM  // not in a build of the window without ketrano-cli
  EXPECT_EQ(png, CliPng(Folder.filePath("cli.png"), size)) << "the bytes ketrano-cli writes";
#endif
  // Both images are brought to one pixel format, so the comparison is about colours and not about
  // how each was stored.
  const QImage image = QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(image, Form.Chart1->grab().toImage().convertToFormat(QImage::Format_RGB32))
      << "the picture is the chart on the screen";

  // Scrolled, and under a comma locale, the picture still shows what the chart shows.
  UseLocale(QLocale(QLocale::German, QLocale::Germany));
  // Computed after the locale change, since wider or narrower labels may shift the plot.
  const QPoint p = InPlot(0.6, -0.002);
  QTest::mousePress(Form.Chart1, Qt::RightButton, {}, p);
  // A move of 40 and -30 pixels is meant to be well past the drag distance, so this right press
  // scrolls and opens no menu.
  QTest::mouseMove(Form.Chart1, p + QPoint(40, -30));
  QTest::mouseRelease(Form.Chart1, Qt::RightButton, {}, p + QPoint(40, -30));
  // Without a real scroll the comparisons below would only repeat the unscrolled case.
  ASSERT_NE(Form.Chart1->Zoom().Ranges(), kFixedRanges);
  ASSERT_TRUE(SaveWith(Form.SavePng1, path).empty());
  const QImage scrolled =
      QImage::fromData(FileBytes(path), "PNG").convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(scrolled, Form.Chart1->grab().toImage().convertToFormat(QImage::Format_RGB32));
  EXPECT_NE(scrolled, image);
}

// --- Printing -------------------------------------------------------------------------------

// Runs a program of poppler-utils; FAILs when it cannot be started.
QByteArray Poppler(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  // A program that cannot start also makes waitForFinished return false, so one branch covers a
  // missing program, a timeout and a non-zero exit. The empty result then fails the caller's own
  // check as well.
  if (!process.waitForFinished(60000) || process.exitCode() != 0) {
    ADD_FAILURE() << program.toStdString() << " failed: " << process.errorString().toStdString()
                  << " (Debian poppler-utils, which scripts/setup installs)";
    return {};
  }
  return process.readAllStandardOutput();
}

TEST_F(ChartMenuTest, PrintDrawsTheChartScaledToThePageOnOnePage) {
  DefaultRun();
  const QString pdf = Folder.filePath("chart.pdf");
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  printer.setPageSize(QPageSize(QPageSize::A4));
  // Called directly with a prepared printer, so this test covers the drawing without the print
  // dialog.
  Form.PrintChart(printer);
  const QByteArray bytes = FileBytes(pdf);
  EXPECT_TRUE(bytes.startsWith("%PDF-"));
  // Drawn as lines and text: a widget rendered as a picture had made a 9583 x 7691 image of 3 MB.
  EXPECT_FALSE(bytes.contains("/Subtype /Image"));
  EXPECT_LT(bytes.size(), 200000);
  // The newlines around the line matter: without the last one, 10 pages would match as well.
  EXPECT_TRUE(Poppler("pdfinfo", {pdf}).contains("\nPages:           1\n"));

  // At 72 dpi a device pixel is a point.
  constexpr int kDpi = 72;
  const QString raster = Folder.filePath("page");
  // With -singlefile pdftoppm adds only ".png" to the given name and no page number, which is why
  // the next line can name the file.
  Poppler("pdftoppm", {"-r", QString::number(kDpi), "-png", "-singlefile", pdf, raster});
  const QImage page = QImage(raster + ".png").convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(page.isNull());
  // Taken in points, so it can be compared directly with pixels of the 72 dpi picture.
  const QRectF printable = printer.pageLayout().paintRect(QPageLayout::Point);
  // The chart's face is button-coloured, so everything not white is the chart.
  QRect drawn;
  int red = 0;
  for (int y = 0; y < page.height(); ++y) {
    for (int x = 0; x < page.width(); ++x) {
      const QColor c = page.pixelColor(x, y);
      // Grows a bounding box pixel by pixel; the null rectangle it starts from takes the first
      // pixel's place as its own.
      if (c != QColor(Qt::white)) drawn |= QRect(x, y, 1, 1);
      // The limits are loose because smoothing at the line's edges mixes its red with the colours
      // around it.
      if (c.red() > 200 && c.green() < 90 && c.blue() < 90) ++red;
    }
  }
  // Two pixels of tolerance cover the rounding of the page to whole pixels and smoothed edges.
  EXPECT_NEAR(drawn.left(), printable.left(), 2);
  EXPECT_NEAR(drawn.top(), printable.top(), 2);
  EXPECT_NEAR(drawn.width(), printable.width(), 2) << "as wide as the printable area";
  // The height follows from the width: a printable width of 540 points, for example, asks for 540
  // * 321 / 400 = 433.35. The width is a floating-point number, so nothing is cut off on the way.
  EXPECT_NEAR(drawn.height(), printable.width() * 321 / 400, 2) << "with the chart's aspect";
  EXPECT_GT(red, 100) << "the red line is printed";
}

TEST_F(ChartMenuTest, PrintOpensThePrintDialogAndCancellingPrintsNothing) {
  DefaultRun();
  // The closer must exist before the trigger, because it has to act while the dialog is still
  // open.
  TModalCloser closer([](QWidget* modal) {
    if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
  });
  Form.Print1->trigger();
  ASSERT_EQ(closer.Records().size(), 1u) << "the print dialog and no error box";
  // Only part of the class name is required, as the dialog may be a subclass.
  EXPECT_TRUE(closer.Records()[0].ClassName.contains("PrintDialog"))
      << closer.Records()[0].ClassName.toStdString();
  EXPECT_EQ(closer.Records()[0].Title, "印刷");
}

// Qt's print dialog on Linux, by the names of its parts: "Print to File (PDF)" chosen in the
// printer list, so that no real printer is used even where one is set up, and the file named.
void PrintToFileInTheDialog(QWidget* dialog, const QString& pdf) {
  auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
  auto* fileName = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
  // If a part is not found the helper returns without accepting, and the caller has to close the
  // dialog.
  ASSERT_NE(printers, nullptr) << "Qt's print dialog has no printer list named 'printers'";
  ASSERT_NE(fileName, nullptr) << "Qt's print dialog has no file field named 'filename'";
  // Matched by the "(PDF)" part alone, so the words around it may differ.
  const int toFile = printers->findText(QStringLiteral("(PDF)"), Qt::MatchContains);
  ASSERT_GE(toFile, 0) << "no entry for printing to a PDF file";
  printers->setCurrentIndex(toFile);
  fileName->setText(pdf);
  qobject_cast<QDialog*>(dialog)->accept();
}

TEST_F(ChartMenuTest, PrintThroughTheDialogToAFile) {
  DefaultRun();
  const QString pdf = Folder.filePath("dialog.pdf");
  TModalCloser closer([&pdf](QWidget* modal) {
    PrintToFileInTheDialog(modal, pdf);
    // If the dialog is still open, because a part was missing or the accept was refused, it is
    // rejected here; otherwise trigger() would wait on it.
    if (modal->isVisible()) qobject_cast<QDialog*>(modal)->reject();
  });
  Form.Print1->trigger();
  ASSERT_EQ(closer.Records().size(), 1u) << "the print dialog and no error box";
  EXPECT_TRUE(FileBytes(pdf).startsWith("%PDF-"));
  EXPECT_TRUE(Poppler("pdfinfo", {pdf}).contains("\nPages:           1\n"));
}

// --- Keys ---------------------------------------------------------------------------------------

class ChartMenuKeyTest : public ChartMenuTest {
 protected:
  ChartMenuKeyTest() {
    // Keyboard focus and window shortcuts need an active window, so the key tests activate it
    // before anything else.
    QApplication::setActiveWindow(&Form);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&Form));
  }
};

TEST_F(ChartMenuKeyTest, CtrlCAndCtrlSWorkOutsideAnEditFieldOnly) {
  DefaultRun();
  const QString pointsText = ExpectedPointsText(DefaultPoints(), QStringLiteral("."));
  Answer = Folder.filePath("keys.csv");
  struct TRow {
    const char* Name;
    QWidget* Focus;
    QString Copied;  // what Ctrl+C puts on the clipboard
    bool Saves;      // whether Ctrl+S saves
  };
  // On a button both keys reach the menu's entries. In a field Ctrl+C copies the field's selected
  // text instead, and Ctrl+S must neither ask for a file nor write one.
  const std::vector<TRow> rows = {
      {"run_button", Form.Button1, pointsText, true},
      {"clear_button", Form.Button2, pointsText, true},
      {"input_field", Form.Edit1, "0.5", false},  // its whole text selected
      {"result_field", Form.Edit8, "0.66", false},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    row.Focus->setFocus(Qt::TabFocusReason);
    // Had the focus not moved, the row would test the previous widget under the wrong name.
    ASSERT_EQ(QApplication::focusWidget(), row.Focus);
    // A line edit copies only what is selected, so the whole text is selected to make the expected
    // copy definite.
    if (auto* edit = qobject_cast<QLineEdit*>(row.Focus)) edit->selectAll();
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(row.Focus, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clipboard(), row.Copied);
    // Calls grows over all rows, so each row looks at the difference only.
    const std::size_t callsBefore = Calls.size();
    // Removes the file an earlier row saved, so that its existence below speaks for this row.
    // Removing a file that is not there does no harm.
    QFile::remove(Answer);
    TModalCloser closer;
    QTest::keyClick(row.Focus, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(closer.Records().empty());
    EXPECT_EQ(Calls.size() - callsBefore, row.Saves ? 1u : 0u);
    EXPECT_EQ(QFile::exists(Answer), row.Saves);
    if (auto* edit = qobject_cast<QLineEdit*>(row.Focus)) {
      // For the fields Copied is their whole text, so it also serves as the value they must still
      // have.
      EXPECT_EQ(edit->text(), row.Copied) << "the field itself is unchanged";
    }
  }
  // The menu's entry copies the points whatever has the focus.
  Form.Edit1->setFocus(Qt::TabFocusReason);
  Form.CopyPoints1->trigger();
  EXPECT_EQ(Clipboard(), pointsText);
}

TEST_F(ChartMenuKeyTest, ShiftF10AndTheMenuKeyOpenTheMenuAtTheChartsCentreWhereverTheFocusIs) {
  DefaultRun();
  // In screen coordinates, to compare with the popup's position; the keys carry no mouse position,
  // so the centre is expected for each widget in focus.
  const QPoint centre = Form.Chart1->mapToGlobal(Form.Chart1->rect().center());
  struct TKey { const char* Name; Qt::Key Key; Qt::KeyboardModifiers Modifiers; };
  const std::vector<TKey> keys = {{"shift_f10", Qt::Key_F10, Qt::ShiftModifier},
                                  {"menu_key", Qt::Key_Menu, Qt::NoModifier}};
  // Fields and buttons both appear, since a line edit has a context menu of its own that could
  // open in place of the chart's.
  const std::vector<QWidget*> focuses = {Form.Edit1, Form.Edit7, Form.Edit8, Form.Edit14,
                                         Form.Button1, Form.Button2};
  for (const TKey& key : keys) {
    for (QWidget* focus : focuses) {
      SCOPED_TRACE(std::string(key.Name) + " in " + focus->objectName().toStdString());
      // The offscreen platform leaves a closed popup the active window (once its queued events
      // are handled); a window manager gives the activation back to the window.
      QApplication::processEvents();
      QApplication::setActiveWindow(&Form);
      ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
      focus->setFocus(Qt::TabFocusReason);
      ASSERT_EQ(QApplication::focusWidget(), focus);
      const QString textBefore =
          qobject_cast<QLineEdit*>(focus) ? qobject_cast<QLineEdit*>(focus)->text() : QString();
      if (key.Key == Qt::Key_Menu) {
        // As X11 does: a context-menu event for the focus widget ahead of the key.
        QContextMenuEvent fromKeyboard(QContextMenuEvent::Keyboard, QPoint(2, 2),
                                       focus->mapToGlobal(QPoint(2, 2)));
        // Delivered synchronously; the events it may have queued are then processed, so a menu of
        // the field's own would be visible to the check below.
        QApplication::sendEvent(focus, &fromKeyboard);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the field's own menu opened";
      }
      QTest::keyClick(focus, key.Key, key.Modifiers);
      // The menu may open only after queued events are handled, so the check waits for up to two
      // seconds.
      EXPECT_TRUE(QTest::qWaitFor([this] { return Form.PopupMenu1->isVisible(); }, 2000));
      EXPECT_EQ(Form.PopupMenu1->pos(), centre);
      if (auto* edit = qobject_cast<QLineEdit*>(focus)) {
        EXPECT_EQ(edit->text(), textBefore) << "the key typed nothing";
      }
      EXPECT_EQ(QApplication::activePopupWidget(), Form.PopupMenu1) << "not the field's own menu";
      // Closing it here lets the next round start without a popup, which would otherwise take its
      // keys.
      QTest::keyClick(Form.PopupMenu1, Qt::Key_Escape);
      EXPECT_FALSE(Form.PopupMenu1->isVisible());
    }
  }
}

TEST_F(ChartMenuKeyTest, EveryEntryCanBeChosenWithTheKeyboard) {
  DefaultRun();
  Answer = QString();  // the file chooser is cancelled
  // A measured curve is shown, so that its entries are enabled; opening it again reads the same
  // file, and the fit's text is kept rather than shown in a box.
  const QString measured = QString::fromUtf8(KETRANO_TEST_DATA_DIR "/cell_25cm2.csv");
  // The curve has to be loaded before the menu is walked, because the entry that opens a curve
  // comes ahead of those that fit and clear it and must itself find a file.
  RunHandler([&] { Form.OpenMeasured(measured); });
  Form.ChooseOpenFile = [&measured](const QString&, const QString&, const QString&) {
    return measured;
  };
  int fits = 0;
  Form.ShowFitText = [&fits](const QString&) { ++fits; };
  // Gives back the offered choices unchanged, as if the user had accepted them.
  Form.ChooseFit = [](const TFitChoices& start) { return start; };
  // The print dialog is cancelled; nothing else may open.
  TModalCloser closer([](QWidget* modal) {
    if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
  });
  QMenu& menu = *Form.PopupMenu1;
  // The entries run in menu order and share one window, so each works on what the earlier ones
  // left behind; the checks after the loop rely on this order.
  for (QAction* entry : menu.actions()) {
    if (entry->isSeparator()) continue;
    SCOPED_TRACE(entry->text().toStdString());
    // A new spy for every entry, so a count of 1 means chosen exactly once in this round.
    QSignalSpy triggered(entry, &QAction::triggered);
    // The offscreen platform does not give the window back its activation after a dialog, as a
    // window manager does.
    QApplication::setActiveWindow(&Form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
    Form.Edit1->setFocus(Qt::TabFocusReason);
    QTest::keyClick(Form.Edit1, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(QTest::qWaitFor([&menu] { return menu.isVisible(); }, 2000));
    // The number of Down presses is bounded by the number of actions, so an entry that cannot be
    // reached ends in a failed check rather than an endless loop.
    for (int i = 0; i < menu.actions().size() && menu.activeAction() != entry; ++i) {
      QTest::keyClick(&menu, Qt::Key_Down);
    }
    ASSERT_EQ(menu.activeAction(), entry) << "Down reaches the entry";
    QTest::keyClick(&menu, Qt::Key_Return);
    EXPECT_EQ(triggered.count(), 1);
    EXPECT_FALSE(menu.isVisible());
  }
  // The fit must have run exactly once, while the measured curve was still there; the entry that
  // removes it stands below the fit.
  EXPECT_EQ(fits, 1);
  EXPECT_TRUE(Form.Chart1->Measured().Empty()) << "測定データを消す came last";
  EXPECT_EQ(Calls.size(), 3u) << "CSV, PNG and the parameters asked for a file";
  ASSERT_EQ(closer.Records().size(), 3u)
      << "the print dialog, the family's dialog and the parameter file's, and no error box";
  // The nine characters are "Voc", a tab, "0.66" and a tab: 3 + 1 + 4 + 1.
  EXPECT_EQ(Clipboard().toStdString().substr(0, 9), "Voc\t0.66\t") << "the results were copied last";
}

}  // namespace
}  // namespace ketrano::test
