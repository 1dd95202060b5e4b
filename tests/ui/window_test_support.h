#pragma once
// Helpers for tests that drive the real windows headless.

#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/message_box.h"

namespace ketrano::test {

// What a modal window showed when the closer found it.
struct TModalRecord {
  QString ClassName;
  QString ObjectName;
  QString Title;
  QString Text;  // a message box's text
  TBoxIcon Icon = TBoxIcon::None;
  QStringList Buttons;
  QString DefaultButton;
  Qt::WindowModality Modality = Qt::NonModal;
  bool HasParent = false;
  QRect FrameGeometry;
  QWidget* Widget = nullptr;  // valid only inside the action
};

// Watches for modal windows while it lives: each new one is recorded and handed to the action,
// which closes it (by default the way a user presses its default button).
class TModalCloser {
 public:
  using TAction = std::function<void(QWidget*)>;
  explicit TModalCloser(TAction action = PressDefault);
  ~TModalCloser();

  static void PressDefault(QWidget* modal);

  const std::vector<TModalRecord>& Records() const { return Records_; }

 private:
  void Poll();
  TAction Action_;
  QTimer Timer_;
  QPointer<QWidget> Current_;
  std::vector<TModalRecord> Records_;
};

// Counts the paint events a widget receives; `onPaint`, if given, runs at each.
class TPaintCounter : public QObject {
 public:
  explicit TPaintCounter(QWidget* widget, std::function<void()> onPaint = {});
  int Count = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void()> OnPaint_;
};

// The main window and the version dialog as the program entry makes them, shown and exposed.
class TWindowTest : public ::testing::Test {
 protected:
  TWindowTest();
  ~TWindowTest() override;

  TForm1 Form;
  TAboutBox About;
};

// Where test pictures go: the build directory.
std::string OutputPath(const std::string& fileName);

// A file of tests/data, and its points as the measured curves' reader reads them.
QString DataFile(const char* name);
std::vector<TIVPoint> PointsOf(const char* name);

// Pixels of exactly this colour in the image.
std::vector<QPoint> PixelsOf(const QImage& image, QColor colour);

}  // namespace ketrano::test
