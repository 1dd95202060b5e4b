/*
 * Creates both buttons as children of the dialog, connected to accept and reject, in a row that
 * the caller must add to its layout.
 */
#include "ui/dialog_buttons.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace ketrano {

TDialogButtons MakeDialogButtons(QDialog* dialog) {
  auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
  ok->setObjectName(QStringLiteral("OkButton"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("キャンセル"), dialog);
  cancel->setObjectName(QStringLiteral("CancelButton"));
  // Otherwise this button would become the default while focused, and Enter would press it instead
  // of OK.
  cancel->setAutoDefault(false);
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(ok);
  row->addWidget(cancel);
  return {ok, cancel, row};
}

}  // namespace ketrano
