// The application title, the plain message box, the error box, the range-error box, and
// exceptions leaving event handlers.

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <stdexcept>

#include "core/float_faults.h"
#include "ui/application.h"
#include "window_test_support.h"

namespace ketrano::test {
namespace {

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
  ShowMessage(QString::fromUtf8(" n エラー\u3000"));
  ASSERT_EQ(closer.Records().size(), 1u);
  const TModalRecord& box = closer.Records()[0];
  EXPECT_EQ(box.Title, ApplicationTitle());
  EXPECT_EQ(box.Text.toStdString(), " n エラー\u3000");
  EXPECT_EQ(box.Icon, QMessageBox::NoIcon);
  EXPECT_EQ(box.Buttons, QStringList{"OK"});
  EXPECT_EQ(box.DefaultButton, "OK");
  EXPECT_EQ(box.EscapeButton, "OK");
  EXPECT_NE(box.Modality, Qt::NonModal);
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_NEAR(box.FrameGeometry.center().x(), screen.center().x(), 1) << "centred on the screen";
  EXPECT_NEAR(box.FrameGeometry.center().y(), screen.center().y(), 1);
}

TEST(PlainMessageBox, EscCloses) {
  TModalCloser closer([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
  ShowMessage("x");
  EXPECT_EQ(closer.Records().size(), 1u);
}

TEST(ErrorBox, ShowsTheMessageWithItsFullStopErrorIconAndTitleModalToTheApplication) {
  TModalCloser closer;
  ShowErrorBox("'abc' は浮動小数点数ではありません");
  ASSERT_EQ(closer.Records().size(), 1u);
  const TModalRecord& box = closer.Records()[0];
  EXPECT_EQ(box.Title, ApplicationTitle());
  EXPECT_EQ(box.Text.toStdString(), "'abc' は浮動小数点数ではありません.");
  EXPECT_EQ(box.Icon, QMessageBox::Critical);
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
  EXPECT_EQ(box.Text, "exp: OVERFLOW error");
  EXPECT_EQ(box.Icon, QMessageBox::Critical);
  EXPECT_EQ(box.Buttons, QStringList{"OK"});
  EXPECT_EQ(box.Modality, Qt::ApplicationModal);
  EXPECT_FALSE(box.HasParent);
}

// A receiver whose handlers throw what the core throws.
class TThrower : public QPushButton {
 public:
  void Convert() { throw EConvertError("abc"); }
  void Fault() { throw EMathError(TFaultKind::ZeroDivide); }
  void Other() { throw std::runtime_error("plain failure"); }
  int Pressed = 0;

 protected:
  void mousePressEvent(QMouseEvent*) override {
    ++Pressed;
    throw EMathError(TFaultKind::Overflow);
  }
};

TEST(HandlerExceptions, ReachTheErrorBoxAndTheProgramGoesOn) {
  struct TRow { const char* Name; void (TThrower::*Handler)(); const char* Text; };
  const std::vector<TRow> rows = {
      {"conversion", &TThrower::Convert, "'abc' は浮動小数点数ではありません."},
      {"fault", &TThrower::Fault, "0 による浮動小数点数除算."},
      {"other", &TThrower::Other, "plain failure."},
  };
  for (const TRow& row : rows) {
    TThrower thrower;
    ConnectHandler(&thrower, &QPushButton::clicked, &thrower, row.Handler);
    TModalCloser closer;
    thrower.click();  // returns: the exception did not leave the event handler's boundary
    ASSERT_EQ(closer.Records().size(), 1u) << row.Name;
    EXPECT_EQ(closer.Records()[0].Text.toStdString(), row.Text) << row.Name;
    EXPECT_EQ(closer.Records()[0].Icon, QMessageBox::Critical) << row.Name;
  }
}

TEST(HandlerExceptions, FromAVirtualEventHandlerAlsoReachTheErrorBox) {
  TThrower thrower;
  thrower.resize(50, 20);
  thrower.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&thrower));
  TModalCloser closer;
  QTest::mousePress(&thrower, Qt::LeftButton);
  QTest::mouseRelease(&thrower, Qt::LeftButton);
  EXPECT_EQ(thrower.Pressed, 1);
  ASSERT_EQ(closer.Records().size(), 1u);
  EXPECT_EQ(closer.Records()[0].Text.toStdString(), "浮動小数点数のオーバーフロー.");
}

}  // namespace
}  // namespace ketrano::test
