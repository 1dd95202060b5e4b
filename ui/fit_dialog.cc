/*
 * Carries the fit's choices from stored texts into a modal dialog, back out, and on into a fit
 * request. StartFitChoices makes the first set, the constructor fills the widgets from a set,
 * Choices reads them back, and ApplyFitChoices writes the result into a TFitInput. Texts pass
 * through unparsed, so a field may hold something that is no number. While the dialog is open the
 * widgets are the only state: each toggle runs ShowModel, which derives from them what is enabled.
 * The rows and models come from the parameter and model tables, indexed by their enums.
 */
#include "ui/fit_dialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <span>
#include <string_view>

#include "chart/fonts.h"
#include "ui/application.h"
#include "ui/dialog_buttons.h"

namespace ketrano {

namespace {

constexpr int kFieldWidth = 160;  // px, room for a fitted value's 17 digits and its exponent

// The dialog's words for the given rows beyond the form's and for the models.
struct TGivenWords {
  TParameterId Id;
  const char* Label;
};
constexpr std::array<TGivenWords, 2> kGivenWords = {{
    {TParameterId::Ns, "直列につないだセルの数 Ns:"},
    {TParameterId::Np, "並列につないだストリングの数 Np:"},
}};

// The models' diodes, by TDiodeModel.
constexpr std::array<const char*, kDiodeModels.size()> kDiodeWords = {"ダイオード 1 個",
                                                                     "ダイオード 2 個"};

// A model's button: its diodes, then the parameters it fits, those beyond the first model's as
// what it adds: "ダイオード 2 個 (J02 と n2 も)".
QString ModelWords(const TDiodeModelRow& model) {
  const std::span<const TParameterId> first = kDiodeModels.front().Variables;
  QStringList symbols;
  for (const TParameterId id : model.Variables) {
    // The first model's own parameters are never "added", so the test on the next line lets it
    // list them all, while a later model lists only what it has beyond the first.
    const bool added = std::ranges::find(first, id) == first.end();
    if (added || model.Model == kDiodeModels.front().Model) {
      const std::string_view symbol = ParameterRow(id).Symbol;
      symbols << QString::fromUtf8(symbol.data(), static_cast<qsizetype>(symbol.size()));
    }
  }
  // Indexed by the enum's value, so kDiodeWords must keep the order of TDiodeModel. Its size
  // follows kDiodeModels: a model added there needs its words too, since an omitted entry compiles
  // as a null pointer.
  const QString diodes = QString::fromUtf8(kDiodeWords[static_cast<std::size_t>(model.Model)]);
  if (model.Model == kDiodeModels.front().Model) {
    return diodes + QStringLiteral(" (") + symbols.join(QStringLiteral(", ")) + QStringLiteral(")");
  }
  return diodes + QStringLiteral(" (") + symbols.join(QStringLiteral(" と ")) +
         QStringLiteral(" も)");
}

// The rows the fit is given beyond the form's: Ns and Np (a row off the fit road is no field).
constexpr bool IsGivenBeyondForm(const TParameter& row) {
  // Roads is a set of bits. A given row that is also on the form's road is excluded because its
  // text comes from the form, and ApplyFitChoices must not overwrite it.
  return row.FitRole == TFitRole::Given && (row.Roads & kFitRoad) && !(row.Roads & kFormRoad);
}

// The constructor makes fields from kGivenWords, but ApplyFitChoices copies rows by
// IsGivenBeyondForm. Were the two to differ, a row would reach the fit at its start text with no
// field to change it.
static_assert(
    [] {
      std::size_t k = 0;
      for (const TParameter& row : kParameters) {
        if (!IsGivenBeyondForm(row)) continue;
        if (k >= kGivenWords.size() || kGivenWords[k++].Id != row.Id) return false;
      }
      // Catches words left over after the last matching row; the loop catches missing or misplaced
      // ones.
      return k == kGivenWords.size();
    }(),
    "kGivenWords has the words of the given rows beyond the form's, in table order");

QString Text(const std::string& text) { return QString::fromStdString(text); }

// The parent owns the field, so the dialog's pointers are never deleted by hand.
QLineEdit* Field(QWidget* parent, const QString& name, const std::string& text) {
  auto* field = new QLineEdit(Text(text), parent);
  field->setObjectName(name);
  field->setMinimumWidth(kFieldWidth);
  return field;
}

}  // namespace

TFitChoices StartFitChoices() {
  TFitChoices choices;
  choices.Given = StartRowTexts(TDecimalSeparator());  // whole numbers: no separator in them
  for (std::size_t j = 0; j < kFitRowCount; ++j) {
    const TParameter& row = FitParameterRow(static_cast<TFitParameter>(j));
    if (row.FitRole != TFitRole::HeldUnlessFreed) continue;
    choices.Held[j] = true;
    choices.HeldTexts[j] = row.StartText;
  }
  return choices;
}

void ApplyFitChoices(const TFitChoices& choices, TFitInput& input) {
  for (const TParameter& row : kParameters) {
    if (IsGivenBeyondForm(row)) {
      const auto id = static_cast<std::size_t>(row.Id);
      input.Texts[id] = choices.Given[id];
    }
  }
  input.Model = choices.Model;
  // Cleared first, so that applying choices to an input used before leaves no earlier holds or
  // releases.
  input.Fixed.clear();
  input.Freed = {};
  for (std::size_t j = 0; j < kFitRowCount; ++j) {
    const auto parameter = static_cast<TFitParameter>(j);
    const TParameter& row = FitParameterRow(parameter);
    // A hold on a parameter outside the model is dropped here, not in the dialog. With one diode,
    // a held n2 becomes neither fixed nor freed.
    if (!TakesParameter(choices.Model, row.Id)) continue;
    if (choices.Held[j]) {
      input.Fixed.push_back({parameter, choices.HeldTexts[j]});
    } else if (row.FitRole == TFitRole::HeldUnlessFreed) {
      // Only a parameter the model holds by default needs freeing. With two diodes, an unticked n2
      // is marked freed, while an unticked Jo gets no entry and is fitted anyway.
      input.Freed[j] = true;
    }
  }
}

TFitDialog::TFitDialog(const TFitChoices& choices, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FitDialog"));
  setWindowTitle(QString::fromUtf8(kFitDialogCaption));
  setModal(true);
  // A window does not take its parent's font.
  setFont(GothicFont());

  auto* module = new QGroupBox(QStringLiteral("セルとモジュール"), this);
  auto* given = new QFormLayout(module);
  for (const TGivenWords& words : kGivenWords) {
    const TParameter& row = ParameterRow(words.Id);
    const auto id = static_cast<std::size_t>(words.Id);
    Given_[id] = Field(module, QString::fromUtf8(row.Symbol.data(), row.Symbol.size()) +
                                   QStringLiteral("Field"),
                       choices.Given[id]);
    given->addRow(QString::fromUtf8(words.Label), Given_[id]);
  }

  auto* models = new QGroupBox(QStringLiteral("モデル"), this);
  auto* modelLayout = new QVBoxLayout(models);
  for (const TDiodeModelRow& row : kDiodeModels) {
    const auto m = static_cast<std::size_t>(row.Model);
    // The shared parent makes the buttons exclusive: Qt unchecks the other radio buttons of the
    // same parent.
    Models_[m] = new QRadioButton(ModelWords(row), models);
    Models_[m]->setObjectName(QStringLiteral("ModelButton%1").arg(m + 1));
    // Checked before the signal is connected. ShowModel reads every button, box and field, and at
    // this point some are still null.
    Models_[m]->setChecked(row.Model == choices.Model);
    modelLayout->addWidget(Models_[m]);
    ConnectHandler(Models_[m], &QRadioButton::toggled, this, &TFitDialog::ShowModel);
  }

  auto* held = new QGroupBox(QStringLiteral("値を固定するパラメータ"), this);
  auto* heldLayout = new QGridLayout(held);
  for (std::size_t j = 0; j < kFitRowCount; ++j) {
    const TParameter& row = FitParameterRow(static_cast<TFitParameter>(j));
    const QString symbol = QString::fromUtf8(row.Symbol.data(), row.Symbol.size());
    Held_[j] = new QCheckBox(symbol, held);
    Held_[j]->setObjectName(symbol + QStringLiteral("Held"));
    Held_[j]->setChecked(choices.Held[j]);
    HeldFields_[j] = Field(held, symbol + QStringLiteral("HeldField"), choices.HeldTexts[j]);
    const int line = static_cast<int>(j);
    heldLayout->addWidget(Held_[j], line, 0);
    heldLayout->addWidget(HeldFields_[j], line, 1);
    heldLayout->addWidget(new QLabel(QString::fromUtf8(row.Unit.data(), row.Unit.size()), held),
                          line, 2);
    ConnectHandler(Held_[j], &QCheckBox::toggled, this, &TFitDialog::ShowModel);
  }
  auto* note = new QLabel(QStringLiteral("モジュールの Rs と Rsh はモジュール全体の値です。\n"
                                         "暗い曲線では Jph = 0 を固定します。\n"
                                         "固定しない n2 は合わせ込みで動きます。"),
                          this);
  note->setObjectName(QStringLiteral("FitNote"));

  const TDialogButtons buttons = MakeDialogButtons(this);
  Ok_ = buttons.Ok;
  Cancel_ = buttons.Cancel;

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(module);
  layout->addWidget(models);
  layout->addWidget(held);
  layout->addWidget(note);
  layout->addLayout(buttons.Row);
  // Sets the first enabled states, now that all widgets exist; the initial checks ran no handler.
  ShowModel();
  Ok_->setFocus();
}

// Recomputes everything from the widgets, whichever one was toggled. Changing the model toggles
// two buttons and so runs this twice, with no harm.
void TFitDialog::ShowModel() {
  const TDiodeModel model = Choices().Model;
  for (std::size_t j = 0; j < kFitRowCount; ++j) {
    const bool taken = TakesParameter(model, ParameterOf(static_cast<TFitParameter>(j)));
    Held_[j]->setEnabled(taken);
    // Disabling changes neither tick nor text. If n2 is ticked and one diode is chosen, its box
    // and field turn grey, and choosing two diodes brings both back as they were.
    HeldFields_[j]->setEnabled(taken && Held_[j]->isChecked());
  }
}

TFitChoices TFitDialog::Choices() const {
  TFitChoices choices = StartFitChoices();  // the rows without a field keep their start texts
  for (std::size_t id = 0; id < Given_.size(); ++id) {
    // Given_ has a slot for each parameter, but only the rows of kGivenWords have a field; the
    // other slots stay null.
    if (Given_[id] != nullptr) choices.Given[id] = Given_[id]->text().toStdString();
  }
  for (const TDiodeModelRow& row : kDiodeModels) {
    if (Models_[static_cast<std::size_t>(row.Model)]->isChecked()) choices.Model = row.Model;
  }
  for (std::size_t j = 0; j < kFitRowCount; ++j) {
    // Disabled rows are read too, so their ticks and texts survive when the dialog is opened again
    // with these choices.
    choices.Held[j] = Held_[j]->isChecked();
    choices.HeldTexts[j] = HeldFields_[j]->text().toStdString();
  }
  return choices;
}

QLineEdit* TFitDialog::GivenField(TParameterId id) const {
  return Given_[static_cast<std::size_t>(id)];
}

QRadioButton* TFitDialog::ModelButton(TDiodeModel model) const {
  return Models_[static_cast<std::size_t>(model)];
}

QCheckBox* TFitDialog::HeldBox(TFitParameter parameter) const {
  return Held_[static_cast<std::size_t>(parameter)];
}

QLineEdit* TFitDialog::HeldField(TFitParameter parameter) const {
  return HeldFields_[static_cast<std::size_t>(parameter)];
}

}  // namespace ketrano
