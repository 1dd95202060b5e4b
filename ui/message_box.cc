#include "ui/message_box.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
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

void TWrappedText::paintEvent(QPaintEvent*) {
  QTextLayout layout(ForLayout(Text_), font());
  LayOut(layout, width());
  QPainter painter(this);
  painter.setPen(palette().color(foregroundRole()));
  layout.draw(&painter, QPointF(0, 0));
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

void TScreenCentring::Moved() {
  const QWindow* own = Window_.windowHandle();
  if (!Window_.isVisible() || own == nullptr || own->frameMargins().isNull()) return;
  if (own->frameMargins() != Assumed_) Centre();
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
  Text_ = new TWrappedText(text, this);
  Message_->addWidget(Text_, 1, Qt::AlignVCenter);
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
  Text_->setMaximumWidth(widths.Text);
  rows->activate();
  setFixedSize(widths.Box, rows->totalHeightForWidth(widths.Box));
}

void TMessageBox::showEvent(QShowEvent* event) {
  FitToContents();
  QDialog::showEvent(event);
  Centring_.Shown();
}

void TMessageBox::moveEvent(QMoveEvent* event) {
  QDialog::moveEvent(event);
  Centring_.Moved();
}

void TMessageBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    Ok_->click();  // the OK button is the cancel button too
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace ketrano
