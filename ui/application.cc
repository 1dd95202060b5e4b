/*
 * Carries exceptions from event handlers into modal message boxes and builds the captions and
 * texts those boxes show. A caught exception goes through HandleException to ShowErrorBox and
 * ShowBox, which blocks in the box's own event loop until it closes. The box hands exceptions from
 * its handlers back to HandleException, so an error can open a further box over the first.
 * Captions come from the running program's path.
 */
#include "ui/application.h"

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTimer>
#include <QTranslator>
#include <stdexcept>

#include "ui/message_box.h"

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

std::unique_ptr<QTranslator> InstallQtTranslation() {
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(QStringLiteral("qtbase_ja"), folder)) {
    throw std::runtime_error(
        ("cannot load Qt's Japanese translation " + QDir(folder).filePath("qtbase_ja.qm"))
            .toStdString());
  }
  // Installing does not transfer ownership: destroying the translator removes it from the
  // application, so the caller has to hold the returned pointer as long as the texts are needed.
  if (!QCoreApplication::installTranslator(translator.get())) {
    throw std::runtime_error("cannot install Qt's Japanese translation");
  }
  return translator;
}

// "/opt/plotIV.1.exe" gives "plotIV" after the cut at the first dot, then "plotiv". A name
// starting with a dot becomes empty and is returned as such.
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
  // Compared as unsigned so that UTF-8 bytes from 0x80 up count as above "."; where char is signed
  // they would be negative, and a Japanese message would get no full stop.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) {
    text += '.';
  }
  return text;
}

std::string RangeErrorText(std::string_view function, std::string_view kind) {
  return std::string(function) + ": " + std::string(kind) + " error";
}

namespace {

void ShowBox(TBoxIcon icon, const QString& caption, const QString& text, bool bringToFront) {
  TMessageBox box(icon, caption, text);
  box.SetHandlerExceptionSink(HandleException);
  box.setWindowModality(Qt::ApplicationModal);
  if (bringToFront) {
    // Queued before exec(), which blocks, so it runs once the box's event loop is turning. With
    // the box as context, the call is dropped if the box is gone first.
    QTimer::singleShot(0, &box, [&box] {
      box.raise();
      box.activateWindow();
    });
  }
  box.exec();
}

}  // namespace

void ShowMessage(const QString& message) {
  ShowBox(TBoxIcon::None, ApplicationTitle(), message, false);
}

void ShowErrorBox(const std::string& message) {
  ShowBox(TBoxIcon::Error, ApplicationTitle(), QString::fromStdString(ErrorBoxText(message)),
          false);
}

void ShowRangeErrorBox(std::string_view function, std::string_view kind) {
  ShowBox(TBoxIcon::Error, ProgramFileName(),
          QString::fromStdString(RangeErrorText(function, kind)), true);
}

void HandleException(std::exception_ptr error) {
  try {
    // Rethrowing is the way to get at the exception's type; the pointer must not be null.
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
