// The program entry: "--help" and "--version" are answered before anything of Qt starts, so they
// need no display (program_start.h). Otherwise the application with the program's icon, desktop
// entry and Qt's Japanese texts, the main window first (so it is the main window), then the
// hidden version dialog, then the event loop until the main window closes.

#include <QDirIterator>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QTranslator>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>

#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/application.h"
#include "ui/program_start.h"

namespace {

// Every rendering of ketrano.svg compiled into the program, one per hicolor size, so that each
// place an icon is shown (title bar, task bar, switcher) takes the closest size.
QIcon ProgramIcon() {
  QIcon icon;
  QDirIterator renderings(QStringLiteral(":/icons/hicolor"), QDirIterator::Subdirectories);
  while (renderings.hasNext()) {
    const QString path = renderings.next();
    if (QFileInfo(path).isFile()) icon.addFile(path);
  }
  return icon;
}

}  // namespace

int main(int argc, char** argv) {
  if (const std::optional<int> status = ketrano::AnswerWithoutWindow(argc, argv)) return *status;
  // The name of the installed desktop entry, ketrano.desktop: desktops match the window to it.
  QGuiApplication::setDesktopFileName(QStringLiteral("ketrano"));
  std::optional<ketrano::TStartupMessages> starting(std::in_place);
  ketrano::TApplication application(argc, argv);
  // Qt has taken its own options out of the arguments.
  if (const std::optional<int> status = ketrano::RejectLeftoverArguments(argc, argv)) {
    starting->Discard();
    return *status;
  }
  starting.reset();
  QGuiApplication::setWindowIcon(ProgramIcon());
  // Without it the program still works, with Qt's dialogs in English; the package depends on the
  // translations, so only a broken installation lacks them.
  std::unique_ptr<QTranslator> qtTranslation;
  try {
    qtTranslation = ketrano::InstallQtTranslation();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ketrano: %s; Qt's dialogs stay in English\n", e.what());
  }
  std::unique_ptr<ketrano::TForm1> form;
  std::unique_ptr<ketrano::TAboutBox> about;
  try {
    form = std::make_unique<ketrano::TForm1>();
    ketrano::Form1 = form.get();
    about = std::make_unique<ketrano::TAboutBox>();
    ketrano::AboutBox = about.get();
  } catch (...) {
    ketrano::HandleException(std::current_exception());
    return 0;
  }
  form->show();
  application.exec();
  ketrano::AboutBox = nullptr;
  ketrano::Form1 = nullptr;
  return 0;
}
