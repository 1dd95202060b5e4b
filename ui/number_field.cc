#include "ui/number_field.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolTip>
#include <algorithm>
#include <charconv>
#include <exception>

#include "core/text_to_float.h"
#include "ui/application.h"

namespace ketrano {

namespace {

// Significant digits of the longest rounding tried: one fewer than a double's 17, which would
// be no shorter than the fit's text.
constexpr int kMostDigits = 16;
// px between the contents' left edge and the text, as QLineEdit draws it (qlineedit_p.h:
// QLineEditPrivate::horizontalMargin).
constexpr int kHorizontalMargin = 2;

bool HasExponent(std::string_view text) { return text.find_first_of("eE") != text.npos; }

}  // namespace

std::optional<std::string> RoundedNumberText(std::string_view text,
                                             const TDecimalSeparator& separator,
                                             const std::function<bool(std::string_view)>& fits) {
  if (!HasExponent(text) || fits(text)) return std::nullopt;
  const TConversion number = TryTextToFloat(text, separator);
  if (number.Status != TConversionStatus::Ok) return std::nullopt;
  char buffer[64];
  for (int digits = kMostDigits; digits >= 1; --digits) {
    const char* end = std::to_chars(buffer, buffer + sizeof buffer, number.Value,
                                    std::chars_format::scientific, digits - 1)
                          .ptr;
    std::string rounded = separator.Localize(std::string_view(buffer, end - buffer));
    if (rounded.size() < text.size() && fits(rounded)) return rounded;
  }
  return std::nullopt;
}

TNumberField::TNumberField(QWidget* parent) : QLineEdit(parent) {}

void TNumberField::SetDecimalSeparator(const TDecimalSeparator& separator) {
  Separator_ = separator;
  update();
}

QString TNumberField::ShownText() const { return Rounded().value_or(text()); }

QRect TNumberField::Contents(const QStyleOptionFrame& panel) const {
  return style()
      ->subElementRect(QStyle::SE_LineEditContents, &panel, this)
      .marginsRemoved(textMargins());
}

std::optional<QString> TNumberField::Rounded() const {
  if (hasFocus()) return std::nullopt;
  QStyleOptionFrame panel;
  initStyleOption(&panel);
  const int room = Contents(panel).width() - 2 * kHorizontalMargin;
  const QFontMetrics metrics = fontMetrics();
  const auto fits = [&](std::string_view candidate) {
    const QString shown =
        QString::fromUtf8(candidate.data(), static_cast<qsizetype>(candidate.size()));
    return metrics.horizontalAdvance(shown) <= room;
  };
  const std::optional<std::string> rounded =
      RoundedNumberText(text().toStdString(), Separator_, fits);
  if (!rounded) return std::nullopt;
  return QString::fromStdString(*rounded);
}

bool TNumberField::event(QEvent* event) try {
  // The whole text, when the field shows it rounded and has no tooltip of its own.
  if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && Rounded()) {
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
    return true;
  }
  return QLineEdit::event(event);
} catch (...) {
  HandleException(std::current_exception());
  return false;
}

void TNumberField::paintEvent(QPaintEvent* event) try {
  const std::optional<QString> rounded = Rounded();
  if (!rounded) {
    QLineEdit::paintEvent(event);
    return;
  }
  // As QLineEdit::paintEvent draws a text that fits, without focus: the panel, then the text from
  // the contents' left edge, centred in height.
  QPainter painter(this);
  QStyleOptionFrame panel;
  initStyleOption(&panel);
  style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
  const QRect contents = Contents(panel);
  painter.setClipRect(contents);
  const QFontMetrics metrics = fontMetrics();
  const int height = std::max(metrics.boundingRect(*rounded).height(), metrics.height());
  const int top = contents.y() + (contents.height() - height + 1) / 2;
  painter.setPen(palette().color(QPalette::Text));
  painter.drawText(QPoint(contents.x() + kHorizontalMargin, top + metrics.ascent()), *rounded);
} catch (...) {
  HandleException(std::current_exception());
}

}  // namespace ketrano
