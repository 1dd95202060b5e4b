#pragma once
// The OK and キャンセル buttons of the window's small dialogs, at the right of their row.

#include <QDialog>

class QHBoxLayout;
class QPushButton;

namespace ketrano {

struct TDialogButtons {
  QPushButton* Ok;      // "OK", the default (Enter presses it): accepts the dialog
  QPushButton* Cancel;  // "キャンセル": rejects it
  QHBoxLayout* Row;     // for the dialog's layout, the buttons at its right
};

// The buttons of `dialog`, named OkButton and CancelButton.
TDialogButtons MakeDialogButtons(QDialog* dialog);

}  // namespace ketrano
