#include "ui/message_box.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "ui/box_geometry.h"

namespace ketrano {

namespace {

// The text as QTextLayout takes it: its own line breaks as line separators.
QString ForLayout(const QString& text) {
  QString laid = text;
  laid.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
  laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
  return laid;
}

// Lays the text out in lines of `width` px; a word longer than the width is broken where it must.
void LayOut(QTextLayout& layout, int width) {
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  option.setFlags(QTextOption::IncludeTrailingSpaces);
  layout.setTextOption(option);
  layout.beginLayout();
  qreal y = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    line.setPosition(QPointF(0, y));
    y += line.height();
  }
  layout.endLayout();
}

void HandOn(const THandlerExceptionSink& sink, std::exception_ptr error) {
  if (!sink) std::rethrow_exception(error);
  sink(error);
}

QRect ScreenArea() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry() : QRect();
}

}  // namespace

TWrappedText::TWrappedText(const QString& text, QWidget* parent) : QWidget(parent), Text_(text) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

int TWrappedText::NaturalWidth() const {
  const QFontMetricsF metrics(font());
  qreal widest = 0;
  for (const QString& line : ForLayout(Text_).split(QChar::LineSeparator)) {
    widest = std::max(widest, metrics.horizontalAdvance(line));
  }
  return static_cast<int>(std::ceil(widest));
}

QList<TTextLine> TWrappedText::Lines(int width) const {
  const QString laid = ForLayout(Text_);
  QTextLayout layout(laid, font());
  LayOut(layout, width);
  QList<TTextLine> lines;
  for (int i = 0; i < layout.lineCount(); ++i) {
    const QTextLine line = layout.lineAt(i);
    lines.append({laid.mid(line.textStart(), line.textLength()), line.naturalTextWidth(),
                  line.y() + line.height()});
  }
  return lines;
}

int TWrappedText::heightForWidth(int width) const {
  const QList<TTextLine> lines = Lines(width);
  return lines.isEmpty() ? 0 : static_cast<int>(std::ceil(lines.back().Bottom));
}

QSize TWrappedText::sizeHint() const {
  const int width = NaturalWidth();
  return {width, heightForWidth(width)};
}

QSize TWrappedText::minimumSizeHint() const {
  return {fontMetrics().averageCharWidth(), fontMetrics().height()};
}

void TWrappedText::paintEvent(QPaintEvent*) try {
  QTextLayout layout(ForLayout(Text_), font());
  LayOut(layout, width());
  QPainter painter(this);
  painter.setPen(palette().color(foregroundRole()));
  layout.draw(&painter, QPointF(0, 0));
} catch (...) {
  HandOn(Sink_, std::current_exception());
}

QMargins TScreenCentring::FrameMargins() const {
  const QWindow* own = Window_.windowHandle();
  if (own != nullptr && !own->frameMargins().isNull()) return own->frameMargins();
  // Not framed yet: the program's windows share one window manager and one kind of frame.
  for (const QWindow* other : QGuiApplication::topLevelWindows()) {
    if (other != own && other->isVisible() && !other->frameMargins().isNull()) {
      return other->frameMargins();
    }
  }
  return {};
}

void TScreenCentring::Centre() {
  Assumed_ = FrameMargins();
  QRect frame(QPoint(), Window_.size().grownBy(Assumed_));
  frame.moveCenter(ScreenArea().center());
  // Placed by its client area: before the window is framed, a position given for the frame is
  // taken for the client area's, which puts the frame higher by the title bar.
  Window_.setGeometry(frame.marginsRemoved(Assumed_));
}

void TScreenCentring::Shown() { Centre(); }

bool TScreenCentring::FrameChanged() const {
  const QWindow* own = Window_.windowHandle();
  return own != nullptr && !own->frameMargins().isNull() && own->frameMargins() != Assumed_;
}

void TScreenCentring::Moved() {
  if (Window_.isVisible() && FrameChanged()) Centre();
}

int CaptionRoomOf(const QString& caption) {
  QFont font = QApplication::font("QMdiSubWindowTitleBar");
  font.setBold(true);
  const QFontMetrics metrics(font);
  return CaptionRoom(metrics.horizontalAdvance(caption), metrics.height());
}

TMessageBox::TMessageBox(TBoxIcon icon, const QString& caption, const QString& text)
    : QDialog(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      Icon_(icon),
      Centring_(*this) {
  setWindowTitle(caption);
  setModal(true);
  // The system's message font.
  setFont(QApplication::font("QMessageBox"));

  auto* rows = new QVBoxLayout(this);
  rows->setSizeConstraint(QLayout::SetNoConstraint);  // FitToContents sizes the box
  Message_ = new QHBoxLayout;
  if (icon == TBoxIcon::Error) {
    auto* label = new QLabel(this);
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    label->setPixmap(
        style()->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, this).pixmap(size, size));
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    IconLabel_ = label;
    Message_->addWidget(label, 0, Qt::AlignTop);
  }
  Text_ = new TWrappedText(text);
  // FitToContents gives the text its size; the scroller shows all of it, or scrolls it when the
  // screen is too low.
  Scroller_ = new QScrollArea(this);
  Scroller_->setFrameShape(QFrame::NoFrame);
  Scroller_->setWidgetResizable(false);
  Scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Scroller_->setFocusPolicy(Qt::NoFocus);  // the focus stays on OK; keyPressEvent scrolls
  Scroller_->viewport()->setAutoFillBackground(false);
  Scroller_->setWidget(Text_);
  Message_->addWidget(Scroller_, 1, Qt::AlignVCenter);
  rows->addLayout(Message_);

  auto* buttons = new QHBoxLayout;
  Ok_ = new QPushButton(QStringLiteral("OK"), this);
  Ok_->setDefault(true);
  connect(Ok_, &QPushButton::clicked, this, &QDialog::accept);
  buttons->addStretch();
  buttons->addWidget(Ok_);
  buttons->addStretch();
  rows->addLayout(buttons);
}

void TMessageBox::SetHandlerExceptionSink(THandlerExceptionSink sink) {
  Text_->SetHandlerExceptionSink(sink);
  Sink_ = std::move(sink);
}

void TMessageBox::FitToContents() {
  QLayout* rows = layout();
  const QMargins margins = rows->contentsMargins();
  TBoxMeasures measures;
  measures.TextWidth = Text_->NaturalWidth();
  measures.TextFrame = margins.left() + margins.right();
  if (IconLabel_ != nullptr) {
    measures.TextFrame += IconLabel_->sizeHint().width() + Message_->spacing();
  }
  measures.ButtonRow = Ok_->sizeHint().width() + margins.left() + margins.right();
  measures.Caption = CaptionRoomOf(windowTitle());
  measures.Screen = ScreenArea().width();
  const TBoxWidths widths = BoxWidths(measures);

  // The whole text first, to learn what the rows need besides it.
  const auto showText = [this](int width, int height) {
    Text_->setFixedSize(width, Text_->heightForWidth(width));
    Scroller_->setFixedSize(width, height < 0 ? Text_->height() : height);
  };
  showText(widths.Text, -1);
  rows->activate();
  const int iconHeight = IconLabel_ != nullptr ? IconLabel_->sizeHint().height() : 0;
  const int messageRow = std::max(Text_->height(), iconHeight);
  const QMargins frame = Centring_.FrameMargins();
  TBoxHeightMeasures heightMeasures;
  heightMeasures.Message = messageRow;
  heightMeasures.Line = Text_->fontMetrics().height();
  // Every part of the rows has a fixed height now, so their size hint is their height.
  heightMeasures.Rest = rows->totalSizeHint().height() - messageRow;
  heightMeasures.Frame = frame.top() + frame.bottom();
  heightMeasures.Screen = ScreenArea().height();
  const TBoxHeights heights = BoxHeights(heightMeasures);
  if (heights.Scrolls) {
    // The scroll bar takes its width from the column, so the box keeps its width.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Scroller_);
    Scroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text_->setFixedSize(std::max(widths.Text - bar, 1),
                        Text_->heightForWidth(std::max(widths.Text - bar, 1)));
    Scroller_->setFixedSize(widths.Text, heights.Message);
  } else {
    Scroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  }
  rows->activate();
  setFixedSize(widths.Box, heights.Box);
}

void TMessageBox::showEvent(QShowEvent* event) try {
  FitToContents();
  QDialog::showEvent(event);
  Centring_.Shown();
} catch (...) {
  HandOn(Sink_, std::current_exception());
}

void TMessageBox::moveEvent(QMoveEvent* event) try {
  QDialog::moveEvent(event);
  // A frame other than the one the box was sized for may make it too tall for the screen.
  if (isVisible() && Centring_.FrameChanged()) FitToContents();
  Centring_.Moved();
} catch (...) {
  HandOn(Sink_, std::current_exception());
}

void TMessageBox::keyPressEvent(QKeyEvent* event) try {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    Ok_->click();  // the OK button is the cancel button too
    event->accept();
    return;
  }
  // The focus stays on OK, so the keys that scroll a text scroll the message here.
  QScrollBar* bar = Scroller_->verticalScrollBar();
  if (event->modifiers() == Qt::NoModifier && bar->maximum() > 0) {
    const std::pair<Qt::Key, QAbstractSlider::SliderAction> actions[] = {
        {Qt::Key_Up, QAbstractSlider::SliderSingleStepSub},
        {Qt::Key_Down, QAbstractSlider::SliderSingleStepAdd},
        {Qt::Key_PageUp, QAbstractSlider::SliderPageStepSub},
        {Qt::Key_PageDown, QAbstractSlider::SliderPageStepAdd},
        {Qt::Key_Home, QAbstractSlider::SliderToMinimum},
        {Qt::Key_End, QAbstractSlider::SliderToMaximum}};
    for (const auto& [key, action] : actions) {
      if (event->key() == key) {
        bar->triggerAction(action);
        event->accept();
        return;
      }
    }
  }
  QDialog::keyPressEvent(event);
} catch (...) {
  HandOn(Sink_, std::current_exception());
}

}  // namespace ketrano
