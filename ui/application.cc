#include "ui/application.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

namespace ketrano {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    HandleException(std::current_exception());
    return false;
  }
}

QString ApplicationTitleOf(const QString& programPath) {
  QString name = QFileInfo(programPath).fileName();
  const qsizetype dot = name.indexOf(QLatin1Char('.'));
  if (dot >= 0) name.truncate(dot);
  if (name.isEmpty()) return name;
  return name.left(1) + name.mid(1).toLower();
}

QString ApplicationTitle() { return ApplicationTitleOf(QCoreApplication::applicationFilePath()); }

QString ProgramFileName() { return QFileInfo(QCoreApplication::applicationFilePath()).fileName(); }

std::string ErrorBoxText(std::string_view message) {
  std::string text(message);
  if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) {
    text += '.';
  }
  return text;
}

std::string RangeErrorText(std::string_view function, std::string_view kind) {
  return std::string(function) + ": " + std::string(kind) + " error";
}

namespace {

void ShowBox(QMessageBox::Icon icon, const QString& caption, const QString& text,
             bool bringToFront) {
  QMessageBox box;
  box.setIcon(icon);
  box.setWindowTitle(caption);
  box.setTextFormat(Qt::PlainText);
  box.setText(text);
  box.setWindowModality(Qt::ApplicationModal);
  QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  box.setDefaultButton(ok);
  box.setEscapeButton(ok);
  if (bringToFront) {
    QTimer::singleShot(0, &box, [&box] {
      box.raise();
      box.activateWindow();
    });
  }
  box.exec();
}

}  // namespace

void ShowMessage(const QString& message) {
  ShowBox(QMessageBox::NoIcon, ApplicationTitle(), message, false);
}

void ShowErrorBox(const std::string& message) {
  ShowBox(QMessageBox::Critical, ApplicationTitle(), QString::fromStdString(ErrorBoxText(message)),
          false);
}

void ShowRangeErrorBox(std::string_view function, std::string_view kind) {
  ShowBox(QMessageBox::Critical, ProgramFileName(),
          QString::fromStdString(RangeErrorText(function, kind)), true);
}

void HandleException(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    ShowErrorBox(e.what());
  } catch (...) {
    ShowErrorBox("Unknown exception");
  }
}

void RunHandler(const std::function<void()>& handler) {
  try {
    handler();
  } catch (...) {
    HandleException(std::current_exception());
  }
}

}  // namespace ketrano
