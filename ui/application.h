#pragma once
// The application object and the program's message boxes. No exception may unwind through Qt's
// event dispatch, which does not promise to clean up when one does (LeakSanitizer found the
// copies of a mouse event leaked). So every handler of ours catches at its own boundary and shows
// the exception in the error box there, and the event loop goes on: slots are connected through
// ConnectHandler or call RunHandler, and each virtual event handler and event filter is a
// function-try-block whose catch calls HandleException (the chart's and the message boxes' hand
// it to the sink they are given). TApplication::notify does the same only as a last resort, for
// a handler that forgot.

#include <QApplication>
#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class QTranslator;

namespace ketrano {

class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

// Qt's own texts in Japanese, as the rest of the program speaks: the file dialogs, the question
// before a file is replaced, the print dialog and its warnings, the standard buttons. Loads
// qtbase_ja from Qt's translations directory (QLibraryInfo::TranslationsPath; Debian's
// qt6-translations-l10n puts it there) and installs it into the application, which keeps it in
// use while the returned translator lives. Raises std::runtime_error naming the file when it
// cannot be loaded.
std::unique_ptr<QTranslator> InstallQtTranslation();

// The program file's name without its directory and everything from its first "."; its first
// character unchanged, every later one in lower case.
QString ApplicationTitleOf(const QString& programPath);
// The same for the running program; it captions the plain message box and the error box.
QString ApplicationTitle();
// The program file's name with its extension; it captions the range-error box.
QString ProgramFileName();

// The error box's text: the message with "." appended unless it is empty or its last byte in
// UTF-8 is at or below "." (so ".", " ", "!", ")" and "," keep it as it is).
std::string ErrorBoxText(std::string_view message);

// The range-error box's text, "%s: %s error".
std::string RangeErrorText(std::string_view function, std::string_view kind);

// The boxes below are TMessageBox: as wide as their caption needs, their text wrapped at most half
// the screen wide, centred on the screen.
// The plain message box: no icon, the message exactly as given, one "OK" for Enter and Esc.
void ShowMessage(const QString& message);
// The error box: error icon, the application title, ErrorBoxText of the message; modal to the
// whole application.
void ShowErrorBox(const std::string& message);
// The range-error box: error icon, the program file's name, RangeErrorText, no owner, modal to
// the whole application and brought to the front.
void ShowRangeErrorBox(std::string_view function, std::string_view kind);

// Shows an exception that left an event handler.
void HandleException(std::exception_ptr error);

// Runs a handler at the boundary between the event loop and the program.
void RunHandler(const std::function<void()>& handler);

// Connects a signal to a handler of the receiver through RunHandler.
template <class Sender, class Signal, class Receiver>
QMetaObject::Connection ConnectHandler(Sender* sender, Signal signal, Receiver* receiver,
                                       void (Receiver::*handler)()) {
  return QObject::connect(sender, signal, receiver,
                          [receiver, handler] { RunHandler([&] { (receiver->*handler)(); }); });
}

}  // namespace ketrano
