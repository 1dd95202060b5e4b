/*
 * Answers the arguments that need no window, refuses those left over, and holds back Qt's messages
 * while the application starts. TStartupMessages puts HoldMessage in place of the current message
 * handler, and the two share the list Held. If the start succeeds, the destructor restores the
 * earlier handler and passes the held messages on in order. If Qt reports a fatal error,
 * HoldMessage writes one line made by FailureLine and ends the process, so the held messages are
 * never replayed.
 */
#include "ui/program_start.h"

#include <QByteArray>
#include <QString>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include "ketrano/version.h"

namespace ketrano {

namespace {

constexpr const char* kHelp =
    "Usage: ketrano [--help | --version] [Qt's options]\n"
    "The Ketrano window: a solar cell's current-voltage curve and its figures from the seven\n"
    "parameters of the one-diode model, and the fit of a measured curve.\n"
    "\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "Qt's own options (-platform NAME, -style NAME, ...) are taken as Qt takes them; the window\n"
    "takes no other argument. ketrano-cli computes the same from the command line.\n";

// `text` on standard output; 1 with a message naming `what` when it could not be written (a
// closed or full standard output).
int Print(const std::string& text, const char* what) {
  // Standard output may be buffered, so a full disk can show only at the flush; fputs alone could
  // report success.
  if (std::fputs(text.c_str(), stdout) == EOF || std::fflush(stdout) != 0) {
    const std::string message =
        std::string("ketrano: cannot write the ") + what + ": " + std::strerror(errno) + "\n";
    std::fputs(message.c_str(), stderr);
    return kStartFailed;
  }
  return 0;
}

// A message Qt gave while the application started.
struct THeldMessage {
  QtMsgType Type;
  const char* File;  // the context's strings are Qt's literals, which outlive the message
  int Line;
  const char* Function;
  const char* Category;
  QString Text;
};

// While a TStartupMessages lives.
std::unique_ptr<std::vector<THeldMessage>> Held;

// Needs Held to be set, since it is used unchecked. Only a fatal message reads the list back,
// picking the texts whose category starts with "qt.qpa".
void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type != QtFatalMsg) {
    Held->push_back({type, context.file, context.line, context.function, context.category, text});
    return;
  }
  std::vector<std::string> platform;
  for (const THeldMessage& held : *Held) {
    if (held.Category != nullptr && std::string_view(held.Category).starts_with("qt.qpa")) {
      platform.push_back(held.Text.toStdString());
    }
  }
  // An empty DISPLAY counts as not set.
  const std::string line = TStartupMessages::FailureLine(platform, text.toStdString(),
                                                         !qEnvironmentVariableIsEmpty("DISPLAY"));
  std::fputs(line.c_str(), stderr);
  // _Exit runs no destructors and need not flush streams, so the line is flushed first.
  std::fflush(stderr);
  // Qt would abort after this handler returns; nothing of the program has started yet.
  std::_Exit(kStartFailed);
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.pop_back();
  return text;
}

}  // namespace

// The first match wins: "--help --version" prints only the help. An absent result means the start
// goes on.
std::optional<int> AnswerWithoutWindow(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument(argv[i]);
    if (argument == "--help" || argument == "-h") return Print(kHelp, "help");
    if (argument == "--version") {
      return Print(std::string("ketrano ") + kVersion + "\n", "version");
    }
  }
  return std::nullopt;
}

std::optional<int> RejectLeftoverArguments(int argc, char** argv) {
  if (argc <= 1) return std::nullopt;
  std::string line = "ketrano: not expected:";
  for (int i = 1; i < argc; ++i) line.append(" ").append(argv[i]);
  line += " (see ketrano --help)\n";
  std::fputs(line.c_str(), stderr);
  return kBadUsage;
}

TStartupMessages::TStartupMessages() {
  // The list must exist before the handler that writes to it is installed.
  Held = std::make_unique<std::vector<THeldMessage>>();
  Previous_ = qInstallMessageHandler(HoldMessage);
}

TStartupMessages::~TStartupMessages() {
  // Restored first, so that a message logged during the replay does not reach HoldMessage, whose
  // list is gone by then.
  qInstallMessageHandler(Previous_);
  const std::unique_ptr<std::vector<THeldMessage>> held = std::move(Held);
  for (const THeldMessage& message : *held) {
    const QMessageLogContext context(message.File, message.Line, message.Function,
                                     message.Category);
    if (Previous_ != nullptr) {
      Previous_(message.Type, context, message.Text);
    } else {
      const QByteArray line = (qFormatLogMessage(message.Type, context, message.Text) + "\n")
                                  .toLocal8Bit();
      std::fputs(line.constData(), stderr);
    }
  }
}

// The handler stays installed, so later messages are held again.
void TStartupMessages::Discard() { Held->clear(); }

std::string TStartupMessages::FailureLine(const std::vector<std::string>& platformMessages,
                                          const std::string& fatal, bool displaySet) {
  std::string reason;
  if (!platformMessages.empty()) {
    reason = Trimmed(platformMessages.front());
  } else {
    // Keeps the first sentence: "No plugin. Reinstall it." gives "No plugin". Without ". " the
    // whole text stays, less a final full stop.
    reason = fatal.substr(0, fatal.find(". "));
    if (reason.ends_with('.')) reason.pop_back();
  }
  if (!displaySet && reason.find("display") != std::string::npos) reason += " (DISPLAY is not set)";
  return "ketrano: cannot show the window: " + reason + "\n";
}

}  // namespace ketrano
