#pragma once
// "測定データに合わせる": the small dialog that asks, before the fit, what the curve is of and what
// the fit holds: the cells in series and the strings in parallel of a module, one diode or two,
// and which parameters stay at which values (Jph = 0 for a dark curve, say). It only holds
// texts; the fit's road reads them (report/fit_report.h), with the window's rules and messages.

#include <QDialog>
#include <array>
#include <string>

#include "core/decimal_separator.h"
#include "core/diode_model.h"
#include "core/fit.h"
#include "report/fit_report.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace ketrano {

inline constexpr const char* kFitDialogCaption = "測定データに合わせる";

// What the dialog asks, as texts in the window's decimal separator.
struct TFitChoices {
  // By TParameterId, of the rows the fit is given beyond the form's (Ns, Np); the others unused.
  TRowTexts Given;
  TDiodeModel Model = TDiodeModel::OneDiode;
  // By TFitParameter: held at the value of its text. Only those of the model count.
  TFitFlags Held{};
  std::array<std::string, kFitRowCount> HeldTexts;
  bool operator==(const TFitChoices&) const = default;
};

// The choices at the program's start: one cell, one diode; a parameter that its model holds
// unless freed (n2) held at its start value, no other held, and no text for it.
TFitChoices StartFitChoices();

// The rows of the choices in the fit's input: the given rows beyond the form's, the model, the
// held parameters of the model as fixed, and the parameters the model holds unless freed that
// are not held as freed. The form's texts (S, T) and the curve stay the input's own.
void ApplyFitChoices(const TFitChoices& choices, TFitInput& input);

// The dialog: a field for each given row beyond the form's, a button for each model, and for
// each fitted parameter a box that holds it and the field of its value; the parameters the
// chosen model does not take are disabled, and so is the field of a parameter not held.
class TFitDialog : public QDialog {
  Q_OBJECT
 public:
  TFitDialog(const TFitChoices& choices, QWidget* parent);

  TFitChoices Choices() const;

  // The field of a given row beyond the form's (Ns, Np), by TParameterId; null for another row.
  QLineEdit* GivenField(TParameterId id) const;
  QRadioButton* ModelButton(TDiodeModel model) const;
  QCheckBox* HeldBox(TFitParameter parameter) const;
  QLineEdit* HeldField(TFitParameter parameter) const;
  QPushButton* OkButton() const { return Ok_; }
  QPushButton* CancelButton() const { return Cancel_; }

 private:
  void ShowModel();

  std::array<QLineEdit*, kParameterCount> Given_{};  // by TParameterId
  std::array<QRadioButton*, kDiodeModels.size()> Models_{};
  std::array<QCheckBox*, kFitRowCount> Held_{};
  std::array<QLineEdit*, kFitRowCount> HeldFields_{};
  QPushButton* Ok_;
  QPushButton* Cancel_;
};

}  // namespace ketrano
