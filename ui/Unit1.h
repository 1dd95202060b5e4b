#pragma once
// The main window: seven input fields, seven result fields, the chart, the run and clear buttons,
// the progress bar and the menu, at the designed pixel positions (96 dpi).

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <string>

#include "core/cell_model.h"
#include "ui/chart.h"

namespace ketrano {

class TForm1 : public QMainWindow {
  Q_OBJECT
 public:
  explicit TForm1(QWidget* parent = nullptr);

  // The components, in their designed order. Each carries its name as objectName; the window
  // owns them through Qt's parent links.
  TChart* Chart1;
  TFastLineSeries* Series1;
  QLineEdit* Edit1;
  QLineEdit* Edit2;
  QLineEdit* Edit3;
  QLineEdit* Edit4;
  QLineEdit* Edit5;
  QLineEdit* Edit6;
  QLineEdit* Edit7;
  QPushButton* Button1;
  QGroupBox* GroupBox1;
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  QLabel* Label5;
  QLabel* Label6;
  QLabel* Label7;
  QLabel* Label8;
  QLabel* Label9;
  QLabel* Label10;
  QLabel* Label11;
  QLabel* Label12;
  QLabel* Label13;
  QGroupBox* GroupBox2;
  QLineEdit* Edit8;
  QLineEdit* Edit9;
  QLineEdit* Edit10;
  QLineEdit* Edit11;
  QLineEdit* Edit12;
  QLineEdit* Edit13;
  QLineEdit* Edit14;
  QLabel* Label14;
  QLabel* Label15;
  QLabel* Label16;
  QLabel* Label17;
  QLabel* Label18;
  QLabel* Label19;
  QLabel* Label20;
  QLabel* Label21;
  QLabel* Label22;
  QLabel* Label23;
  QLabel* Label24;
  QProgressBar* ProgressBar1;
  QMenuBar* MainMenu1;
  QMenu* File1;
  QMenu* Help1;
  QAction* ver1;
  QAction* Exit1;
  QLabel* Label25;
  QLabel* Label26;
  QGroupBox* GroupBox3;
  QPushButton* Button2;

  // "実行": sweeps the cell of the input fields into the chart and the result fields.
  void Button1Click();
  // "クリア": blanks the result fields and empties the chart.
  void Button2Click();
  // "終了": closes the window, which ends the program.
  void Exit1Click();
  // "バージョン": shows the version dialog modally.
  void ver1Click();

  // The locale's decimal separator that conversion and formatting use.
  const TDecimalSeparator& DecimalSeparator() const { return DecimalSeparator_; }
  // The area below the menu bar that the controls are placed in.
  QWidget* ClientArea() const { return ClientArea_; }

  // Sets the progress bar; values above its maximum show as a full bar.
  void SetProgress(int value);
  // Puts a result text into the field of its kind.
  void ShowResult(const TResultUpdate& update);
  QLineEdit* ResultField(TResultKind kind) const;

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  void ReadLocale();
  // Sizes the window so that its frame is 583 x 637 px at (241, 92), once the frame is known.
  void PlaceFrame();

  QScrollArea* Scroller_;
  QWidget* ClientArea_;
  TDecimalSeparator DecimalSeparator_;
  bool FramePlaced_ = false;
};

// The main window, created first by the program entry.
extern TForm1* Form1;

}  // namespace ketrano
