#pragma once
// An input field that shows a long number in powers of ten by its leading digits and its
// exponent. The fit writes texts that read back to the fitted doubles, up to 17 significant
// digits and an exponent ("3.1068459416329373e-07"), longer than a field of the designed width
// shows: from its start the field read "3.10684594163293", the exponent out of sight. So while
// the field does not have the focus and such a text does not fit, it is drawn rounded to the
// digits that fit, its exponent kept ("3.1068459e-07"), as a spreadsheet shows a number in a
// narrow cell; the text itself, which the run reads, is unchanged, and the field shows it whole
// for editing once it has the focus, and in its tooltip.

#include <QLineEdit>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/decimal_separator.h"

class QStyleOptionFrame;

namespace ketrano {

// A number text with an exponent rounded to the most significant digits (at least one) for which
// `fits` holds, its exponent as std::to_chars writes it; absent when the text is not such a
// number, already fits, or fits with no fewer digits.
std::optional<std::string> RoundedNumberText(std::string_view text,
                                             const TDecimalSeparator& separator,
                                             const std::function<bool(std::string_view)>& fits);

class TNumberField : public QLineEdit {
  Q_OBJECT
 public:
  explicit TNumberField(QWidget* parent = nullptr);

  // The separator the field's numbers are read and written with.
  void SetDecimalSeparator(const TDecimalSeparator& separator);
  // What the field shows now: its text, or RoundedNumberText of it.
  QString ShownText() const;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // The rounded text, when the field shows one.
  std::optional<QString> Rounded() const;
  // Where the text stands in the field's frame, as QLineEdit places it.
  QRect Contents(const QStyleOptionFrame& panel) const;

  TDecimalSeparator Separator_;
};

}  // namespace ketrano
