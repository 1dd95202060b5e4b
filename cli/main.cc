// ketrano-cli: the characteristic of one cell, or of a batch of cells, computed without a window.
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <exception>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include "cli/batch.h"
#include "cli/chart_png_loader.h"
#include "cli/fit_loader.h"
#include "cli/fit_output.h"
#include "cli/io.h"
#include "cli/message_text.h"
#include "cli/options.h"
#include "cli/run_output.h"
#include "cli/terminal_charset.h"
#include "formats/csv_text.h"

namespace {

using namespace ketrano;

// A stderr that cannot take a text has nowhere to complain to.
void WriteToStandardError(const std::string& text) {
  try {
    WriteAll(STDERR_FILENO, text, "standard error");
  } catch (const EIoError&) {
  }
}

// Every message is one clean line in the terminal's character set.
void Complain(const std::string& line) {
  static const std::string charset = TerminalCharset();
  WriteToStandardError(InCharset(OneLine("ketrano-cli: " + line), charset) + "\n");
}

// Where Qt would abort while it draws the chart: one line, and the status of a failed run. The
// summary or JSON before it is written already; nothing else is open.
[[noreturn]] void EndAtQtFault(const std::string& message) {
  Complain("cannot draw the chart: " + message);
  ::_exit(1);
}

// A closed standard descriptor would be taken by the next file opened (the PNG, the module),
// and our output would land there. Each closed one gets a placeholder opened the wrong way
// round: every read or write on it fails with EBADF, as on the closed descriptor, and is
// reported as such.
void GuardStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      // open takes the lowest free number, which is fd: those below it are open by now.
      ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    }
  }
}

// Whether stderr is a terminal of its own: on the terminal that also shows the rows, a progress
// line would run into them.
bool StandardErrorIsOwnTerminal() {
  struct stat error {}, output {};
  if (::isatty(STDERR_FILENO) != 1 || ::fstat(STDERR_FILENO, &error) != 0) return false;
  return ::fstat(STDOUT_FILENO, &output) != 0 || !S_ISCHR(output.st_mode) ||
         output.st_rdev != error.st_rdev;
}

// A progress line on stderr, drawn only on a terminal of its own and only once a batch has run a
// moment: rows written and, for a regular file, the share of its bytes read. The threads that
// write rows draw it, the reader and the signal thread write messages past it: one at a time.
class TProgressBar {
 public:
  explicit TProgressBar(std::uint64_t inputBytes)
      : Start_(std::chrono::steady_clock::now()),
        Enabled_(StandardErrorIsOwnTerminal()),
        InputBytes_(inputBytes) {}
  ~TProgressBar() { EndLine(); }

  void operator()(std::size_t rows, std::uint64_t bytesRead) {
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(Mutex_);
    if (!Enabled_ || now - Start_ < std::chrono::milliseconds(500) ||
        (Drawn_ && now - Last_ < std::chrono::milliseconds(100))) {
      return;
    }
    Last_ = now;
    Draw(rows, bytesRead);
  }

  // At the end of the whole input: a bar that was drawn shows the total last.
  void Finish(std::size_t rows) {
    std::lock_guard lock(Mutex_);
    if (Drawn_) Draw(rows, InputBytes_);
    EndLine();
  }

  // A message on a line of its own, past the bar.
  void Say(const std::string& message) {
    std::lock_guard lock(Mutex_);
    EndLine();
    Complain(message);
  }

 private:
  void Draw(std::size_t rows, std::uint64_t bytesRead) {
    std::string line = "\r";
    if (InputBytes_ > 0) {
      constexpr std::uint64_t kWidth = 40;
      const std::uint64_t filled = kWidth * std::min(bytesRead, InputBytes_) / InputBytes_;
      // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on "[" + std::string.
      line.append("[").append(filled, '#').append(kWidth - filled, ' ').append("] ");
    }
    line.append(Counted(rows, "row", "rows"));
    WriteToStandardError(line);
    Drawn_ = true;
  }

  void EndLine() {
    if (Drawn_) WriteToStandardError("\n");
    Drawn_ = false;
  }

  std::mutex Mutex_;
  std::chrono::steady_clock::time_point Start_;
  std::chrono::steady_clock::time_point Last_;
  bool Enabled_;
  std::uint64_t InputBytes_;
  bool Drawn_ = false;
};

// Set by whichever ends the program first: the batch, or the thread that took a signal.
std::atomic<bool> gEnding{false};

// Returns when the batch is first to end the program; otherwise waits for the signal thread,
// which is ending it.
void ClaimTheEnd() {
  if (!gEnding.exchange(true)) return;
  for (;;) ::pause();
}

const char* SignalName(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
  }
  return "a signal";
}

// SIGINT, SIGTERM and SIGHUP during a batch: blocked in every thread (the batch's threads inherit
// the mask) and taken by one thread of their own. It seals the output, which lets a chunk being
// written finish, so that only whole lines are left; says how many rows were written; and ends
// the program with 128 + the signal. The rows in flight are dropped. A second signal while a
// write is stuck ends the program at once (default action).
void WatchSignals(TBatchOutput& output, TProgressBar& bar) {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    // A signal ignored from the start (SIGHUP under nohup) stays ignored.
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    sigaddset(&signals, signal);
  }
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  try {
    std::thread([signals, &output, &bar] {
      int signal = 0;
      if (sigwait(&signals, &signal) != 0 || gEnding.exchange(true)) return;
      pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
      const std::size_t rows = output.Seal();
      bar.Say(std::string("stopped by ") + SignalName(signal) + " after " +
              Counted(rows, "row", "rows"));
      ::_exit(128 + signal);
    }).detach();
  } catch (const std::system_error& error) {
    // A limit on processes or memory: the batch still runs, and the signals keep their default.
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    Complain("note: a signal ends the batch at once, maybe within a line: cannot start a thread "
             "to take it: " + error.code().message());
  }
}

int RunBatchMode(const std::string& path, bool exact) {
  const bool standardInput = path == kStandardStreamName;
  const std::string name = standardInput ? std::string(kStandardInputName) : path;
  const int fd = standardInput ? STDIN_FILENO : OpenForReading(path);
  // As cat refuses it: the batch would read its own rows, and with ">>" never end.
  if (SameRegularFile(fd, STDOUT_FILENO)) {
    throw EIoError("cannot read " + name + ": it is standard output as well");
  }
  TProgressBar bar(RegularFileSize(fd));
  TBatchOutput output(
      [](std::string_view lines) { WriteAll(STDOUT_FILENO, lines, kStandardOutputName); },
      [&bar](std::size_t rows, std::uint64_t bytesRead) { bar(rows, bytesRead); });
  WatchSignals(output, bar);
  TBatchSummary summary;
  TBatchOptions options;
  options.Exact = exact;
  options.OnFewerThreads = [&bar](unsigned computing, unsigned wanted, const std::string& reason) {
    bar.Say("note: the batch computes on " + std::to_string(computing) + " of " +
            Counted(wanted, "thread", "threads") + ": " + reason);
  };
  try {
    summary = RunBatch(
        [fd, &name](char* buffer, std::size_t size) { return ReadSome(fd, buffer, size, name); },
        output, options);
  } catch (...) {
    ClaimTheEnd();
    throw;
  }
  ClaimTheEnd();
  bar.Finish(summary.Rows);
  if (summary.Unread > 0) {
    Complain(std::to_string(summary.Unread) + " input record" +
             (summary.Unread == 1 ? " was" : "s were") + " not computed (the first at line " +
             std::to_string(summary.FirstUnreadLine) + "); their rows name the lines");
    return 1;
  }
  return 0;
}

int RunCellMode(const TCommand& command) {
  TRunReport report = RunCell(command.Texts, ".");
  if (command.Exact) AddExactFigures(report, ".");
  const bool pngToStandardOutput = command.Png && *command.Png == kStandardStreamName;
  if (!pngToStandardOutput) {
    std::string text;
    switch (command.Mode) {
      case TOutputMode::Json:
        text = ToJson(report) + "\n";
        break;
      case TOutputMode::Csv:
        text = PointsCsv(report.Points);
        break;
      case TOutputMode::Summary:
        text = ToSummary(report);
        break;
    }
    WriteAll(STDOUT_FILENO, text, kStandardOutputName);
  }
  if (report.WorkLimit) Complain("note: " + std::string(kWorkLimitNote));
  if (report.Error) Complain(ErrorMessage(report));
  if (command.Png) {
    if (!pngToStandardOutput) RefuseDirectory(*command.Png);
    const std::string png =
        DrawChartPng(report.Points, command.Size.Width, command.Size.Height, EndAtQtFault);
    if (pngToStandardOutput) {
      WriteAll(STDOUT_FILENO, png, kStandardOutputName);
    } else {
      SaveWhole(*command.Png, png);
    }
  }
  return report.Error ? 1 : 0;
}

// --fit: the measured curve from a file or standard input, fitted in the fit's module. A file
// that cannot be read is the report's error, as a file that cannot be used is.
int RunFitMode(const TCommand& command) {
  const bool standardInput = *command.Fit == kStandardStreamName;
  const std::string name = standardInput ? std::string(kStandardInputName) : *command.Fit;
  TFitReport report;
  try {
    const int fd = standardInput ? STDIN_FILENO : OpenForReading(name);
    std::string text;
    try {
      text = ReadAll(fd, name);
    } catch (...) {
      if (!standardInput) ::close(fd);
      throw;
    }
    if (!standardInput) ::close(fd);  // read-only: nothing its close could lose
    // The form's texts are in TParameterId's order.
    const auto given = [&](TParameterId id) { return command.Texts[static_cast<std::size_t>(id)]; };
    report = FitMeasuredCurve(text, name, given(TParameterId::S), given(TParameterId::T),
                              command.Fixed, FitCurveInModule);
  } catch (const EIoError& error) {
    report = FailedFitReport(name, {TErrorKind::Input, error.what()});
  }
  std::string text;
  switch (command.Mode) {
    case TOutputMode::Json:
      text = FitJson(report) + "\n";
      break;
    case TOutputMode::Csv:
      text = FitCsv(report);
      break;
    case TOutputMode::Summary:
      text = FitSummary(report);
      break;
  }
  WriteAll(STDOUT_FILENO, text, kStandardOutputName);
  for (const std::string& note : FitNotes(report)) Complain("note: " + note);
  if (report.Error) Complain(ErrorLine(*report.Error));
  return report.Error ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A reader that goes away ends the program quietly, as it does cat, even when the parent left
  // SIGPIPE ignored.
  std::signal(SIGPIPE, SIG_DFL);
  // A file-size limit is then a write error (EFBIG) that is reported, not a silent end.
  std::signal(SIGXFSZ, SIG_IGN);
  GuardStandardDescriptors();

  const TParsedArguments parsed = ParseArguments(argc, argv);
  if (const auto* usage = std::get_if<TUsageError>(&parsed)) {
    Complain(usage->Message + " (see --help)");
    return 2;
  }
  try {
    if (const auto* information = std::get_if<TInformation>(&parsed)) {
      WriteAll(STDOUT_FILENO, information->Text, kStandardOutputName);
      return 0;
    }
    const TCommand& command = std::get<TCommand>(parsed);
    if (command.Fit) return RunFitMode(command);
    return command.Batch ? RunBatchMode(*command.Batch, command.Exact) : RunCellMode(command);
  } catch (const std::bad_alloc&) {
    Complain("out of memory");
    return 1;
  } catch (const std::exception& error) {  // EIoError, EBatchError, EChartPngError, EModuleError
    Complain(error.what());
    return 1;
  }
}
