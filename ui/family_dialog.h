#pragma once
// "照度・温度を変えた曲線…": the small dialog that asks which family of exact curves to draw, the
// irradiances (at the cell's T) or the temperatures (at 1000 W/m²) and α. It only holds texts;
// the window turns them into curves (curve_family.h).

#include <QDialog>

#include "ui/curve_family.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace ketrano {

inline constexpr const char* kFamilyDialogCaption = "照度・温度を変えた曲線";

class TFamilyDialog : public QDialog {
  Q_OBJECT
 public:
  // Starts with `texts`; the field of the variable not chosen, and α for irradiances, are
  // disabled. Numbers of its note are written with `separator`.
  TFamilyDialog(const TFamilyTexts& texts, const TDecimalSeparator& separator, QWidget* parent);

  TFamilyTexts Texts() const;

  QRadioButton* IrradianceButton() const { return Irradiance_; }
  QRadioButton* TemperatureButton() const { return Temperature_; }
  QLineEdit* IrradianceField() const { return Irradiances_; }
  QLineEdit* TemperatureField() const { return Temperatures_; }
  QLineEdit* AlphaField() const { return Alpha_; }
  QPushButton* OkButton() const { return Ok_; }
  QPushButton* CancelButton() const { return Cancel_; }

 private:
  void ShowVariable();

  QRadioButton* Irradiance_;
  QRadioButton* Temperature_;
  QLineEdit* Irradiances_;
  QLineEdit* Temperatures_;
  QLineEdit* Alpha_;
  QPushButton* Ok_;
  QPushButton* Cancel_;
};

}  // namespace ketrano
