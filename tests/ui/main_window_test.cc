// The main window's structure: components, geometry, texts, menu, fonts, start texts, its size
// and scrolling, and its keyboard use.

#include <QApplication>
#include <QFontInfo>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include "chart/fonts.h"
#include "tests/ui/window_test_support.h"

namespace ketrano::test {
namespace {

// Checks the built window against fixed tables and constants, then drives it by resizing, key
// presses and a locale change. The rows of Controls() are looked up in Form by object name, and
// TextOf reads whichever text the found widget has. MainWindowTest is the plain window fixture,
// while KeyboardTest also activates the window, which the focus needs. GoogleTest builds a new
// fixture for each test, so edited fields do not carry over; Qt's default locale belongs to the
// process, so the test that changes it must put it back.
struct TControlRow {
  const char* Name;
  const char* Kind;    // Qt class the component is, or derives from
  const char* Parent;  // objectName of the parent
  QRect Geometry;      // from the parent's client origin; a label's width is its text's
  const char* Text;    // nullptr: no text to check
};

// Positions count from the parent named in the row, not from the window. Edit8 at (56, 24) in
// GroupBox2, itself at (296, 8), lies at (352, 32) in the client area. Edit1 to Edit7 only look
// like children of GroupBox1: their parent is ClientArea, so their positions already count from
// there. A width of 0 marks a label, whose width is not fixed.
const std::vector<TControlRow>& Controls() {
  static const std::vector<TControlRow> rows = {
      {"Chart1", "ketrano::TChart", "ClientArea", {24, 216, 400, 321}, nullptr},
      {"Edit1", "QLineEdit", "ClientArea", {96, 32, 121, 20}, "0.5"},
      {"Edit2", "QLineEdit", "ClientArea", {96, 56, 121, 20}, "1e-13"},
      {"Edit3", "QLineEdit", "ClientArea", {96, 80, 121, 20}, "0.01"},
      {"Edit4", "QLineEdit", "ClientArea", {96, 104, 121, 20}, "10"},
      {"Edit5", "QLineEdit", "ClientArea", {96, 128, 121, 20}, "50000"},
      {"Edit6", "QLineEdit", "ClientArea", {96, 152, 121, 20}, "1"},
      {"Edit7", "QLineEdit", "ClientArea", {96, 176, 121, 20}, "300"},
      {"Button1", "QPushButton", "ClientArea", {440, 216, 89, 193}, "実行"},
      {"GroupBox1", "QGroupBox", "ClientArea", {24, 8, 265, 201}, "入力値"},
      {"GroupBox2", "QGroupBox", "ClientArea", {296, 8, 233, 201}, "結果"},
      {"ProgressBar1", "QProgressBar", "ClientArea", {32, 560, 489, 16}, nullptr},
      {"GroupBox3", "QGroupBox", "ClientArea", {24, 544, 505, 41}, ""},
      {"Button2", "QPushButton", "ClientArea", {440, 416, 89, 121}, "クリア"},
      {"Label1", "QLabel", "GroupBox1", {48, 32, 0, 12}, "S ="},
      {"Label2", "QLabel", "GroupBox1", {40, 56, 0, 12}, "Jo ="},
      {"Label3", "QLabel", "GroupBox1", {40, 80, 0, 12}, "Jph ="},
      {"Label4", "QLabel", "GroupBox1", {40, 104, 0, 12}, "Rs ="},
      {"Label5", "QLabel", "GroupBox1", {40, 128, 0, 12}, "Rsh ="},
      {"Label6", "QLabel", "GroupBox1", {48, 152, 0, 12}, "n ="},
      {"Label7", "QLabel", "GroupBox1", {48, 176, 0, 12}, "T ="},
      {"Label8", "QLabel", "GroupBox1", {200, 32, 0, 12}, "[cm^2]"},
      {"Label9", "QLabel", "GroupBox1", {200, 56, 0, 12}, "[A/cm^2]"},
      {"Label12", "QLabel", "GroupBox1", {200, 80, 0, 12}, "[A/cm^2]"},
      {"Label10", "QLabel", "GroupBox1", {200, 104, 0, 12}, "[\u03A9]"},
      {"Label11", "QLabel", "GroupBox1", {200, 128, 0, 12}, "[\u03A9]"},
      {"Label13", "QLabel", "GroupBox1", {200, 176, 0, 12}, "[K]"},
      {"Label14", "QLabel", "GroupBox2", {16, 24, 0, 12}, "Voc ="},
      {"Label15", "QLabel", "GroupBox2", {24, 48, 0, 12}, "Isc ="},
      {"Label16", "QLabel", "GroupBox2", {16, 72, 0, 12}, "Pmax ="},
      {"Label17", "QLabel", "GroupBox2", {24, 104, 0, 12}, "FF ="},
      {"Label18", "QLabel", "GroupBox2", {24, 128, 0, 12}, "\u03B7  ="},
      {"Label19", "QLabel", "GroupBox2", {16, 152, 0, 12}, "Roc ="},
      {"Label20", "QLabel", "GroupBox2", {16, 176, 0, 12}, "Rsc ="},
      {"Label21", "QLabel", "GroupBox2", {184, 32, 0, 12}, "[V]"},
      {"Label22", "QLabel", "GroupBox2", {184, 56, 0, 12}, "[A]"},
      {"Label23", "QLabel", "GroupBox2", {184, 80, 0, 12}, "[W]"},
      {"Label24", "QLabel", "GroupBox2", {184, 128, 0, 12}, "[\u332B]"},
      {"Label25", "QLabel", "GroupBox2", {184, 152, 0, 12}, "[\u03A9]"},
      {"Label26", "QLabel", "GroupBox2", {184, 176, 0, 12}, "[\u03A9]"},
      {"Edit8", "QLineEdit", "GroupBox2", {56, 24, 121, 20}, " "},
      {"Edit9", "QLineEdit", "GroupBox2", {56, 48, 121, 20}, " "},
      {"Edit10", "QLineEdit", "GroupBox2", {56, 72, 121, 20}, " "},
      {"Edit11", "QLineEdit", "GroupBox2", {56, 96, 121, 20}, " "},
      {"Edit12", "QLineEdit", "GroupBox2", {56, 120, 121, 20}, " "},
      {"Edit13", "QLineEdit", "GroupBox2", {56, 144, 121, 20}, " "},
      {"Edit14", "QLineEdit", "GroupBox2", {56, 168, 121, 20}, " "},
  };
  return rows;
}

// QWidget has no text of its own, so each class is tried in turn; qobject_cast gives null for a
// wrong one. Other widgets give an empty string. A button's text() keeps the "&" of a mnemonic, so
// adding one to a caption would fail the table.
QString TextOf(const QWidget* widget) {
  if (auto* edit = qobject_cast<const QLineEdit*>(widget)) return edit->text();
  if (auto* button = qobject_cast<const QPushButton*>(widget)) return button->text();
  if (auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
  if (auto* box = qobject_cast<const QGroupBox*>(widget)) return box->title();
  return {};
}

using MainWindowTest = TWindowTest;

TEST_F(MainWindowTest, EveryComponentHasItsNameKindParentGeometryAndText) {
  for (const TControlRow& row : Controls()) {
    SCOPED_TRACE(row.Name);
    const auto* widget = Form.findChild<QWidget*>(QString::fromLatin1(row.Name));
    // A missing component ends the whole test here, since the lines below dereference the pointer;
    // the trace names the row.
    ASSERT_NE(widget, nullptr);
    // inherits() compares class names with their namespace, hence "ketrano::TChart" in the table.
    // A derived class passes too.
    EXPECT_TRUE(widget->inherits(row.Kind)) << widget->metaObject()->className();
    ASSERT_NE(widget->parentWidget(), nullptr);
    EXPECT_EQ(widget->parentWidget()->objectName().toStdString(), row.Parent);
    EXPECT_EQ(widget->pos(), row.Geometry.topLeft());
    EXPECT_EQ(widget->height(), row.Geometry.height());
    // A label's width depends on the font found on the machine, so it only has a lower bound: the
    // size hint, below which text would be cut off.
    if (row.Geometry.width() > 0) {
      EXPECT_EQ(widget->width(), row.Geometry.width());
    } else {
      EXPECT_GE(widget->width(), widget->sizeHint().width()) << "a label shows its whole text";
    }
    // An empty string is still compared, so GroupBox3 must have no title; only nullptr skips the
    // check.
    if (row.Text != nullptr) {
      EXPECT_EQ(TextOf(widget).toStdString(), row.Text);
    }
    // isVisible() is true only if the ancestors are shown as well, so the fixture's window must
    // already be on the screen.
    EXPECT_TRUE(widget->isVisible());
  }
  // The fields are the window's members under those names.
  EXPECT_EQ(Form.Chart1->objectName(), "Chart1");
  EXPECT_EQ(Form.Series1->objectName(), "Series1");
  EXPECT_EQ(Form.Series1->parent(), Form.Chart1);
  EXPECT_EQ(Form.Chart1->SeriesList().size(), 1u);
  EXPECT_EQ(Form.Chart1->SeriesList().front(), Form.Series1);
  EXPECT_EQ(Form.Series1->Count(), 0u);
  EXPECT_EQ(Form.Edit14->objectName(), "Edit14");
  EXPECT_EQ(Form.Label26->objectName(), "Label26");
}

TEST_F(MainWindowTest, InputFieldsAndProgressBarLieOverTheirGroupBoxes) {
  const QWidget* client = Form.ClientArea();
  // The centre of Edit1, (156, 41), also lies inside GroupBox1, which is its sibling. Only the
  // stacking order decides which of them childAt() finds, and a box on top would take the clicks.
  // The same holds for ProgressBar1 and GroupBox3 below.
  const QPoint inEdit1 = Form.Edit1->geometry().center();
  EXPECT_EQ(client->childAt(inEdit1), Form.Edit1);
  const QWidget* atProgress = client->childAt(Form.ProgressBar1->geometry().center());
  EXPECT_EQ(atProgress, Form.ProgressBar1);
}

TEST_F(MainWindowTest, WindowCaptionPlaceSizeAndClientArea) {
  EXPECT_EQ(Form.windowTitle(), "Ketrano");
  // The headless platform has no frame, so the outer size is the window's own.
  EXPECT_EQ(Form.frameGeometry(), QRect(241, 92, 583, 637));
  EXPECT_EQ(Form.menuBar(), Form.MainMenu1);
  // The controls' origin is the top-left of the area below the menu bar.
  EXPECT_EQ(Form.ClientArea()->mapTo(&Form, QPoint(0, 0)), QPoint(0, Form.MainMenu1->height()));
  EXPECT_TRUE(Form.testAttribute(Qt::WA_QuitOnClose));
  EXPECT_FALSE(Form.windowFlags() & Qt::MSWindowsFixedSizeDialogHint);
  // A click gives the chart the focus, for its key Home; Tab never does (the focus chain's test).
  EXPECT_EQ(Form.Chart1->focusPolicy(), Qt::ClickFocus);
}

TEST_F(MainWindowTest, ShrinkingShowsScrollBarsAndKeepsTheControlsInPlace) {
  const auto* scroller = Form.findChild<QScrollArea*>();
  ASSERT_NE(scroller, nullptr);
  EXPECT_FALSE(scroller->horizontalScrollBar()->isVisible());
  EXPECT_FALSE(scroller->verticalScrollBar()->isVisible());
  // The controls reach to x = 529 and y = 585 in the client area, so at 300 by 250 both scroll
  // bars are needed.
  Form.resize(300, 250);
  // Lets the pending resize and layout events run before the scroll bars are looked at.
  QTest::qWait(0);
  QApplication::processEvents();
  EXPECT_TRUE(scroller->horizontalScrollBar()->isVisible());
  EXPECT_TRUE(scroller->verticalScrollBar()->isVisible());
  // Geometry counts from the client area, so scrolling does not alter it; a layout that moved or
  // stretched the controls would.
  EXPECT_EQ(Form.Chart1->geometry(), QRect(24, 216, 400, 321));
  EXPECT_EQ(Form.Button2->geometry(), QRect(440, 416, 89, 121));
  Form.resize(900, 800);
  QApplication::processEvents();
  EXPECT_FALSE(scroller->horizontalScrollBar()->isVisible());
  EXPECT_EQ(Form.Chart1->geometry(), QRect(24, 216, 400, 321));
}

TEST_F(MainWindowTest, ProgressBarRunsFromZeroToAThousandWithoutText) {
  EXPECT_EQ(Form.ProgressBar1->minimum(), 0);
  EXPECT_EQ(Form.ProgressBar1->maximum(), 1000);
  EXPECT_EQ(Form.ProgressBar1->value(), 0);
  EXPECT_FALSE(Form.ProgressBar1->isTextVisible());
  // QProgressBar ignores a value outside its range, so passing 1090 straight on would leave the
  // bar at 0. The test expects it to be cut to 1000, and a later, smaller value to bring the bar
  // back down.
  Form.SetProgress(1090);
  EXPECT_EQ(Form.ProgressBar1->value(), 1000) << "values above the maximum show a full bar";
  Form.SetProgress(370);
  EXPECT_EQ(Form.ProgressBar1->value(), 370);
}

TEST_F(MainWindowTest, MenuHoldsFileExitAndHelpVersion) {
  const QList<QAction*> top = Form.MainMenu1->actions();
  // The sizes are asserted because the lines after them index the lists.
  ASSERT_EQ(top.size(), 2);
  EXPECT_EQ(top[0]->menu(), Form.File1);
  EXPECT_EQ(top[1]->menu(), Form.Help1);
  EXPECT_EQ(Form.File1->title(), "ファイル");
  EXPECT_EQ(Form.Help1->title(), "ヘルプ");
  ASSERT_EQ(Form.File1->actions().size(), 1);
  EXPECT_EQ(Form.File1->actions()[0], Form.Exit1);
  EXPECT_EQ(Form.Exit1->text(), "終了");
  ASSERT_EQ(Form.Help1->actions().size(), 1);
  EXPECT_EQ(Form.Help1->actions()[0], Form.ver1);
  EXPECT_EQ(Form.ver1->text(), "バージョン");
  // findChild() searches only the window's descendants, so this also shows that the menus and
  // actions belong to its object tree.
  for (const char* name : {"File1", "Help1", "Exit1", "ver1", "MainMenu1"}) {
    EXPECT_NE(Form.findChild<QObject*>(QString::fromLatin1(name)), nullptr) << name;
  }
}

class KeyboardTest : public TWindowTest {
 protected:
  KeyboardTest() {
    // QApplication::focusWidget() is null while no window of the application is active, and Press
    // depends on it. The check below is an EXPECT because GoogleTest's ASSERT macros cannot be
    // used in a constructor.
    QApplication::setActiveWindow(&Form);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&Form));
  }

  // The controls that take the focus, in the designed tab order: the window's children by tab
  // index, with GroupBox2's fields in its place.
  std::vector<QWidget*> TabStops() const {
    return {Form.Edit1,  Form.Edit2,  Form.Edit3,  Form.Edit4,  Form.Edit5,   Form.Edit6,
            Form.Edit7,  Form.Button1, Form.Edit8, Form.Edit9,  Form.Edit10,  Form.Edit11,
            Form.Edit12, Form.Edit13, Form.Edit14, Form.Button2};
  }

  // Presses a key in the widget that has the focus, as the keyboard does.
  static void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // The focus is read anew for each key, so a Tab decides where the next key goes. A failed
    // ASSERT leaves only this helper, and the calling test goes on.
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, key, modifiers);
  }
};

TEST_F(KeyboardTest, TheFocusStartsInTheAreaField) {
  EXPECT_EQ(QApplication::focusWidget(), Form.Edit1);
  QTest::keyClicks(Form.Edit1, "2");
  // "0.52" also shows that the cursor stood at the end with nothing selected; a selected text
  // would have been replaced by "2".
  EXPECT_EQ(Form.Edit1->text(), "0.52") << "typed at once";
}

TEST_F(KeyboardTest, TabAndShiftTabCycleThroughTheDesignedOrderWithNoHiddenStops) {
  const std::vector<QWidget*> stops = TabStops();
  stops.front()->setFocus(Qt::TabFocusReason);
  // The loop runs up to and including the size, and the modulo closes the circle: with 16 stops, i
  // = 16 expects index 0, Edit1 again. A widget that takes the focus without being listed would
  // shift the order and fail the next comparison.
  for (std::size_t i = 1; i <= stops.size(); ++i) {
    Press(Qt::Key_Tab);
    const QWidget* expected = stops[i % stops.size()];
    EXPECT_EQ(QApplication::focusWidget(), expected) << "Tab to " << expected->objectName().toStdString();
  }
  // Starts from Edit1, where the loop above ended, so the first step back expects index 15,
  // Button2, and the last one Edit1. The decrement sits in the condition because i is unsigned and
  // could never drop below 0.
  for (std::size_t i = stops.size(); i-- > 0;) {
    // Qt reports Shift+Tab as a key of its own, Key_Backtab.
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), stops[i])
        << "Shift+Tab to " << stops[i]->objectName().toStdString();
  }
}

TEST_F(KeyboardTest, EnterPressesTheFocusedButtonAndNothingInAField) {
  struct TKey { const char* Name; Qt::Key Key; Qt::KeyboardModifiers Modifiers; };
  // Return and the keypad's Enter are different keys in Qt, and the second carries a modifier, so
  // handling one does not cover the other.
  const std::vector<TKey> keys = {{"return", Qt::Key_Return, Qt::NoModifier},
                                  {"keypad_enter", Qt::Key_Enter, Qt::KeypadModifier}};
  TModalCloser closer;
  for (const TKey& key : keys) {
    SCOPED_TRACE(key.Name);
    // The first and last of the input fields and of the result fields stand for the rest.
    for (QLineEdit* field : {Form.Edit1, Form.Edit7, Form.Edit8, Form.Edit14}) {
      field->setFocus(Qt::TabFocusReason);
      Press(key.Key, key.Modifiers);
      EXPECT_EQ(Form.Series1->Count(), 0u) << field->objectName().toStdString() << " ran nothing";
    }
    Form.Button1->setFocus(Qt::TabFocusReason);
    Press(key.Key, key.Modifiers);
    EXPECT_EQ(Form.Series1->Count(), 99u) << "実行 ran";
    EXPECT_EQ(Form.Edit8->text(), "0.66");
    // Clearing is also what readies the next pass: the check that a field runs nothing expects 0
    // points, and would fail on the 99 left by this run.
    Form.Button2->setFocus(Qt::TabFocusReason);
    Press(key.Key, key.Modifiers);
    EXPECT_EQ(Form.Series1->Count(), 0u) << "クリア ran";
    EXPECT_EQ(Form.Edit8->text(), " ");
  }
  EXPECT_TRUE(closer.Records().empty());
}

TEST_F(KeyboardTest, AltWithAKeyNeverTypesIntoAField) {
  struct TRow {
    const char* Name;
    QLineEdit* Field;
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
    const char* Expected;  // the field's text afterwards, typed at its end
  };
  const std::vector<TRow> rows = {
      {"alt_f_in_s", Form.Edit1, Qt::Key_F, Qt::AltModifier, "0.5"},
      {"alt_shift_f_in_s", Form.Edit1, Qt::Key_F, Qt::AltModifier | Qt::ShiftModifier, "0.5"},
      {"alt_e_in_t", Form.Edit7, Qt::Key_E, Qt::AltModifier, "300"},
      {"alt_digit_in_jo", Form.Edit2, Qt::Key_5, Qt::AltModifier, "1e-13"},
      {"alt_h_in_a_result_field", Form.Edit8, Qt::Key_H, Qt::AltModifier, " "},
      // Without Alt the same keys type, so the fields are not simply closed to keys.
      {"plain_f_types", Form.Edit1, Qt::Key_F, Qt::NoModifier, "0.5f"},
      // AltGr as Windows reports it, Ctrl+Alt, still types its character.
      {"ctrl_alt_types", Form.Edit1, Qt::Key_F, Qt::ControlModifier | Qt::AltModifier, "0.5f"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    // Edit1 appears in four rows, so its text is put back after each one. Otherwise the "f" typed
    // by plain_f_types would stay, and ctrl_alt_types would end at "0.5ff".
    const QString before = row.Field->text();
    row.Field->setFocus(Qt::TabFocusReason);
    // Focus that arrives by Tab selects a line edit's whole text. Moving to the end without
    // marking drops that selection; otherwise a typed "f" would replace "0.5" instead of following
    // it.
    row.Field->end(false);
    Press(row.Key, row.Modifiers);
    EXPECT_EQ(row.Field->text().toStdString(), row.Expected);
    row.Field->setText(before);
  }
  // Alt+F in S, then 実行: the run is the default run.
  Form.Edit1->setFocus(Qt::TabFocusReason);
  Press(Qt::Key_F, Qt::AltModifier);
  TModalCloser closer;
  QTest::mouseClick(Form.Button1, Qt::LeftButton);
  // No message box and the default run's 99 points show that the field's text was still accepted
  // as a number.
  EXPECT_TRUE(closer.Records().empty());
  EXPECT_EQ(Form.Series1->Count(), 99u);
}

TEST_F(MainWindowTest, FontsAskForTheDesignedFamiliesFirstWithTwelvePixelCharacters) {
  const QFont window = Form.font();
  ASSERT_GE(window.families().size(), 2);
  EXPECT_EQ(window.families()[0], "ＭＳ Ｐゴシック");
  // pixelSize() is -1 for a font whose size was set in points, so this also checks the unit.
  EXPECT_EQ(window.pixelSize(), 12);
  // families() is what the window asks for, QFontInfo what the machine supplies. The first family
  // may not be installed, so any of the listed substitutes will do.
  EXPECT_TRUE(GothicFamilies().contains(QFontInfo(window).family()))
      << QFontInfo(window).family().toStdString();
  EXPECT_EQ(Form.Edit1->font().families()[0], "ＭＳ Ｐゴシック") << "controls inherit it";

  for (const QFont& chartFont : {Form.Chart1->TitleFont(), Form.Chart1->AxisFont()}) {
    EXPECT_EQ(chartFont.families()[0], "ＭＳ Ｐ明朝");
    EXPECT_EQ(chartFont.pixelSize(), 12);
    EXPECT_TRUE(MinchoFamilies().contains(QFontInfo(chartFont).family()))
        << QFontInfo(chartFont).family().toStdString();
  }
}

TEST_F(MainWindowTest, DecimalSeparatorFollowsTheLocaleWhenItChanges) {
  // A copy of the current default, which stays as it is when the default changes and serves to
  // restore it.
  const QLocale before;
  EXPECT_EQ(Form.DecimalSeparator().Text(), before.decimalPoint().left(1).toStdString());
  // This only changes what a new QLocale() returns; the event sent below is what tells the
  // application about it.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  QEvent change(QEvent::LocaleChange);
  QApplication::sendEvent(qApp, &change);  // as the system announces it
  EXPECT_EQ(Form.DecimalSeparator().Text(), ",");
  // The chart must follow as well: its first label, "-0.2" with a point, now has a comma.
  EXPECT_EQ(Form.Chart1->Layout().Bottom.Labels.front().Text, "-0,2");
  // Only EXPECTs stand above, so this line is reached even after a failed check and later tests do
  // not inherit the German locale.
  QLocale::setDefault(before);
  QApplication::sendEvent(qApp, &change);  // as the system announces it
  EXPECT_EQ(Form.DecimalSeparator().Text(), before.decimalPoint().left(1).toStdString());
}

}  // namespace
}  // namespace ketrano::test
