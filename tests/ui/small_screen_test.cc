// The boxes on a screen of 1024 x 768 pixels, which the offscreen platform is given by the
// configuration small_screen.json: a message too long for the screen scrolls inside its box, and
// the box with its title bar and OK stays on the screen.

#include <QApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include "tests/ui/window_test_support.h"
#include "ui/application.h"

namespace ketrano::test {
namespace {

constexpr QSize kScreen(1024, 768);  // px, as small_screen.json gives it

// What a box showed while it was open, and what its keys did to the message's scroll bar.
struct TTallBox {
  QRect Frame;
  QRect Ok;            // the button, in screen coordinates
  bool OkVisible = false;
  bool Scrolls = false;
  int TextHeight = 0;  // the whole text as laid out in the scroller
  int TextNeeds = 0;   // what its lines need at its width
  int ScrollMaximum = 0;
  int AfterEnd = -1;   // the scroll bar's value after End, and after Home
  int AfterHome = -1;
};

TTallBox Inspect(QWidget* modal) {
  TTallBox seen;
  auto* box = qobject_cast<TMessageBox*>(modal);
  EXPECT_NE(box, nullptr);
  if (box == nullptr) return seen;
  seen.Frame = box->frameGeometry();
  QPushButton* ok = box->OkButton();
  seen.Ok = QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size());
  seen.OkVisible = ok->isVisible();
  QScrollBar* bar = box->TextScroller()->verticalScrollBar();
  seen.Scrolls = bar->isVisible() && bar->maximum() > 0;
  const TWrappedText* text = box->TextWidget();
  seen.TextHeight = text->height();
  seen.TextNeeds = text->heightForWidth(text->width());
  seen.ScrollMaximum = bar->maximum();
  QTest::keyClick(modal, Qt::Key_End);
  seen.AfterEnd = bar->value();
  QTest::keyClick(modal, Qt::Key_Home);
  seen.AfterHome = bar->value();
  return seen;
}

class SmallScreenTest : public TWindowTest {
 protected:
  void SetUp() override {
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->availableGeometry().size(), kScreen)
        << "the offscreen platform did not take small_screen.json (QT_QPA_PLATFORM="
        << qgetenv("QT_QPA_PLATFORM").toStdString() << ")";
  }
};

TEST_F(SmallScreenTest, FiveThousandCharactersInSGiveAnErrorBoxThatFitsTheScreen) {
  Form.Edit1->setText(QString(5000, QLatin1Char('7')) + QStringLiteral("x"));
  TTallBox seen;
  TModalCloser closer([&seen](QWidget* modal) {
    seen = Inspect(modal);
    TModalCloser::PressDefault(modal);
  });
  QTest::mouseClick(Form.Button1, Qt::LeftButton);
  ASSERT_EQ(closer.Records().size(), 1u);
  EXPECT_TRUE(closer.Records()[0].Text.endsWith(QStringLiteral("x' は浮動小数点数ではありません.")));
  const QRect screen(QPoint(0, 0), kScreen);
  EXPECT_TRUE(screen.contains(seen.Frame)) << "the box with its frame on the screen";
  EXPECT_TRUE(seen.OkVisible);
  EXPECT_TRUE(seen.Frame.contains(seen.Ok)) << "OK inside the box";
  EXPECT_TRUE(seen.Scrolls) << "the text is taller than the screen and scrolls";
  EXPECT_GE(seen.TextHeight, seen.TextNeeds) << "every line is laid out in the scroller";
  EXPECT_GT(seen.TextHeight, kScreen.height());
  EXPECT_EQ(seen.AfterEnd, seen.ScrollMaximum) << "End scrolls to the last line";
  EXPECT_EQ(seen.AfterHome, 0) << "Home back to the first";
}

TEST_F(SmallScreenTest, EveryBoxStaysOnTheScreenAndScrollsOnlyWhenItMust) {
  struct TRow {
    const char* Name;
    QString Text;
    bool Scrolls;
  };
  const std::vector<TRow> rows = {
      {"short", QStringLiteral(" n エラー　"), false},
      {"a_few_lines", QStringLiteral("word ").repeated(300).trimmed(), false},
      {"many_words", QStringLiteral("word ").repeated(8000).trimmed(), true},
      {"japanese", QStringLiteral("浮動小数点数のオーバーフロー").repeated(600), true},
      {"many_line_breaks", QStringLiteral("line\n").repeated(200), true},
  };
  const QRect screen(QPoint(0, 0), kScreen);
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    TTallBox seen;
    TModalCloser closer([&seen](QWidget* modal) {
      seen = Inspect(modal);
      TModalCloser::PressDefault(modal);
    });
    ShowErrorBox(row.Text.toStdString());
    ASSERT_EQ(closer.Records().size(), 1u);
    EXPECT_TRUE(screen.contains(seen.Frame));
    EXPECT_TRUE(seen.Frame.contains(seen.Ok));
    EXPECT_EQ(seen.Scrolls, row.Scrolls);
    EXPECT_GE(seen.TextHeight, seen.TextNeeds);
    if (!row.Scrolls) {
      EXPECT_EQ(seen.AfterEnd, 0) << "keys move nothing that does not scroll";
    }
  }
}

}  // namespace
}  // namespace ketrano::test
