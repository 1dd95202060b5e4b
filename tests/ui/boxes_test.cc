// The application title, the plain message box, the error box, the range-error box, and
// exceptions leaving event handlers.

#include <QApplication>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <stdexcept>

#include "chart/chart.h"
#include "core/float_faults.h"
#include "tests/ui/window_test_support.h"
#include "ui/application.h"

namespace ketrano::test {
namespace {

// Opens the program's real boxes and examines them while they are shown or from what was recorded.
// ShowMessage, ShowErrorBox and ShowRangeErrorBox return once their box is closed, so a
// TModalCloser has to exist before the call; the tests read its Records() afterwards. Measurements
// that need the live widget are taken in the closer's callback. The last tests throw from event
// handlers and follow the exception to an error box, or to the sink a chart was given. Some
// expected titles are this test program's own file name, so renaming the program changes them.
TEST(ApplicationTitle, IsTheFileNameUpToItsFirstDotWithTheRestLowerCase) {
  struct TRow { const char* Path; const char* Expected; };
  const std::vector<TRow> rows = {
      {"/usr/bin/ketrano", "ketrano"},
      {"C:/Program Files/Ketrano.exe", "Ketrano"},
      {"/opt/KETRANO.EXE", "Ketrano"},
      {"/opt/kETRANO", "ketrano"},
      {"/opt/my.tool.v2", "my"},
      {"/opt/.hidden", ""},
      {"/opt/ÄRGER.bin", "Ärger"},
  };
  for (const TRow& row : rows) {
    EXPECT_EQ(ApplicationTitleOf(QString::fromUtf8(row.Path)), QString::fromUtf8(row.Expected))
        << row.Path;
  }
  EXPECT_EQ(ApplicationTitle(), "ketrano_ui_window_tests");
}

TEST(ErrorBoxText, AppendsAFullStopUnlessTheLastByteIsAtOrBelowIt) {
  struct TRow { const char* Name; const char* Message; const char* Expected; };
  // The full stop is byte 0x2E. A hyphen (0x2D) or a quote (0x27) therefore ends the text as it
  // is, while a slash (0x2F) still gets one. The last byte of a Japanese character in UTF-8 is
  // 0x80 or more, so the comparison must be unsigned: as a negative char it would count as below
  // the full stop. An empty message stays empty.
  const std::vector<TRow> rows = {
      {"empty", "", ""},
      {"letter", "abc", "abc."},
      {"digit", "error 7", "error 7."},
      {"japanese", "不正な浮動小数点数演算命令", "不正な浮動小数点数演算命令."},
      {"ideographic_space", " n エラー\u3000", " n エラー\u3000."},
      {"full_stop", "done.", "done."},
      {"space", "done ", "done "},
      {"exclamation", "done!", "done!"},
      {"parenthesis", "(x)", "(x)"},
      {"comma", "a,", "a,"},
      {"hyphen_below_full_stop", "a-", "a-"},
      {"slash_above_full_stop", "a/", "a/."},
      {"quote", "'abc'", "'abc'"},
  };
  for (const TRow& row : rows) EXPECT_EQ(ErrorBoxText(row.Message), row.Expected) << row.Name;
}

TEST(PlainMessageBox, ShowsTheMessageExactlyWithoutIconAndOneOkForEnterAndEsc) {
  TModalCloser closer;
  // The leading space and the trailing ideographic space are there to show that the text is not
  // trimmed on its way to the box, and that no full stop is added as in the error box.
  ShowMessage(QString::fromUtf8(" n エラー\u3000"));
  ASSERT_EQ(closer.Records().size(), 1u);
  const TModalRecord& box = closer.Records()[0];
  EXPECT_EQ(box.Title, ApplicationTitle());
  EXPECT_EQ(box.Text.toStdString(), " n エラー\u3000");
  EXPECT_EQ(box.Icon, TBoxIcon::None);
  EXPECT_EQ(box.Buttons, QStringList{"OK"});
  EXPECT_EQ(box.DefaultButton, "OK");
  EXPECT_NE(box.Modality, Qt::NonModal);
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // One pixel of tolerance, because QRect::center() works in whole pixels and the box and the
  // screen may differ in odd and even size.
  EXPECT_NEAR(box.FrameGeometry.center().x(), screen.center().x(), 1) << "centred on the screen";
  EXPECT_NEAR(box.FrameGeometry.center().y(), screen.center().y(), 1);
}

TEST(PlainMessageBox, EscEnterAndKeypadEnterPressItsOk) {
  struct TRow { const char* Name; Qt::Key Key; Qt::KeyboardModifiers Modifiers; };
  const std::vector<TRow> rows = {{"esc", Qt::Key_Escape, Qt::NoModifier},
                                  {"return", Qt::Key_Return, Qt::NoModifier},
                                  {"keypad_enter", Qt::Key_Enter, Qt::KeypadModifier}};
  for (const TRow& row : rows) {
    int pressed = 0;
    // The callback has to close the box itself, here with the key, or ShowMessage would not
    // return. The click counter is connected before the key is sent; a count of 1 shows that Esc
    // too goes through the OK button instead of merely closing the window.
    TModalCloser closer([&](QWidget* modal) {
      auto* box = qobject_cast<TMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      QObject::connect(box->OkButton(), &QPushButton::clicked, [&pressed] { ++pressed; });
      QTest::keyClick(modal, row.Key, row.Modifiers);
    });
    ShowMessage("x");  // returns once the box is closed
    EXPECT_EQ(closer.Records().size(), 1u) << row.Name;
    EXPECT_EQ(pressed, 1) << row.Name;
  }
}

// What a box looked like while it was shown.
struct TBoxSeen {
  QRect Frame;
  int TextWidth = 0;       // the text's column
  int TextHeight = 0;      // its height, and the height its lines need at that width
  int TextNeeds = 0;
  QList<TTextLine> Lines;  // the lines it shows
  QFont Font;
};

// Must run while the box is open, hence from a closer's callback. ASSERT_NE cannot be used in a
// function that returns a value, so a failed cast is reported with EXPECT_NE and answered with an
// empty TBoxSeen.
TBoxSeen Look(QWidget* modal) {
  auto* box = qobject_cast<TMessageBox*>(modal);
  EXPECT_NE(box, nullptr);
  if (box == nullptr) return {};
  const TWrappedText* text = box->TextWidget();
  return {box->frameGeometry(), text->width(), text->height(), text->heightForWidth(text->width()),
          text->Lines(text->width()), text->font()};
}

QRect Screen() { return QGuiApplication::primaryScreen()->availableGeometry(); }

TEST(MessageBoxes, AreWideEnoughForTheirCaptionBesideTheTitleBarButtons) {
  struct TRow { const char* Name; const char* Caption; };
  const std::vector<TRow> rows = {{"program", "ketrano"},
                                  {"program_file", "ketrano_ui_window_tests"},
                                  {"japanese", "バージョン情報"}};
  // The caption is measured in the bold title bar font, so that the floor tested below does not
  // depend on the box's own calculation.
  QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
  titleFont.setBold(true);
  const QFontMetrics title(titleFont);
  for (const TRow& row : rows) {
    const QString caption = QString::fromUtf8(row.Caption);
    TMessageBox box(TBoxIcon::None, caption, QStringLiteral(" n エラー　"));
    // show() does not wait for the user as the Show... functions do, so no closer is needed; the
    // width is read once the window is exposed.
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    // At least the caption and four squares as wide as its line is high: the window menu's icon
    // and the minimise, maximise and close buttons.
    EXPECT_GE(box.width(), title.horizontalAdvance(caption) + 4 * title.height()) << row.Name;
    EXPECT_GE(box.width(), CaptionRoomOf(caption)) << row.Name;
  }
}

TEST(MessageBoxes, ALongTextWrapsInsideHalfTheScreenAndCanBeReadWhole) {
  struct TRow { const char* Name; QString Text; };
  // The first text is one run of 300 digits with no space to break at. It already passed through
  // ErrorBoxText, which leaves a text ending in a full stop alone, so ShowErrorBox adds no second
  // one. The words are trimmed because a final space, at 0x20, would suppress the full stop.
  const std::vector<TRow> rows = {
      {"field_without_spaces", QString::fromStdString(ErrorBoxText(
                                   EConvertError(std::string(300, '7')).what()))},
      {"words", QStringLiteral("word ").repeated(120).trimmed()},
      {"japanese", QStringLiteral("浮動小数点数のオーバーフロー").repeated(20)},
      {"short", QStringLiteral(" n エラー　")},
  };
  const QRect screen = Screen();
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    TBoxSeen seen;
    TModalCloser closer([&seen](QWidget* modal) {
      seen = Look(modal);
      TModalCloser::PressDefault(modal);
    });
    ShowErrorBox(row.Text.toStdString());
    ASSERT_EQ(closer.Records().size(), 1u);
    const QString shown = closer.Records()[0].Text;
    EXPECT_TRUE(screen.contains(seen.Frame)) << "on the screen";
    EXPECT_LE(seen.TextWidth, screen.width() / 2) << "at most half the screen wide";
    EXPECT_GE(seen.TextHeight, seen.TextNeeds) << "no line cut off below";
    QString joined;
    for (const TTextLine& line : seen.Lines) {
      joined += line.Text;
      EXPECT_LE(line.Width, seen.TextWidth) << line.Text.toStdString() << " fits the column";
    }
    // Joining the lines without a separator must give back the text, so a break may not drop the
    // space it falls on.
    EXPECT_EQ(joined, shown) << "the lines hold the whole text";
    const QFontMetricsF metrics(seen.Font);
    // Fonts differ between machines, so the text is measured in the box's own font to decide which
    // outcome to expect.
    if (metrics.horizontalAdvance(shown) > screen.width() / 2) {
      EXPECT_GT(seen.Lines.size(), 1) << "wrapped";
    } else {
      EXPECT_EQ(seen.Lines.size(), 1) << "a text that fits stays on one line";
    }
    EXPECT_NEAR(seen.Frame.center().x(), screen.center().x(), 1) << "centred on the screen";
    EXPECT_NEAR(seen.Frame.center().y(), screen.center().y(), 1);
  }
}

TEST(ErrorBox, ShowsTheMessageWithItsFullStopErrorIconAndTitleModalToTheApplication) {
  TModalCloser closer;
  ShowErrorBox("'abc' は浮動小数点数ではありません");
  ASSERT_EQ(closer.Records().size(), 1u);
  const TModalRecord& box = closer.Records()[0];
  EXPECT_EQ(box.Title, ApplicationTitle());
  EXPECT_EQ(box.Text.toStdString(), "'abc' は浮動小数点数ではありません.");
  EXPECT_EQ(box.Icon, TBoxIcon::Error);
  EXPECT_EQ(box.Buttons, QStringList{"OK"});
  EXPECT_EQ(box.Modality, Qt::ApplicationModal);
  EXPECT_FALSE(box.HasParent);
}

TEST(RangeErrorBox, IsCaptionedWithTheProgramFileAndReadsExpOverflowError) {
  TModalCloser closer;
  ShowRangeErrorBox("exp", "OVERFLOW");
  ASSERT_EQ(closer.Records().size(), 1u);
  const TModalRecord& box = closer.Records()[0];
  EXPECT_EQ(box.Title, "ketrano_ui_window_tests");
  EXPECT_EQ(box.Title, ProgramFileName());
  // The text ends in a letter and still gets no full stop: this box does not follow the rule of
  // ErrorBoxText.
  EXPECT_EQ(box.Text, "exp: OVERFLOW error");
  EXPECT_EQ(box.Icon, TBoxIcon::Error);
  EXPECT_EQ(box.Buttons, QStringList{"OK"});
  EXPECT_EQ(box.Modality, Qt::ApplicationModal);
  EXPECT_FALSE(box.HasParent);
}

// A receiver whose handlers throw what the core throws.
class TThrower : public QPushButton {
 public:
  // EConvertError takes the text that could not be converted and builds the message around it, so
  // "abc" comes out as a whole sentence in the box. The runtime_error below stands for exceptions
  // of other types, whose what() is shown with a full stop.
  void Convert() { throw EConvertError("abc"); }
  void Fault() { throw EMathError(TFaultKind::ZeroDivide); }
  void Other() { throw std::runtime_error("plain failure"); }
};

// With the window shown, as the program has it when a handler fails.
using HandlerExceptions = TWindowTest;

TEST_F(HandlerExceptions, ReachTheErrorBoxAndTheProgramGoesOn) {
  struct TRow { const char* Name; void (TThrower::*Handler)(); const char* Text; };
  const std::vector<TRow> rows = {
      {"conversion", &TThrower::Convert, "'abc' は浮動小数点数ではありません."},
      {"fault", &TThrower::Fault, "0 による浮動小数点数除算."},
      {"other", &TThrower::Other, "plain failure."},
  };
  for (const TRow& row : rows) {
    // A new button for each row keeps one handler connected at a time; on a shared one, a click
    // would also run the handlers of the earlier rows.
    TThrower thrower;
    ConnectHandler(&thrower, &QPushButton::clicked, &thrower, row.Handler);
    TModalCloser closer;
    thrower.click();  // returns: the exception did not leave the event handler's boundary
    ASSERT_EQ(closer.Records().size(), 1u) << row.Name;
    EXPECT_EQ(closer.Records()[0].Text.toStdString(), row.Text) << row.Name;
    EXPECT_EQ(closer.Records()[0].Icon, TBoxIcon::Error) << row.Name;
  }
}

// The window's chart as the program has it, whose menu request fails: the exception leaves the
// slot inside the chart's mouseReleaseEvent and is caught at that virtual handler's own boundary.
// Had it unwound into Qt's dispatch, the application's last resort would have shown the box as
// well but made sendEvent return false (and LeakSanitizer had found Qt's event copies leaked).
TEST_F(HandlerExceptions, FromAVirtualEventHandlerAlsoReachTheErrorBox) {
  TChart* chart = Form.Chart1;
  // Removes the receivers the window connected, so that the throwing lambda alone answers the menu
  // request.
  QObject::disconnect(chart, &TChart::ContextMenuRequested, nullptr, nullptr);
  int requests = 0;
  QObject::connect(chart, &TChart::ContextMenuRequested, [&requests] {
    ++requests;
    throw EMathError(TFaultKind::Overflow);
  });
  const QPoint at = chart->rect().center();
  TModalCloser closer;
  for (int click = 1; click <= 2; ++click) {  // the second: the chart goes on after the box
    QMouseEvent press(QEvent::MouseButtonPress, at, chart->mapToGlobal(at), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, chart->mapToGlobal(at), Qt::RightButton,
                        Qt::NoButton, Qt::NoModifier);
    EXPECT_TRUE(QApplication::sendEvent(chart, &press)) << click;
    EXPECT_TRUE(QApplication::sendEvent(chart, &release)) << click;
    EXPECT_EQ(requests, click);
    // One closer serves both clicks and its records add up, so the count equals the click's number
    // and back() is the latest box.
    ASSERT_EQ(closer.Records().size(), static_cast<std::size_t>(click));
    EXPECT_EQ(closer.Records().back().Text.toStdString(), "浮動小数点数のオーバーフロー.");
    EXPECT_EQ(closer.Records().back().Icon, TBoxIcon::Error);
  }
}

// A chart of its own, outside the window: its handler hands the exception to the sink it is given.
TEST_F(HandlerExceptions, TheChartHandsTheExceptionToItsSink) {
  TChart chart;
  chart.resize(400, 321);
  std::vector<std::string> caught;
  // The sink gets an exception_ptr, which has to be rethrown before the message can be read.
  chart.SetHandlerExceptionSink([&caught](std::exception_ptr error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      caught.emplace_back(e.what());
    }
  });
  QObject::connect(&chart, &TChart::ContextMenuRequested,
                   [] { throw std::runtime_error("menu failed"); });
  const QPoint at = chart.rect().center();
  TModalCloser closer;  // a box from the last resort would otherwise wait for a user
  QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::RightButton, Qt::RightButton,
                    Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::RightButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(&chart, &press);
  EXPECT_TRUE(QApplication::sendEvent(&chart, &release));
  EXPECT_EQ(caught, std::vector<std::string>{"menu failed"});
  // With a sink of its own the chart leaves the reporting to it, so the exception must not open a
  // box as well.
  EXPECT_TRUE(closer.Records().empty());
}

}  // namespace
}  // namespace ketrano::test
