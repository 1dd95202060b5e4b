// The program entry: "--version" is answered before anything of Qt starts, so it needs no display.
// Otherwise the application with the program's icon, desktop entry and Qt's Japanese texts, the
// main window first (so it is the main window), then the hidden version dialog, then the event
// loop until the main window closes.

#include <QDirIterator>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QTranslator>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "ketrano/version.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/application.h"

namespace {

// "ketrano 1.2" on standard output; 1 with a message when it could not be written (a closed or
// full standard output).
int PrintVersion() {
  const std::string line = std::string("ketrano ") + ketrano::kVersion + "\n";
  if (std::fputs(line.c_str(), stdout) == EOF || std::fflush(stdout) != 0) {
    const std::string message =
        std::string("ketrano: cannot write the version: ") + std::strerror(errno) + "\n";
    std::fputs(message.c_str(), stderr);
    return 1;
  }
  return 0;
}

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
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--version") return PrintVersion();
  }
  // The name of the installed desktop entry, ketrano.desktop: desktops match the window to it.
  QGuiApplication::setDesktopFileName(QStringLiteral("ketrano"));
  ketrano::TApplication application(argc, argv);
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
