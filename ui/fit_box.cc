#include "ui/fit_box.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QTextOption>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>

#include "chart/fonts.h"
#include "core/field_text.h"
#include "core/figure_table.h"
#include "core/format_result.h"
#include "core/parameters.h"
#include "report/fit_report.h"
#include "ui/japanese_messages.h"

namespace ketrano {

namespace {

// Significant digits of a fitted value that a refusal names.
constexpr int kRefusalDigits = 4;
// The upper end of the ideality factor field's rule (ValidateParameters: 1 <= n <= 2), which the
// refusal states.
constexpr double kHighestFieldIdeality = 2;

// `digits` significant digits with the window's separator, whatever the C locale.
std::string Significant(double value, int digits, const TDecimalSeparator& separator) {
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char buffer[64];
  // The general format picks fixed or exponent notation by magnitude: with two digits 0.01234
  // gives "0.012" and 0.00000001234 gives "1.2e-08". to_chars writes no terminating null, so the
  // length comes from the returned end.
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits).ptr;
  return separator.Localize(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

// The parameter whose field rule gives `message` (ValidateParameters): the rules are checked in
// a fixed order and a NaN fails every one, so the start values with that parameter alone made
// NaN give that rule's message.
std::optional<TParameterId> RuleParameter(const std::string& message) {
  for (const TParameterId id : kFormParameters) {
    TParameterValues values;
    values[id] = std::numeric_limits<double>::quiet_NaN();
    if (ValidateParameters(values.Cell()) == message) return id;
  }
  return std::nullopt;
}

// Why the form's cell breaks the field rule whose message is `rule`, naming the value; for an
// ideality factor above the field's range in a fit of one cell, what that suggests.
std::string RuleRefusal(const TCellParameters& cell, bool oneCell, const std::string& rule,
                        const TDecimalSeparator& separator) {
  const std::optional<TParameterId> id = RuleParameter(rule);
  if (!id) return "合わせた値が入力欄の規則に合いません:" + rule;
  const std::string value = Significant(TParameterValues(cell)[*id], kRefusalDigits, separator);
  if (*id != TParameterId::n) {
    return "合わせた " + std::string(ParameterRow(*id).Symbol) + " = " + value +
           " が入力欄の規則に合いません:" + rule;
  }
  std::string text = "合わせた n = " + value + " は入力欄の範囲 1 ～ 2 の外です。";
  // A module's cells in series add their diodes' voltages, so its curve fits as one diode whose
  // ideality factor is the sum of theirs.
  if (oneCell && cell.n > kHighestFieldIdeality) {
    text += "\nセルを直列につないだモジュールの曲線かもしれません (その n はセルの数の倍に"
            "なります)。このウィンドウはセル一枚の曲線に合わせます。\n"
            "入力欄はセル一枚ですが、合わせる前に尋ねる直列のセル数 Ns を与えれば、モジュールの"
            "曲線からそのセルの値を求められます。";
  }
  return text;
}

bool IsOneCell(const TFitResult& fit) {
  return fit.Values[TParameterId::Ns] == 1 && fit.Values[TParameterId::Np] == 1;
}

// The refusals that come before the form's: a fit refused, not converged or not determined.
std::string FitFailure(const TFitOutcome& outcome) {
  if (!outcome.Fit) return "合わせられません: " + FitErrorText(outcome.Failure);
  const TFitResult& fit = *outcome.Fit;
  if (!fit.Converged) return "合わせ込みが収束しませんでした: " + FitProblemText(fit.Problem);
  if (!fit.Undetermined.empty()) {
    std::string names;
    for (const TFitParameter p : fit.Undetermined) {
      if (!names.empty()) names += ", ";
      names += FitParameterRow(p).Symbol;
    }
    return names + " はデータから決まりません (標準誤差が値より小さくなりません)";
  }
  return {};
}

}  // namespace

TCellParameters FormCell(const TFitResult& fit) {
  TCellParameters cell = fit.Cell;
  // Np / Ns: 1 exactly for a single cell, whose resistances stay the same doubles.
  const double perCell = fit.Values[TParameterId::Np] / fit.Values[TParameterId::Ns];
  cell.Rs *= perCell;
  cell.Rsh *= perCell;
  return cell;
}

std::string FitRefusal(const TFitOutcome& outcome, const TDecimalSeparator& separator) {
  if (std::string failure = FitFailure(outcome); !failure.empty()) return failure;
  const TFitResult& fit = *outcome.Fit;
  if (outcome.Model != TDiodeModel::OneDiode) {
    return "入力欄のセルはダイオードが一つなので、二つ目のダイオード (J02, n2) を持つこの結果は"
           "入力欄に入れられません";
  }
  const TCellParameters cell = FormCell(fit);
  if (!std::isfinite(cell.Rsh)) {
    return "Rsh が無限大 (並列の電流なし) になり、入力欄はこの値を取りません";
  }
  if (const std::optional<std::string> rule = ValidateParameters(cell)) {
    return RuleRefusal(cell, IsOneCell(fit), *rule, separator);
  }
  return {};
}

bool DrawsFittedCurve(const TFitOutcome& outcome, const TDecimalSeparator& separator) {
  if (!FitFailure(outcome).empty()) return false;
  return outcome.Model != TDiodeModel::OneDiode || FitRefusal(outcome, separator).empty();
}

std::optional<std::vector<TFittedText>> FittedFieldTexts(const TFitOutcome& outcome,
                                                         const TDecimalSeparator& separator) {
  if (!FitRefusal(outcome, separator).empty()) return std::nullopt;
  const TParameterValues values(FormCell(*outcome.Fit));
  std::vector<TFittedText> texts;
  for (const TParameterId id : kFittedParameters) {
    if (!(ParameterRow(id).Roads & kFormRoad)) continue;
    const std::optional<std::string> text = FieldText(values[id], separator);
    if (!text) return std::nullopt;
    texts.push_back({id, *text});
  }
  return texts;
}

std::string FitBoxText(const TFitOutcome& outcome, const TDecimalSeparator& separator) {
  std::string out = "測定データ: " + outcome.Source + "\n";
  if (outcome.Fit) {
    const TFitResult& fit = *outcome.Fit;
    out += "点の数: " + std::to_string(fit.Points) + "\n\n";
    for (const TParameterId id : ReportedRows(outcome.Model, fit.Values)) {
      const TParameter& row = ParameterRow(id);
      const std::optional<std::string> text = FieldText(fit.Values[id], separator);
      std::string line = std::string(row.Symbol) + " = " + (text ? *text : "inf");
      if (!row.Unit.empty()) line.append(" ").append(row.Unit);
      const std::optional<TFitParameter> fitted = FitParameterOf(id);
      const auto j = fitted ? static_cast<std::size_t>(*fitted) : 0;
      if (!fitted) {
        line += "  (入力値)";
      } else if (outcome.Fixed[j]) {
        line += "  (固定)";
      } else if (const std::optional<double>& error = fit.StandardErrors[j]) {
        line += "  ± " + Significant(*error, 2, separator);
      } else {
        line += "  ± —";
      }
      out += line + "\n";
    }
    out += "RMSE = " + Significant(fit.Rmse, 6, separator) + " A\n";
    out += "反復回数: " + std::to_string(fit.Iterations) + "\n\n";
    const std::array<std::optional<double>, 7> measured = {
        outcome.Measured.Voc, outcome.Measured.Isc, outcome.Measured.Pmax, outcome.Measured.FF,
        outcome.Measured.Eta, outcome.Measured.Vmp, outcome.Measured.Imp};
    std::array<std::optional<double>, 7> exact;
    if (outcome.Exact) std::ranges::copy(ExactFigureValues(*outcome.Exact), exact.begin());
    const auto cell = [&separator](const std::optional<double>& v) {
      return v ? FormatResult(*v, separator) : std::string("—");
    };
    out += "\t合わせた曲線\t測定データ\n";
    for (std::size_t i = 0; i < kExactFigures.size(); ++i) {
      const TFigure& figure = FigureRow(kExactFigures[i]);
      std::string name(figure.Symbol);
      if (!figure.Unit.empty()) name.append(" [").append(figure.Unit).append("]");
      out += name + "\t" + cell(exact[i]) + "\t" + cell(measured[i]) + "\n";
    }
  }
  const std::string refusal = FitRefusal(outcome, separator);
  if (!refusal.empty()) {
    if (outcome.Fit) out += "\n";
    out += refusal + "\n" + kFieldsUnchanged + "\n";
  } else if (!IsOneCell(*outcome.Fit)) {
    const TCellParameters cell = FormCell(*outcome.Fit);
    out += "\n" + std::string(kModuleCellNote) + "\n";
    for (const TParameterId id : {TParameterId::Rs, TParameterId::Rsh}) {
      const TParameter& row = ParameterRow(id);
      out += std::string(row.Symbol) + " = " + *FieldText(cell.*row.Member, separator) + " " +
             std::string(row.Unit) + "\n";
    }
  }
  return out;
}

namespace {

// Where the tab-separated columns of `lines` start, as positions from a line's start [px]: each
// column `gap` right of the widest cell of the one before, as `advance` measures a cell.
std::vector<qreal> ColumnStops(const QStringList& lines,
                               const std::function<qreal(const QString&)>& advance, qreal gap) {
  std::vector<qreal> stops;
  for (std::size_t column = 1;; ++column) {
    qreal stop = 0;
    bool any = false;
    for (const QString& line : lines) {
      const QStringList cells = line.split(QLatin1Char('\t'));
      if (static_cast<std::size_t>(cells.size()) <= column) continue;
      any = true;
      const qreal start = column == 1 ? 0 : stops[column - 2];
      stop = std::max(stop, start + advance(cells[static_cast<qsizetype>(column - 1)]) + gap);
    }
    if (!any) return stops;
    stops.push_back(stop);
  }
}

// A line's width with its cells at the stops [px].
qreal LineWidth(const QString& line, const std::vector<qreal>& stops,
                const std::function<qreal(const QString&)>& advance) {
  const QStringList cells = line.split(QLatin1Char('\t'));
  const qsizetype last = cells.size() - 1;
  return (last == 0 ? 0 : stops[static_cast<std::size_t>(last - 1)]) + advance(cells[last]);
}

}  // namespace

TFitBox::TFitBox(const QString& text, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FitBox"));
  setWindowTitle(QString::fromUtf8(kFitBoxCaption));
  setModal(true);
  Text_ = new QPlainTextEdit(this);
  Text_->setObjectName(QStringLiteral("FitText"));
  Text_->setReadOnly(true);
  Text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  Text_->setFont(FixedGothicFont());
  // The figures' columns are separated by tabs (so they paste into a spreadsheet as columns),
  // and each starts where the widest cell before it ends and two spaces more: they line up
  // however wide the characters are drawn, a separator from a fallback font included.
  const QFontMetricsF metrics(Text_->font());
  const auto advance = [&metrics](const QString& cell) { return metrics.horizontalAdvance(cell); };
  const QStringList lines = text.split(QLatin1Char('\n'));
  const std::vector<qreal> stops =
      ColumnStops(lines, advance, metrics.horizontalAdvance(QStringLiteral("  ")));
  QTextOption option = Text_->document()->defaultTextOption();
  QList<QTextOption::Tab> tabs;
  for (const qreal stop : stops) tabs.append(QTextOption::Tab(stop, QTextOption::LeftTab));
  option.setTabs(tabs);
  Text_->document()->setDefaultTextOption(option);
  Text_->setPlainText(text);
  Copy_ = new QPushButton(QStringLiteral("コピー"), this);
  Copy_->setObjectName(QStringLiteral("CopyButton"));
  Copy_->setAutoDefault(false);
  Ok_ = new QPushButton(QStringLiteral("OK"), this);
  Ok_->setObjectName(QStringLiteral("OkButton"));
  Ok_->setDefault(true);
  connect(Copy_, &QPushButton::clicked, this,
          [this] { QGuiApplication::clipboard()->setText(Text()); });
  connect(Ok_, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Copy_);
  buttons->addWidget(Ok_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Text_);
  layout->addLayout(buttons);

  // As large as the text, but never beyond nine tenths of the screen's available area, where
  // the text scrolls.
  qreal widest = 0;
  for (const QString& line : lines) widest = std::max(widest, LineWidth(line, stops, advance));
  const int textWidth = static_cast<int>(std::ceil(widest));
  const int frame =
      2 * Text_->frameWidth() + 2 * static_cast<int>(Text_->document()->documentMargin());
  // Room for the scroll bars too: under openbox a box as wide as the text had scrolled it by a
  // few characters.
  const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  const QSize wanted(
      textWidth + frame + 2 * scrollBar + static_cast<int>(4 * metrics.averageCharWidth()),
      static_cast<int>((lines.size() + 1) * metrics.lineSpacing()) + frame + scrollBar);
  const QMargins margins = layout->contentsMargins();
  const QSize extra(margins.left() + margins.right(), margins.top() + margins.bottom() +
                                                        layout->spacing() +
                                                        Ok_->sizeHint().height());
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QSize room =
      screen != nullptr ? screen->availableGeometry().size() * 9 / 10 : QSize(800, 600);
  resize((wanted + extra).boundedTo(room));
  Ok_->setFocus();
}

QString TFitBox::Text() const { return Text_->toPlainText(); }

}  // namespace ketrano
