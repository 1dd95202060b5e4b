#pragma once
// The version dialog: the program's picture, name, version, copyright and comment, and "OK".

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "ui/message_box.h"

namespace ketrano {

// A panel with a lowered outer and a raised inner bevel, each 1 px.
class TPanel : public QFrame {
  Q_OBJECT
 public:
  explicit TPanel(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class TAboutBox : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutBox(QWidget* parent = nullptr);

  // The components, in their designed order; each carries its name as objectName.
  TPanel* Panel1;
  QLabel* ProgramIcon;
  QLabel* ProductName;
  QLabel* Version;
  QLabel* Copyright;
  QLabel* Comments;
  QPushButton* OKButton;

 protected:
  // Esc does not close the dialog: it has no cancel button.
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  TScreenCentring Centring_{*this};
};

// The version dialog, created hidden after the main window.
extern TAboutBox* AboutBox;

}  // namespace ketrano
