#pragma once
// The program's message boxes: a modal dialog with a message, an optional error icon and one "OK"
// that Enter and Esc both press, never taller than the screen (a long message scrolls inside);
// and the centring on the screen that the boxes and the version dialog share. The boxes live
// below the program's error box (application.h), which shows what fails in their own event
// handlers: they hand such an exception to the sink they are given.

#include <QDialog>
#include <QHBoxLayout>
#include <QList>
#include <QMargins>
#include <QPushButton>
#include <QScrollArea>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <utility>

namespace ketrano {

// Takes an exception that left an event handler of a box. Without a sink it is rethrown, so
// that it reaches TApplication::notify.
using THandlerExceptionSink = std::function<void(std::exception_ptr)>;

// One line of a wrapped text.
struct TTextLine {
  QString Text;
  qreal Width = 0;   // px, its glyphs as laid out, trailing spaces included
  qreal Bottom = 0;  // px from the text's top
};

// Plain text that wraps at word boundaries, or anywhere in a word longer than the width, and keeps
// its leading and trailing spaces; its height follows from the width it is given.
class TWrappedText : public QWidget {
  Q_OBJECT
 public:
  explicit TWrappedText(const QString& text, QWidget* parent = nullptr);

  const QString& Text() const { return Text_; }
  // The width of the widest of the text's own lines, unwrapped.
  int NaturalWidth() const;
  // The lines the text breaks into at `width`; together they are the whole text.
  QList<TTextLine> Lines(int width) const;

  void SetHandlerExceptionSink(THandlerExceptionSink sink) { Sink_ = std::move(sink); }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString Text_;
  THandlerExceptionSink Sink_;
};

// Keeps a window centred on the primary screen's available area when it is shown. The frame
// that a window manager adds is known only after the window is first shown; until then a framed
// window of the program stands in for it, and once the real frame is known the window is centred
// again, so that it lies in the same place at every showing. A move by the user changes no frame
// and is left alone.
class TScreenCentring {
 public:
  explicit TScreenCentring(QWidget& window) : Window_(window) {}
  // From the window's showEvent, once its size is final.
  void Shown();
  // From the window's moveEvent.
  void Moved();
  // The frame the window has, or until it is framed the frame it is expected to get; zero when
  // nothing of the program is framed yet.
  QMargins FrameMargins() const;
  // Whether the window has been framed since the last centring, with another frame than the one
  // that centring assumed.
  bool FrameChanged() const;

 private:
  void Centre();

  QWidget& Window_;
  QMargins Assumed_;  // the frame the last centring assumed
};

enum class TBoxIcon { None, Error };

class TMessageBox : public QDialog {
  Q_OBJECT
 public:
  TMessageBox(TBoxIcon icon, const QString& caption, const QString& text);

  QString Text() const { return Text_->Text(); }
  TBoxIcon Icon() const { return Icon_; }
  // The one button: the default button (Enter) and the escape button (Esc).
  QPushButton* OkButton() const { return Ok_; }
  TWrappedText* TextWidget() const { return Text_; }
  // The message's row: the text scrolls in it when the screen is too low for all of it.
  QScrollArea* TextScroller() const { return Scroller_; }
  // Where an exception that leaves the box's event handlers, or its text's, goes.
  void SetHandlerExceptionSink(THandlerExceptionSink sink);

 protected:
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Sizes the box to its text, its button and its caption on the current screen, for the frame
  // the window manager gives it or is expected to give it.
  void FitToContents();

  TBoxIcon Icon_;
  QHBoxLayout* Message_;  // the icon, if any, and the text's scroller
  QWidget* IconLabel_ = nullptr;
  QScrollArea* Scroller_;
  TWrappedText* Text_;
  QPushButton* Ok_;
  TScreenCentring Centring_;
  THandlerExceptionSink Sink_;
};

// The least width at which the window manager shows all of `caption` (see CaptionRoom), measured
// with the application's title-bar font in bold, as title bars commonly show it.
int CaptionRoomOf(const QString& caption);

}  // namespace ketrano
