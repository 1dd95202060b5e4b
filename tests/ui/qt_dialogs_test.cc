// Qt's own dialogs in the window: their Japanese texts.

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QTest>
#include <QTranslator>
#include <memory>

#include "tests/ui/window_test_support.h"
#include "ui/application.h"

namespace ketrano::test {
namespace {

// Installs Qt's Japanese translation for one test and takes it out afterwards, so that the other
// tests see Qt's own texts. A translation that cannot be loaded fails the test.
class TQtJapanese {
 public:
  TQtJapanese() {
    try {
      Translator_ = InstallQtTranslation();
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what() << " (Debian qt6-translations-l10n, which scripts/setup installs)";
    }
  }
  bool Loaded() const { return Translator_ != nullptr; }

 private:
  std::unique_ptr<QTranslator> Translator_;  // removes itself from the application when destroyed
};

TEST(QtTranslation, StandardButtonsAndTheFileDialogSpeakJapanese) {
  {
    QDialogButtonBox english(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    ASSERT_EQ(english.button(QDialogButtonBox::Cancel)->text(), "Cancel")
        << "without the translation Qt speaks English";
  }
  TQtJapanese japanese;
  ASSERT_TRUE(japanese.Loaded());
  QDialogButtonBox buttons(QDialogButtonBox::Save | QDialogButtonBox::Cancel |
                           QDialogButtonBox::Yes | QDialogButtonBox::No);
  struct TRow { QDialogButtonBox::StandardButton Button; const char* Text; };
  const std::vector<TRow> rows = {{QDialogButtonBox::Save, "保存"},
                                  {QDialogButtonBox::Cancel, "キャンセル"},
                                  {QDialogButtonBox::Yes, "はい(&Y)"},
                                  {QDialogButtonBox::No, "いいえ(&N)"}};
  for (const TRow& row : rows) {
    EXPECT_EQ(buttons.button(row.Button)->text().toStdString(), row.Text);
  }
  QFileDialog dialog(nullptr, QStringLiteral("CSVで保存"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  QStringList labels;
  for (const QLabel* label : dialog.findChildren<QLabel*>()) labels << label->text();
  EXPECT_TRUE(labels.contains(QStringLiteral("ファイル名(&N):"))) << labels.join('|').toStdString();
}

}  // namespace
}  // namespace ketrano::test
