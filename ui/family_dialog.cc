/*
 * Builds a modal dialog from a set of texts and hands the edited texts back without parsing them.
 * The two radio buttons decide which fields are enabled: the constructor sets the starting choice,
 * and ShowVariable follows each change of it. Texts reads the widgets at the moment it is called,
 * whether or not the dialog was accepted, so the caller has to look at the dialog's result itself.
 */
#include "ui/family_dialog.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "chart/fonts.h"
#include "core/desoto_translation.h"
#include "formats/csv_text.h"
#include "ui/application.h"
#include "ui/dialog_buttons.h"

namespace ketrano {

namespace {

constexpr int kFieldWidth = 200;  // px, room for the start lists

QLineEdit* Field(QWidget* parent, const char* name, const std::string& text) {
  auto* field = new QLineEdit(QString::fromStdString(text), parent);
  field->setObjectName(QString::fromLatin1(name));
  field->setMinimumWidth(kFieldWidth);
  return field;
}

// The band gap and its slope as the translation takes them, for the dialog's note.
QString BandGapNote(const TDecimalSeparator& separator) {
  const auto number = [&separator](double value) {
    return QString::fromStdString(separator.Localize(ShortestText(value)));
  };
  return QStringLiteral("バンドギャップ %1 eV、その温度係数 %2 /K (結晶シリコン)")
      .arg(number(kSiliconBandGap), number(kSiliconBandGapSlope));
}

}  // namespace

TFamilyDialog::TFamilyDialog(const TFamilyTexts& texts, const TDecimalSeparator& separator,
                             QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("FamilyDialog"));
  setWindowTitle(QString::fromUtf8(kFamilyDialogCaption));
  setModal(true);
  // A window does not take its parent's font.
  setFont(GothicFont());
  Irradiance_ = new QRadioButton(QStringLiteral("照度を変える (温度はセルの T)"), this);
  Irradiance_->setObjectName(QStringLiteral("IrradianceButton"));
  Temperature_ = new QRadioButton(QStringLiteral("温度を変える (照度は 1000 W/m²)"), this);
  Temperature_->setObjectName(QStringLiteral("TemperatureButton"));
  Irradiances_ = Field(this, "IrradianceField", texts.Irradiances);
  Temperatures_ = Field(this, "TemperatureField", texts.Temperatures);
  Alpha_ = Field(this, "AlphaField", texts.Alpha);
  (texts.Variable == TFamilyVariable::Irradiance ? Irradiance_ : Temperature_)->setChecked(true);

  auto* irradiances = new QFormLayout;
  irradiances->addRow(QStringLiteral("照度 [W/m²]:"), Irradiances_);
  auto* temperatures = new QFormLayout;
  temperatures->addRow(QStringLiteral("温度 [K]:"), Temperatures_);
  temperatures->addRow(QStringLiteral("Jph の温度係数 α [%/K]:"), Alpha_);
  auto* note = new QLabel(QStringLiteral("入力欄のセルを 1000 W/m² とその T でのセルとして、"
                                         "De Soto らのモデルで変えます。\n") +
                              BandGapNote(separator),
                          this);
  note->setObjectName(QStringLiteral("FamilyNote"));

  const TDialogButtons buttons = MakeDialogButtons(this);
  Ok_ = buttons.Ok;
  Cancel_ = buttons.Cancel;

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Irradiance_);
  layout->addLayout(irradiances);
  layout->addWidget(Temperature_);
  layout->addLayout(temperatures);
  layout->addWidget(note);
  layout->addLayout(buttons.Row);

  // The two radio buttons share a parent and so exclude each other: any change of the choice
  // toggles the irradiance button, and one connection is enough. The starting choice was set
  // before this connection, so the fields need the direct call that follows.
  ConnectHandler(Irradiance_, &QRadioButton::toggled, this, &TFamilyDialog::ShowVariable);
  ShowVariable();
}

// Sets the enabled states before the focus, since a disabled field cannot take it. For
// temperatures α is enabled as well, but the focus goes to the list.
void TFamilyDialog::ShowVariable() {
  const bool irradiance = Irradiance_->isChecked();
  Irradiances_->setEnabled(irradiance);
  Temperatures_->setEnabled(!irradiance);
  Alpha_->setEnabled(!irradiance);
  (irradiance ? Irradiances_ : Temperatures_)->setFocus();
}

// The disabled fields' texts are returned too, so what was typed for the other variable is not
// lost when these texts start a dialog again.
TFamilyTexts TFamilyDialog::Texts() const {
  return {Irradiance_->isChecked() ? TFamilyVariable::Irradiance : TFamilyVariable::Temperature,
          Irradiances_->text().toStdString(), Temperatures_->text().toStdString(),
          Alpha_->text().toStdString()};
}

}  // namespace ketrano
