// Qt's own dialogs in the window: their Japanese texts, and the save dialog's default suffix.

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <memory>

#include "formats/csv_text.h"
#include "tests/ui/file_conditions.h"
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

// The real save dialog of the chart's menu, with the translation installed as the program has it.
class SaveDialogTest : public TWindowTest {
 protected:
  SaveDialogTest() {
    EXPECT_TRUE(Folder.isValid());
    QTest::mouseClick(Form.Button1, Qt::LeftButton);
  }

  // What the save dialog showed, and the file it was given.
  struct TSeen {
    QString Caption;
    QString DefaultSuffix;
    QString Question;  // the question before a file is replaced, if one was asked
  };

  // Triggers the entry; the dialog is answered with `typed` in its file name field.
  TSeen SaveTyping(QAction* entry, const QString& typed) {
    TSeen seen;
    TModalCloser closer([&seen, &typed](QWidget* modal) {
      if (auto* question = qobject_cast<QMessageBox*>(modal)) {
        seen.Question = question->text();
        question->button(QMessageBox::Yes)->click();
      } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
        seen.Caption = dialog->windowTitle();
        seen.DefaultSuffix = dialog->defaultSuffix();
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr) << "Qt's file dialog has no field named 'fileNameEdit'";
        name->setText(typed);
        // As the dialog's own "保存" does: QDialog's public accept, QFileDialog's override. Queued,
        // so that the closer, whose timer does not fire while this action runs, sees the
        // question the accept may ask.
        QTimer::singleShot(0, dialog, [dialog] { static_cast<QDialog*>(dialog)->accept(); });
      } else {
        ADD_FAILURE() << "unexpected " << modal->metaObject()->className();
        TModalCloser::PressDefault(modal);
      }
    });
    entry->trigger();
    for (const TModalRecord& record : closer.Records()) {
      EXPECT_NE(record.Icon, TBoxIcon::Error) << record.Text.toStdString();
    }
    return seen;
  }

  TQtJapanese Japanese;
  QTemporaryDir Folder;
};

TEST_F(SaveDialogTest, ANameWithoutAnExtensionGetsTheEntrysOwn) {
  ASSERT_EQ(Form.Series1->Count(), 99u);
  struct TRow {
    const char* Name;
    QAction* Entry;
    const char* Typed;
    const char* Saved;  // the file that appears in the folder
    const char* Suffix;
  };
  const std::vector<TRow> rows = {
      {"csv_without_extension", Form.SaveCsv1, "curve", "curve.csv", "csv"},
      {"png_without_extension", Form.SavePng1, "chart", "chart.png", "png"},
      {"own_extension_kept", Form.SaveCsv1, "table.txt", "table.txt", "csv"},
      {"extension_of_the_other_kind_kept", Form.SavePng1, "picture.jpeg", "picture.jpeg", "png"},
  };
  QStringList expected;
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    const TSeen seen = SaveTyping(row.Entry, Folder.filePath(QString::fromUtf8(row.Typed)));
    EXPECT_EQ(seen.DefaultSuffix, row.Suffix);
    EXPECT_TRUE(seen.Question.isEmpty());
    expected << QString::fromUtf8(row.Saved);
    expected.sort();
    EXPECT_EQ(Listing(Folder.path()), expected);
  }
  EXPECT_EQ(FileBytes(Folder.filePath("curve.csv")).toStdString(), PointsCsv(Form.ChartPoints()));
  EXPECT_TRUE(FileBytes(Folder.filePath("chart.png")).startsWith("\x89PNG\r\n\x1a\n"));
}

TEST_F(SaveDialogTest, ReplacingAFileIsAskedInJapanese) {
  ASSERT_TRUE(WriteFileBytes(Folder.filePath("curve.csv"), "old\n"));
  const TSeen seen = SaveTyping(Form.SaveCsv1, Folder.filePath("curve"));
  EXPECT_EQ(seen.Caption, "CSVで保存");
  EXPECT_EQ(seen.Question.toStdString(), "curve.csv は既に存在します。\n置き換えますか?");
  EXPECT_EQ(FileBytes(Folder.filePath("curve.csv")).toStdString(), PointsCsv(Form.ChartPoints()))
      << "replaced after the question was answered yes";
}

}  // namespace
}  // namespace ketrano::test
