// The menu bar from the keyboard: Alt alone, F10, Alt+F and Alt+H, with the designed captions.

#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <functional>

#include "tests/ui/window_test_support.h"

namespace ketrano::test {
namespace {

// Sends synthetic keys to the form and checks which menu opens, which entry is highlighted and
// where the focus ends up. A test gives the focus to a field, then sends keys through Press and
// TapAlt, which aim at whatever widget has the focus at that moment, so the same call reaches the
// field first and the menu bar later. An open menu is found through OpenMenu as the application's
// active popup. CloseMenus takes the form back out of the menus between table rows and on
// destruction.
class MenuKeysTest : public TWindowTest {
 protected:
  // Without an active window QApplication::focusWidget() is null and Press would fail. EXPECT
  // rather than ASSERT, because ASSERT returns from the function, which a constructor does not
  // allow.
  MenuKeysTest() {
    QApplication::setActiveWindow(&Form);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&Form));
  }
  ~MenuKeysTest() override { CloseMenus(); }

  // A key as the keyboard sends it, to the widget with the focus.
  static void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focus = QApplication::focusWidget();
    // Ends only this helper: the calling test records the failure and runs on.
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, key, modifiers);
  }

  // Alt pressed and released with no key between, as X11 reports it: each event carries the
  // modifiers held before it, which QKeyEvent::modifiers() turns into those held after it.
  static void TapAlt() {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::simulateEvent(focus, true, Qt::Key_Alt, Qt::NoModifier, QString(), false, 0);
    QTest::simulateEvent(focus, false, Qt::Key_Alt, Qt::AltModifier, QString(), false, 0);
  }

  // Closes popups until none is left, then sends Escape if the bar itself still holds the focus,
  // as it does after Alt alone.
  void CloseMenus() {
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    if (QApplication::focusWidget() == Form.MainMenu1) Press(Qt::Key_Escape);
  }

  // The menu open now, or null.
  static QMenu* OpenMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }
};

TEST_F(MenuKeysTest, AltAloneF10AndTheMenusKeysOpenTheMenusWithoutTypingIntoAField) {
  struct TCase {
    const char* Name;
    QLineEdit* Field;  // with the focus at first
    std::function<void()> Keys;
    QMenu* Opened;
    QAction* Highlighted;
  };
  const std::vector<TCase> cases = {
      {"alt_f_in_s", Form.Edit1, [] { Press(Qt::Key_F, Qt::AltModifier); }, Form.File1,
       Form.Exit1},
      {"alt_h_in_a_result_field", Form.Edit8, [] { Press(Qt::Key_H, Qt::AltModifier); },
       Form.Help1, Form.ver1},
      {"f10_in_jo", Form.Edit2, [] { Press(Qt::Key_F10); }, Form.File1, Form.Exit1},
      {"alt_then_down", Form.Edit7,
       [] {
         TapAlt();
         Press(Qt::Key_Down);
       },
       Form.File1, Form.Exit1},
      {"alt_then_h", Form.Edit1,
       [] {
         TapAlt();
         Press(Qt::Key_H);
       },
       Form.Help1, Form.ver1},
      {"alt_then_right_then_enter", Form.Edit3,
       [] {
         // Alt highlights File1's title, Right moves on to Help1's, and Return opens that menu
         // with ver1 highlighted.
         TapAlt();
         Press(Qt::Key_Right);
         Press(Qt::Key_Return);
       },
       Form.Help1, Form.ver1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Field->setFocus(Qt::TabFocusReason);
    // Taken before the keys, so an F or H that reached the field as typing would show as a
    // difference.
    const QString text = c.Field->text();
    c.Keys();
    // ASSERT, since the lines below dereference OpenMenu().
    ASSERT_TRUE(QTest::qWaitFor([] { return OpenMenu() != nullptr; }, 1000));
    EXPECT_EQ(OpenMenu(), c.Opened);
    EXPECT_EQ(OpenMenu()->activeAction(), c.Highlighted) << "Enter chooses it";
    EXPECT_EQ(c.Field->text(), text);
    // A menu left open here would satisfy the next row's wait before its keys had any effect.
    CloseMenus();
    EXPECT_EQ(QApplication::focusWidget(), c.Field) << "the focus comes back";
  }
}

TEST_F(MenuKeysTest, AltAloneHighlightsTheFirstMenuVisiblyAndEscGivesTheFocusBack) {
  Form.Edit4->setFocus(Qt::TabFocusReason);
  // The baseline for every later comparison, so it must be grabbed before Alt is tapped.
  const QImage plain = Form.MainMenu1->grab().toImage();
  const QRect file = Form.MainMenu1->actionGeometry(Form.File1->menuAction());
  const QRect help = Form.MainMenu1->actionGeometry(Form.Help1->menuAction());
  TapAlt();
  EXPECT_EQ(QApplication::focusWidget(), Form.MainMenu1);
  EXPECT_EQ(Form.MainMenu1->activeAction(), Form.File1->menuAction());
  EXPECT_EQ(OpenMenu(), nullptr) << "highlighted, not open";
  // The highlight is drawn on ファイル, and only there.
  const QImage highlighted = Form.MainMenu1->grab().toImage();
  EXPECT_NE(highlighted.copy(file), plain.copy(file));
  EXPECT_EQ(highlighted.copy(help), plain.copy(help));
  Press(Qt::Key_Right);
  EXPECT_EQ(Form.MainMenu1->activeAction(), Form.Help1->menuAction());
  EXPECT_NE(Form.MainMenu1->grab().toImage().copy(help), plain.copy(help));
  Press(Qt::Key_Escape);
  EXPECT_EQ(QApplication::focusWidget(), Form.Edit4);
  EXPECT_EQ(Form.MainMenu1->activeAction(), nullptr);
  EXPECT_EQ(Form.MainMenu1->grab().toImage(), plain) << "the bar as it was";
}

TEST_F(MenuKeysTest, BothEntriesAreChosenFromTheKeyboard) {
  // バージョン: Alt+H, Enter shows the version dialog.
  Form.Edit1->setFocus(Qt::TabFocusReason);
  {
    // Created before the keys, so that it is already in place when Enter brings up the dialog.
    TModalCloser closer;
    Press(Qt::Key_H, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([] { return OpenMenu() != nullptr; }, 1000));
    // Sent to the menu itself, whereas Press would send it to the focus widget.
    QTest::keyClick(OpenMenu(), Qt::Key_Return);
    // ASSERT, since Records()[0] needs an entry.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !closer.Records().empty(); }, 2000));
    EXPECT_EQ(closer.Records()[0].Widget, nullptr);
    EXPECT_EQ(closer.Records()[0].ClassName, "ketrano::TAboutBox");
  }
  // 終了: F10, Enter closes the window.
  QSignalSpy exit(Form.Exit1, &QAction::triggered);
  // The dialog was a window of its own, so the form is made active again before a field gets the
  // focus.
  QApplication::setActiveWindow(&Form);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
  Form.Edit1->setFocus(Qt::TabFocusReason);
  Press(Qt::Key_F10);
  ASSERT_TRUE(QTest::qWaitFor([] { return OpenMenu() != nullptr; }, 1000));
  QTest::keyClick(OpenMenu(), Qt::Key_Return);
  EXPECT_EQ(exit.count(), 1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Form.isVisible(); }, 1000));
}

}  // namespace
}  // namespace ketrano::test
