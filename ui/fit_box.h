#pragma once
// "測定データに合わせる": what the fit of a measured curve tells the user, as text (no widget), and
// the box that shows it with a copy button.

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "core/decimal_separator.h"
#include "core/exact_figures.h"
#include "core/fit.h"
#include "core/measured_figures.h"
#include "core/parameter_table.h"

class QPlainTextEdit;
class QPushButton;

namespace ketrano {

// One fit of the window's measured curve.
struct TFitOutcome {
  std::string Source;                  // the file's name, as the legend shows it
  std::optional<TFitResult> Fit;       // absent when FitCurve refused the request
  std::string Failure;                 // FitCurve's message when it refused, as it gives it
  std::optional<TExactFigures> Exact;  // of the fitted cell or module
  TMeasuredFigures Measured;           // read off the points
  TDiodeModel Model = TDiodeModel::OneDiode;
  TFitFlags Fixed{};                   // by TFitParameter: held at given values
};

// The one cell a fitted module is made of, as the form takes it: S, Jo, Jph, n and T as fitted
// or given, Rs and Rsh the module's times Np/Ns (Ns cells in series add their resistances, Np
// strings in parallel divide them); for a single cell (Ns = Np = 1), the fit's own cell exactly.
TCellParameters FormCell(const TFitResult& fit);

// Why the fit's values do not go into the fields, in Japanese; empty when they do: the request
// was refused, the fit did not converge, a parameter is not determined by the data, the model
// has a second diode, which the form has not, the form's cell (FormCell) has a value without a
// text a field takes (an infinite Rsh), or it breaks a rule of the fields (naming the value; an
// n above 2 of a fit of one cell gets a second line: perhaps a module's curve). Numbers with
// `separator`.
std::string FitRefusal(const TFitOutcome& outcome, const TDecimalSeparator& separator);

// Whether the fitted curve is drawn over the measured points: the fit's values go into the
// fields, or the fit converged and is determined but its second diode keeps them out.
bool DrawsFittedCurve(const TFitOutcome& outcome, const TDecimalSeparator& separator);

// A fitted parameter's text for its input field.
struct TFittedText {
  TParameterId Parameter;
  std::string Text;
};

// The texts of the fitted parameters of the form (Jo, Jph, Rs, Rsh and n, in table order) of
// the form's cell (FormCell) that their fields take back to the same doubles; absent when
// FitRefusal is not empty.
std::optional<std::vector<TFittedText>> FittedFieldTexts(const TFitOutcome& outcome,
                                                         const TDecimalSeparator& separator);

// The box's text: the file and its points, the parameters the reports list (ReportedRows: the
// seven, J02 and n2 of the two-diode model, Ns and Np of a module; the given ones marked as
// such, the fixed ones too, the others with their standard errors), RMSE and the iterations, the
// fitted cell's or module's exact figures beside those read off the points (a heading and a
// line per figure, their cells separated by tabs), then, where the fields took a module's cell,
// kModuleCellNote with that cell's Rs and Rsh, and last FitRefusal and kFieldsUnchanged when
// there is a refusal. Numbers with the window's decimal separator; every line ends in "\n".
std::string FitBoxText(const TFitOutcome& outcome, const TDecimalSeparator& separator);

inline constexpr const char* kFitBoxCaption = "測定データに合わせる";
inline constexpr const char* kFieldsUnchanged = "入力欄は変えていません。";
// Where the fields took the cell of a module, before that cell's Rs and Rsh.
inline constexpr const char* kModuleCellNote =
    "入力欄には、このモジュールを作るセル一枚の値を入れました (Rs と Rsh はモジュールの値 × "
    "Np/Ns):";

// The text in the fixed-pitch Gothic (FixedGothicFont), with a tab stop for each column two
// spaces right of its widest cell before, so that the figures' columns line up in any locale and
// font; at most nine tenths of the screen's available area (it scrolls inside), a "コピー" button
// that puts the text on the clipboard (tabs and all, for a spreadsheet) and an "OK" that Enter
// presses.
class TFitBox : public QDialog {
  Q_OBJECT
 public:
  TFitBox(const QString& text, QWidget* parent);
  QString Text() const;
  QPushButton* CopyButton() const { return Copy_; }
  QPushButton* OkButton() const { return Ok_; }

 private:
  QPlainTextEdit* Text_;
  QPushButton* Copy_;
  QPushButton* Ok_;
};

}  // namespace ketrano
