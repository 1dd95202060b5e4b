/*
 * Lets GUI tests run without a user: a polling timer finds whichever modal window is active,
 * records what it shows and passes it to an action that dismisses it. An event filter counts
 * paints, and the fixture shows the main window and publishes both windows through the program's
 * globals. The remaining functions locate test files, read curve points and search images for a
 * colour.
 */
#include "tests/ui/window_test_support.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <fstream>
#include <sstream>

#include "formats/measured_curve.h"

namespace ketrano::test {

namespace {
constexpr int kPollMilliseconds = 20;
}  // namespace

TModalCloser::TModalCloser(TAction action) : Action_(std::move(action)) {
  // The timer also fires inside the event loop of a modal exec(), so the closer must be created
  // before the call that blocks on the box.
  QObject::connect(&Timer_, &QTimer::timeout, [this] { Poll(); });
  Timer_.start(kPollMilliseconds);
}

TModalCloser::~TModalCloser() { Timer_.stop(); }

void TModalCloser::PressDefault(QWidget* modal) {
  for (QPushButton* button : modal->findChildren<QPushButton*>()) {
    if (button->isDefault()) {
      button->click();
      return;
    }
  }
  // Without a default button the window is closed instead, so the blocked caller still gets
  // control back.
  modal->close();
}

void TModalCloser::Poll() {
  // A window already handled may stay up for a moment while it closes; it is handled once per
  // showing (the version dialog is the same object every time).
  if (Current_ != nullptr && !Current_->isVisible()) Current_ = nullptr;
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == nullptr || !modal->isVisible() || modal == Current_) return;
  // Set before the action runs: if the action spins an event loop, a nested poll sees the same
  // window and returns.
  Current_ = modal;
  TModalRecord record;
  record.ClassName = QString::fromLatin1(modal->metaObject()->className());
  record.ObjectName = modal->objectName();
  record.Title = modal->windowTitle();
  record.Modality = modal->windowModality();
  record.HasParent = modal->parentWidget() != nullptr;
  record.FrameGeometry = modal->frameGeometry();
  record.Widget = modal;
  if (auto* box = qobject_cast<TMessageBox*>(modal)) {
    record.Text = box->Text();
    record.Icon = box->Icon();
  }
  for (const QPushButton* button : modal->findChildren<QPushButton*>()) {
    record.Buttons << button->text();
    if (button->isDefault()) record.DefaultButton = button->text();
  }
  Records_.push_back(record);
  Action_(modal);
  Records_.back().Widget = nullptr;
}

TPaintCounter::TPaintCounter(QWidget* widget, std::function<void()> onPaint)
    : OnPaint_(std::move(onPaint)) {
  widget->installEventFilter(this);
}

bool TPaintCounter::eventFilter(QObject*, QEvent* event) {
  if (event->type() == QEvent::Paint) {
    ++Count;
    if (OnPaint_) OnPaint_();
  }
  // False passes the event on, so the widget still paints, after the count and callback.
  return false;
}

TWindowTest::TWindowTest() {
  // The form's version handler opens the dialog through AboutBox and does nothing while it is
  // null.
  Form1 = &Form;
  AboutBox = &About;
  Form.show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&Form));
}

TWindowTest::~TWindowTest() {
  AboutBox = nullptr;
  Form1 = nullptr;
}

std::string OutputPath(const std::string& fileName) {
  return std::string(KETRANO_TEST_OUTPUT_DIR) + "/" + fileName;
}

QString DataFile(const char* name) {
  return QString::fromUtf8(KETRANO_TEST_DATA_DIR "/") + QString::fromUtf8(name);
}

std::vector<TIVPoint> PointsOf(const char* name) {
  std::ifstream file(DataFile(name).toStdString());
  std::stringstream text;
  text << file.rdbuf();
  return ReadMeasuredCurve(text.str(), name).Points;
}

std::vector<QPoint> PixelsOf(const QImage& image, QColor colour) {
  std::vector<QPoint> pixels;
  // RGB32 pixels read back with alpha 255, as QColor::rgb() gives, so the comparison depends on
  // red, green and blue alone.
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  const QRgb wanted = colour.rgb();
  for (int y = 0; y < rgb.height(); ++y) {
    for (int x = 0; x < rgb.width(); ++x) {
      if (rgb.pixel(x, y) == wanted) pixels.emplace_back(x, y);
    }
  }
  return pixels;
}

}  // namespace ketrano::test
