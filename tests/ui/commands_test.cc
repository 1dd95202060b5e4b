// The clear, exit and version commands.

#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QTest>

#include "tests/ui/window_test_support.h"

namespace ketrano::test {
namespace {

using CommandsTest = TWindowTest;

QImage Picture(QWidget& widget) {
  QApplication::processEvents();
  return widget.grab().toImage();
}

TEST_F(CommandsTest, ClearAfterARunBlanksTheResultsAndEmptiesTheChartOnly) {
  {
    TModalCloser closer;
    QTest::mouseClick(Form.Button1, Qt::LeftButton);
  }
  ASSERT_EQ(Form.Edit8->text(), "0.66");
  Form.Edit3->setText("0.02");
  Form.ProgressBar1->setValue(420);
  std::vector<QString> order;
  for (QLineEdit* field : {Form.Edit8, Form.Edit9, Form.Edit10, Form.Edit11, Form.Edit12,
                           Form.Edit13, Form.Edit14}) {
    QObject::connect(field, &QLineEdit::textChanged,
                     [&order, field] { order.push_back(field->objectName()); });
  }
  QTest::mouseClick(Form.Button2, Qt::LeftButton);
  EXPECT_EQ(order, (std::vector<QString>{"Edit8", "Edit9", "Edit10", "Edit11", "Edit12", "Edit13",
                                         "Edit14"}));
  for (QLineEdit* field : {Form.Edit8, Form.Edit9, Form.Edit10, Form.Edit11, Form.Edit12,
                           Form.Edit13, Form.Edit14}) {
    EXPECT_EQ(field->text(), " ") << field->objectName().toStdString();
  }
  EXPECT_EQ(Form.Series1->Count(), 0u);
  EXPECT_EQ(Form.Edit1->text(), "0.5");
  EXPECT_EQ(Form.Edit3->text(), "0.02");
  EXPECT_EQ(Form.ProgressBar1->value(), 420);
  EXPECT_EQ(Form.Chart1->Zoom().Ranges(), kFixedRanges);
}

TEST_F(CommandsTest, ClearOnAFreshWindowChangesNothingVisible) {
  // The button has the focus before the click too, so that only the button may look different.
  Form.Button2->setFocus();
  const QImage before = Picture(Form);
  QTest::mouseClick(Form.Button2, Qt::LeftButton);
  Form.Button2->clearFocus();
  Form.Button2->setDown(false);
  EXPECT_EQ(Form.Series1->Count(), 0u);
  const QImage after = Picture(Form);
  // The button itself may show focus; everything else must be the same pixels.
  QImage maskedBefore = before;
  QImage maskedAfter = after;
  const QRect button(Form.Button2->mapTo(&Form, QPoint(0, 0)), Form.Button2->size());
  for (QImage* image : {&maskedBefore, &maskedAfter}) {
    for (int y = button.top(); y <= button.bottom(); ++y) {
      for (int x = button.left(); x <= button.right(); ++x) image->setPixel(x, y, 0);
    }
  }
  EXPECT_EQ(maskedBefore, maskedAfter);
}

// Runs the program's event loop until it ends or `limit` passes; true when it ended by itself.
bool EventLoopEndsAfter(const std::function<void()>& action) {
  constexpr int kLimitMilliseconds = 5000;
  bool timedOut = false;
  qApp->setQuitOnLastWindowClosed(true);
  QTimer::singleShot(0, qApp, action);
  // Stopped when it goes out of scope: left pending, it would end the event loops of whatever
  // test runs five seconds later (a modal dialog's exec() returns at once after exit()), and
  // write to `timedOut` after it is gone.
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, [&timedOut] {
    timedOut = true;
    QApplication::exit(1);
  });
  limit.start(kLimitMilliseconds);
  const int code = QApplication::exec();
  qApp->setQuitOnLastWindowClosed(false);
  return !timedOut && code == 0;
}

TEST_F(CommandsTest, ExitAndTheCloseBoxCloseTheMainWindowWhichEndsTheProgram) {
  EXPECT_FALSE(About.testAttribute(Qt::WA_QuitOnClose)) << "the hidden dialog keeps nothing alive";
  EXPECT_TRUE(EventLoopEndsAfter([this] { Form.Exit1->trigger(); }));
  EXPECT_FALSE(Form.isVisible());

  Form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
  EXPECT_TRUE(EventLoopEndsAfter([this] { Form.close(); }));
  EXPECT_FALSE(Form.isVisible());
}

struct TDialogRow {
  const char* Name;
  const char* Kind;
  const char* Parent;
  QRect Geometry;
  const char* Text;
};

const std::vector<TDialogRow>& DialogComponents() {
  static const std::vector<TDialogRow> rows = {
      {"Panel1", "ketrano::TPanel", "AboutBox", {8, 8, 281, 161}, nullptr},
      {"ProgramIcon", "QLabel", "Panel1", {8, 8, 65, 57}, nullptr},
      {"ProductName", "QLabel", "Panel1", {88, 16, 101, 12}, "Ketrano"},
      {"Version", "QLabel", "Panel1", {88, 40, 57, 12}, "Version_1.2"},
      {"Copyright", "QLabel", "Panel1", {8, 80, 113, 12}, nullptr},
      {"Comments", "QLabel", "Panel1", {8, 104, 185, 24}, "Comments\u30002003年6月22日"},
      {"OKButton", "QPushButton", "AboutBox", {111, 180, 75, 25}, "OK"},
  };
  return rows;
}

// What the dialog looked like while shown.
struct TDialogSeen {
  bool Shown = false;
  QWidget* Modal = nullptr;
};

class VersionDialogTest : public TWindowTest {
 protected:
  // Opens the dialog through the menu; `whileShown` runs with the dialog up and must close it.
  std::vector<TModalRecord> ShowVersion(const std::function<void(QWidget*)>& whileShown) {
    TModalCloser closer(whileShown);
    Form.ver1->trigger();
    EXPECT_FALSE(About.isVisible()) << "the dialog is closed when the command returns";
    return closer.Records();
  }
};

TEST_F(VersionDialogTest, ShowsItsComponentsModallyInTheScreenCentre) {
  EXPECT_FALSE(About.isVisible()) << "created hidden";
  const std::vector<TModalRecord> records = ShowVersion([this](QWidget* modal) {
    EXPECT_EQ(modal, &About);
    EXPECT_EQ(About.windowTitle(), "バージョン情報");
    EXPECT_EQ(About.size(), QSize(298, 213));
    EXPECT_EQ(About.minimumSize(), About.maximumSize()) << "a fixed dialog border";
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_NEAR(About.frameGeometry().center().x(), screen.center().x(), 1);
    EXPECT_NEAR(About.frameGeometry().center().y(), screen.center().y(), 1);
    for (const TDialogRow& row : DialogComponents()) {
      SCOPED_TRACE(row.Name);
      const auto* widget = About.findChild<QWidget*>(QString::fromLatin1(row.Name));
      ASSERT_NE(widget, nullptr);
      EXPECT_TRUE(widget->inherits(row.Kind));
      EXPECT_EQ(widget->parentWidget()->objectName().toStdString(), row.Parent);
      if (widget == About.Version) {
        // Sized to its text where the stand-in font is wider than the designed one.
        EXPECT_EQ(widget->pos(), row.Geometry.topLeft());
        EXPECT_GE(widget->width(), std::max(row.Geometry.width(), widget->sizeHint().width()));
        EXPECT_GE(widget->height(), row.Geometry.height());
      } else {
        EXPECT_EQ(widget->geometry(), row.Geometry);
      }
      EXPECT_TRUE(widget->isVisible());
      if (row.Text == nullptr) continue;
      if (auto* label = qobject_cast<const QLabel*>(widget)) {
        EXPECT_EQ(label->text().toStdString(), row.Text);
      } else if (auto* button = qobject_cast<const QPushButton*>(widget)) {
        EXPECT_EQ(button->text().toStdString(), row.Text);
      }
    }
    EXPECT_TRUE(About.Comments->wordWrap());
    EXPECT_FALSE(About.Copyright->text().isEmpty());
    EXPECT_TRUE(About.OKButton->isDefault());
    EXPECT_TRUE(About.ProgramIcon->hasScaledContents());
    const QPixmap icon = About.ProgramIcon->pixmap();
    EXPECT_EQ(icon.size(), QSize(32, 32));
    EXPECT_LE(icon.toImage().convertToFormat(QImage::Format_Indexed8).colorCount(), 16);
    // The panel (tab 0) takes no focus, so the focus is on OK (tab 1), the only stop.
    EXPECT_EQ(About.focusWidget(), About.OKButton);
    QTest::keyClick(About.OKButton, Qt::Key_Tab);
    EXPECT_EQ(About.focusWidget(), About.OKButton);
    ASSERT_TRUE(About.grab().save(QString::fromStdString(OutputPath("ketrano_version_dialog.png"))));
    About.OKButton->click();
  });
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].ObjectName, "AboutBox");
}

TEST_F(VersionDialogTest, ClosesWithOkEnterAndTheCloseBoxButNotEscAndIsTheSameEachTime) {
  struct TRow { const char* Name; std::function<void(QWidget*)> Close; };
  const std::vector<TRow> rows = {
      {"ok", [](QWidget*) { AboutBox->OKButton->click(); }},
      {"enter", [](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Return); }},
      {"close_box", [](QWidget* modal) { modal->close(); }},
      {"esc_then_ok",
       [](QWidget* modal) {
         QTest::keyClick(modal, Qt::Key_Escape);
         QApplication::processEvents();
         EXPECT_TRUE(modal->isVisible()) << "Esc does not close it";
         AboutBox->OKButton->click();
       }},
  };
  // The focus is in Edit1: a steady text cursor, and the window active before and after, so that
  // the two pictures can be compared.
  const int flashTime = QApplication::cursorFlashTime();
  QApplication::setCursorFlashTime(0);
  Form.Edit1->clearFocus();
  QApplication::setActiveWindow(&Form);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
  Form.Edit1->setFocus();
  const QImage before = Picture(Form);
  std::vector<QRect> places;
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    const std::vector<TModalRecord> records = ShowVersion([&row](QWidget* modal) {
      EXPECT_EQ(modal, AboutBox);
      row.Close(modal);
    });
    ASSERT_EQ(records.size(), 1u);
    places.push_back(records[0].FrameGeometry);
  }
  for (const QRect& place : places) EXPECT_EQ(place, places.front()) << "the same place each time";
  QApplication::setActiveWindow(&Form);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
  EXPECT_EQ(QApplication::focusWidget(), Form.Edit1);
  EXPECT_EQ(Picture(Form), before) << "the main window is unchanged afterwards";
  QApplication::setCursorFlashTime(flashTime);
}

}  // namespace
}  // namespace ketrano::test
