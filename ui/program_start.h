#pragma once
// The window program's start as a command-line program: "--help" and "--version" are answered
// before anything of Qt starts, so they need no display; a display that cannot be opened ends
// the program with one line and status 1 instead of Qt's abort (status 134); an argument Qt does
// not take ends it with one line and status 2. Lines on standard error begin with "ketrano: ".

#include <QtGlobal>
#include <optional>
#include <string>
#include <vector>

namespace ketrano {

inline constexpr int kStartFailed = 1;  // exit status: no display, or an answer not written
inline constexpr int kBadUsage = 2;     // exit status: an argument the program does not take

// The answer to "--help" or "--version" anywhere among the arguments, written to standard output,
// and the exit status; nothing when the window is to start.
std::optional<int> AnswerWithoutWindow(int argc, char** argv);

// The arguments Qt's application object left (argv[1] on), which the window takes none of: a
// line naming them and kBadUsage; nothing when there are none.
std::optional<int> RejectLeftoverArguments(int argc, char** argv);

// Holds Qt's messages while it lives, which spans the application object's construction, where
// Qt opens the display. When Qt gives up there (a fatal message: no platform plugin could start,
// as without a display), writes one line with the reason Qt gave before and ends the program
// with kStartFailed. When it ends normally, the messages held go to the handler before it.
class TStartupMessages {
 public:
  TStartupMessages();
  ~TStartupMessages();
  TStartupMessages(const TStartupMessages&) = delete;
  TStartupMessages& operator=(const TStartupMessages&) = delete;

  // Drops the messages held, for a program that ends with a line of its own.
  void Discard();

  // The line written when the window cannot start, from Qt's messages before the fatal one (the
  // first of the platform plugins' "qt.qpa" categories, such as "could not connect to display
  // :9"), else the fatal one's first sentence, noting an unset DISPLAY where it names a display.
  static std::string FailureLine(const std::vector<std::string>& platformMessages,
                                 const std::string& fatal, bool displaySet);

 private:
  QtMessageHandler Previous_;
};

}  // namespace ketrano
