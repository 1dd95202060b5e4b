// ketrano-cli: the characteristic of one cell, or of a batch of cells, computed without a window.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <exception>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/batch.h"
#include "cli/chart_png_loader.h"
#include "cli/conditions_mode.h"
#include "cli/curve_input.h"
#include "cli/fit_fleet.h"
#include "cli/curve_output.h"
#include "cli/fit_loader.h"
#include "cli/fit_output.h"
#include "cli/io.h"
#include "cli/message_text.h"
#include "cli/module_loader.h"
#include "cli/options.h"
#include "cli/progress_line.h"
#include "cli/run_output.h"
#include "cli/signal_watch.h"
#include "cli/standard_error.h"
#include "formats/csv_text.h"

namespace {

using namespace ketrano;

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

// A progress line for a batch, drawn once it has run half a second, on a terminal of its own
// only (the rows would run into it): rows written and, for a regular file, the share of its
// bytes read.
class TProgressBar {
 public:
  explicit TProgressBar(std::uint64_t inputBytes)
      : Line_(StandardErrorIsOwnTerminal(), std::chrono::milliseconds(500)),
        InputBytes_(inputBytes) {}

  void operator()(std::size_t rows, std::uint64_t bytesRead) {
    Line_.Update([&] { return Text(rows, bytesRead); });
  }
  // At the end of the whole input: a bar that was drawn shows the total last.
  void Finish(std::size_t rows) {
    Line_.Finish([&] { return Text(rows, InputBytes_); });
  }
  void Say(const std::string& message) { Line_.Say(message); }

 private:
  std::string Text(std::size_t rows, std::uint64_t bytesRead) const {
    std::string line;
    if (InputBytes_ > 0) {
      constexpr std::uint64_t kWidth = 40;
      const std::uint64_t filled = kWidth * std::min(bytesRead, InputBytes_) / InputBytes_;
      // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on "[" + std::string.
      line.append("[").append(filled, '#').append(kWidth - filled, ' ').append("] ");
    }
    return line.append(Counted(rows, "row", "rows"));
  }

  TProgressLine Line_;
  std::uint64_t InputBytes_;
};

// SIGINT, SIGTERM and SIGHUP during a batch: the signal thread seals the output, which lets a
// chunk being written finish, so that only whole lines are left; says how many rows were
// written; and ends the program with 128 + the signal. The rows in flight are dropped.
void WatchBatchSignals(TBatchOutput& output, TProgressBar& bar) {
  const std::optional<std::string> failure = WatchSignals([&output, &bar](int signal) {
    const std::size_t rows = output.Seal();
    bar.Say(std::string("stopped by ") + SignalName(signal) + " after " +
            Counted(rows, "row", "rows"));
    ::_exit(128 + signal);
  });
  if (failure) {
    // The batch still runs, and the signals keep their default.
    Complain("note: a signal ends the batch at once, maybe within a line: cannot start a thread "
             "to take it: " + *failure);
  }
}

int RunBatchMode(const std::string& path, bool exact, bool exactOnly) {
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
  WatchBatchSignals(output, bar);
  TBatchSummary summary;
  TBatchOptions options;
  options.Exact = exact;
  options.ExactOnly = exactOnly;
  options.OnFewerThreads = [&bar](unsigned computing, unsigned wanted, const std::string& reason) {
    bar.Say("note: the batch computes on " + std::to_string(computing) + " of " +
            Counted(wanted, "thread", "threads") + ": " + reason);
  };
  try {
    summary = RunBatch(
        [fd, &name](char* buffer, std::size_t size) { return ReadSome(fd, buffer, size, name); },
        output, options);
  } catch (...) {
    ClaimTheEndOrWait();
    throw;
  }
  ClaimTheEndOrWait();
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
  const TRunReport report =
      RunRows(command.Texts, ".", TReportContent::Everything, command.Exact);
  if (report.ExactOnly && (command.Png || command.Mode == TOutputMode::Csv)) {
    Complain(std::string(command.Png ? "--png draws" : "--csv lists") +
             " the stepping sweep's points, and there are none: " +
             std::string(ExactOnlyNote(report)));
    return 1;
  }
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

// --curve and --curve-file: the exact curve of the options' cell at the range's voltages or at
// those of a file (or standard input), as CSV on standard output. A text that is no number, a
// rule the cell breaks or a file that cannot be used is one line and status 1, with nothing
// written.
int RunCurveMode(const TCommand& command) {
  std::variant<TParameterValues, std::string> cell = CurveCell(command.Texts);
  if (const auto* message = std::get_if<std::string>(&cell)) {
    Complain(*message);
    return 1;
  }
  std::vector<double> voltages;
  if (command.CurveFile) {
    const bool standardInput = *command.CurveFile == kStandardStreamName;
    const std::string name = standardInput ? std::string(kStandardInputName) : *command.CurveFile;
    const int fd = standardInput ? STDIN_FILENO : OpenForReading(name);
    std::string text;
    std::vector<char> buffer(64 * 1024);
    try {
      while (const std::size_t got = ReadSome(fd, buffer.data(), buffer.size(), name)) {
        if (text.size() + got > kMaxCurveFileBytes) {
          throw EIoError(name + ": more than " + std::to_string(kMaxCurveFileBytes) + " bytes");
        }
        text.append(buffer.data(), got);
      }
    } catch (...) {
      if (!standardInput) ::close(fd);
      throw;
    }
    if (!standardInput) ::close(fd);  // read-only: nothing its close could lose
    std::variant<std::vector<double>, std::string> read = ParseVoltageLines(text, name);
    if (const auto* message = std::get_if<std::string>(&read)) {
      Complain(*message);
      return 1;
    }
    voltages = std::move(std::get<std::vector<double>>(read));
  }
  const TCellCurve curve(std::get<TParameterValues>(cell));
  const auto write = [](std::string_view lines) {
    WriteAll(STDOUT_FILENO, lines, kStandardOutputName);
  };
  if (command.Curve) {
    const TVoltageRange& range = *command.Curve;
    WriteCurveCsv(curve, range.Count, [&](std::size_t k) { return range[k]; }, write);
  } else {
    WriteCurveCsv(curve, voltages.size(), [&](std::size_t k) { return voltages[k]; }, write);
  }
  return 0;
}

// The curves of --fit from a file or standard input, read up to the caps (curve_input.h).
std::vector<TFitCurve> ReadCurves(const TCommand& command) {
  std::vector<TFitCurve> curves;
  const TFleetInput input = FileInput(*command.Fit);
  input.Open([&](const TReadSome& read, std::uint64_t expectedBytes) {
    curves = ReadFitCurves(read, input.Name, expectedBytes, command.Reading);
  });
  return curves;
}

std::string FitText(TOutputMode mode, const TFitReport& report) {
  switch (mode) {
    case TOutputMode::Json:
      return FitJson(report) + "\n";
    case TOutputMode::Csv:
      return FitCsv(report);
    case TOutputMode::Summary:
      break;
  }
  return FitSummary(report);
}

// A fit's progress line: drawn on a terminal once the fit has run a second; the solver's steps
// so far, of every start.
constexpr std::chrono::milliseconds kFitProgressDelay(1000);

std::string FitStepsText(int steps) { return Counted(steps, "iteration", "iterations"); }
std::string FitProgressText(int steps) { return "fitting: " + FitStepsText(steps); }

std::string StoppedFitLine(int signal, std::optional<int> steps) {
  const std::string stopped = std::string("stopped by ") + SignalName(signal);
  return steps ? stopped + " after " + FitStepsText(*steps) + " of the fit"
               : stopped + " before the fit";
}

// The report of --fit: the curve read and fitted, or why not. `fitting` is set once the curve is
// read; `proceed` is the fit's. A file of several curves is left in `several`, unfitted.
TFitReport FitOfCommand(const TCommand& command, const std::string& name,
                        std::atomic<bool>& fitting, std::function<bool()> proceed,
                        std::vector<TFitCurve>& several) {
  try {
    std::vector<TFitCurve> curves = ReadCurves(command);
    if (curves.size() > 1) {
      several = std::move(curves);
      return {};
    }
    fitting.store(true);
    return FitMeasuredCurve(std::move(curves.front()), name, FitAskedBy(command),
                            FitCurveInModule, std::move(proceed));
  } catch (const EIoError& error) {
    return FailedFitReport(name, {TErrorKind::Input, error.what()});
  } catch (const EModuleError& error) {
    return FailedFitReport(name, {TErrorKind::Fit, error.what()});
  } catch (const std::bad_alloc&) {
    return FailedFitReport(name, {TErrorKind::Memory, std::string(kOutOfMemoryMessage)});
  }
}

// The rows of --fit over many curves (fit_fleet.h), registered with the signal thread through
// `rows`, which seals them there. Status 1 when a file or a curve could not be read.
int RunFitRows(const TCommand& command, const std::vector<TFleetInput>& inputs,
               std::atomic<TBatchOutput*>& rows) {
  TBatchOutput output(
      [](std::string_view lines) { WriteAll(STDOUT_FILENO, lines, kStandardOutputName); });
  rows.store(&output);
  TFleetOptions options;
  options.Reading = command.Reading;
  options.Asked = FitAskedBy(command);
  options.Json = command.Mode == TOutputMode::Json;
  options.Fit = FitCurveInModule;
  options.OnFewerThreads = [](unsigned computing, unsigned wanted, const std::string& reason) {
    Complain("note: the fits compute on " + std::to_string(computing) + " of " +
             Counted(wanted, "thread", "threads") + ": " + reason);
  };
  TFleetSummary summary;
  try {
    summary = FitFleet(inputs, output, options);
  } catch (...) {
    ClaimTheEndOrWait();
    throw;
  }
  ClaimTheEndOrWait();
  if (summary.Unread > 0) {
    Complain(Counted(summary.Unread, "curve or file", "curves or files") +
             " could not be read (the first: " + OneLine(summary.FirstUnread) +
             "); their rows say why");
    return 1;
  }
  return 0;
}

// --fit: the measured curve from a file or standard input, fitted in the fit's module. A file
// that cannot be read is the report's error, as a file that cannot be used is; so are a module
// that cannot be loaded and memory that runs out. Nothing is written before the report is whole.
// A signal before that ends the program with 128 + the signal and nothing on standard output:
// during the fit, the fit stops at its next step (its Proceed) and this thread ends the program;
// elsewhere (reading, say), the signal thread ends it at once.
int RunFitMode(const TCommand& command) {
  const bool standardInput = *command.Fit == kStandardStreamName;
  const std::string name = standardInput ? std::string(kStandardInputName) : *command.Fit;
  // Static: the signal thread may still read them as this function returns.
  static TProgressLine progress(StandardErrorIsTerminal(), kFitProgressDelay);
  static std::atomic<int> steps{0};
  static std::atomic<bool> fitting{false};
  static std::atomic<TBatchOutput*> rows{nullptr};
  // Without the signal thread the signals keep their default, which ends the program with
  // nothing written as well. Rows of many curves end as a batch's do: whole lines, and how
  // many were written.
  static_cast<void>(WatchSignals([](int signal) {
    if (TBatchOutput* output = rows.load()) {
      const std::size_t written = output->Seal();
      progress.Say(std::string("stopped by ") + SignalName(signal) + " after " +
                   Counted(written, "row", "rows"));
      ::_exit(128 + signal);
    }
    if (fitting.load()) return;
    progress.Say(StoppedFitLine(signal, std::nullopt));
    ::_exit(128 + signal);
  }));
  const auto proceed = [] {
    const int done = ++steps;
    try {
      progress.Update([done] { return FitProgressText(done); });
    } catch (...) {  // Proceed must not throw; a line not drawn is no loss
    }
    return EndingSignal() == 0;
  };
  if (FitsMany(command)) {
    std::vector<TFleetInput> inputs{FileInput(*command.Fit)};
    for (const std::string& path : command.MoreFits) inputs.push_back(FileInput(path));
    return RunFitRows(command, inputs, rows);
  }
  std::vector<TFitCurve> several;
  TFitReport report = FitOfCommand(command, name, fitting, proceed, several);
  if (!several.empty()) {
    return RunFitRows(command, {TFleetInput{name, {}, std::move(several)}}, rows);
  }
  if (!ClaimTheEnd()) {
    progress.Say(StoppedFitLine(EndingSignal(), steps.load()));
    return 128 + EndingSignal();
  }
  progress.Finish([] { return FitProgressText(steps.load()); });
  std::string text;
  try {
    text = FitText(command.Mode, report);
  } catch (const std::bad_alloc&) {
    report = FailedFitReport(name, {TErrorKind::Memory, std::string(kOutOfMemoryMessage)});
    text = FitText(command.Mode, report);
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
    if (command.Conditions.Matrix) return RunMatrixMode(command);
    if (command.Conditions.At) return RunAtMode(command);
    if (command.Conditions.FitFile) return RunFitConditionsMode(command);
    if (command.Curve || command.CurveFile) return RunCurveMode(command);
    return command.Batch ? RunBatchMode(*command.Batch, command.Exact, command.ExactOnly)
                         : RunCellMode(command);
  } catch (const std::bad_alloc&) {
    Complain(std::string(kOutOfMemoryMessage));
    return 1;
  } catch (const std::exception& error) {  // EIoError, EBatchError, EChartPngError, EModuleError
    Complain(error.what());
    return 1;
  }
}
