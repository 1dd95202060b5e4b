#include "cli/fit_fleet.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "cli/curve_runs.h"
#include "cli/fit_output.h"
#include "cli/io.h"
#include "cli/module_loader.h"
#include "formats/csv_text.h"
#include "report/fit_row.h"
#include "report/usable_cores.h"

namespace ketrano {

namespace {

constexpr std::size_t kReadPiece = 65536;  // bytes read at a time
// Curves read but not yet written, per thread: enough that no thread waits for the reader while
// a slow curve holds up the writing, few enough that memory stays a few curves' texts a thread.
constexpr std::size_t kJobsPerThread = 8;

// The curves of one run of a file, or of one input read already, and their rows once fitted.
struct TFleetJob {
  std::string Name;                     // the file's
  std::optional<TCurveRun> Run;         // a text to read, and where its lines are in the file
  std::vector<TFitCurve> Curves;        // read already
  std::optional<TReportError> Failure;  // the file could not be read at all
  std::string Lines;
  std::size_t Rows = 0;
  std::size_t Unread = 0;
  std::string FirstUnread;
  bool Done = false;
};

// The reader's line numbers of a run's text as the file's; a refusal of the whole text named
// after the run's curve.
void InFileLines(const TCurveRun& run, TFitCurve& curve) {
  if (curve.RefusalDetail) {
    if (curve.RefusalDetail->Curve.empty()) {
      curve.Name = CurveName(curve.RefusalDetail->File, run.Curve);
    }
    TCurveRefusalDetail& d = *curve.RefusalDetail;
    d.Line = run.FileLine(d.Line);
    d.HeaderLine = run.FileLine(d.HeaderLine);
    curve.Refusal = CurveRefusalMessage(d);
  }
  for (TCurveNote& note : curve.Notes) note.Line = run.FileLine(note.Line);
}

TFitReport FitOne(TFitCurve curve, const TFleetOptions& options) {
  const std::string source = curve.Name;
  try {
    return FitMeasuredCurve(std::move(curve), source, options.Asked, options.Fit,
                            options.Proceed);
  } catch (const EModuleError& error) {
    return FailedFitReport(source, {TErrorKind::Fit, error.what()});
  } catch (const std::bad_alloc&) {
    return FailedFitReport(source, {TErrorKind::Memory, std::string(kOutOfMemoryMessage)});
  }
}

void AddRow(TFleetJob& job, const TFitReport& report, bool unread, const TFleetOptions& options) {
  job.Lines += options.Json ? FitJson(report) + "\n" : FitRowCsv(report);
  ++job.Rows;
  if (unread && job.Unread++ == 0) job.FirstUnread = report.Source;
}

void Compute(TFleetJob& job, const TFleetOptions& options) {
  if (job.Failure) {
    AddRow(job, FailedFitReport(job.Name, *job.Failure), true, options);
    return;
  }
  std::vector<TFitCurve> curves = std::move(job.Curves);
  if (job.Run) {
    if (job.Run->Refusal) {
      curves.push_back(RefusedFitCurve(job.Name, *job.Run->Refusal));
    } else {
      curves = FitCurvesOfText(job.Run->Text, job.Name, options.Reading);
      for (TFitCurve& curve : curves) InFileLines(*job.Run, curve);
    }
    job.Run.reset();  // its text is read: the memory goes back now
  }
  for (TFitCurve& curve : curves) {
    const bool refused = curve.Refusal.has_value();
    AddRow(job, FitOne(std::move(curve), options), refused, options);
  }
}

// The jobs through the workers and out in input order, as the batch's chunks go
// (batch_pipeline.h): the reader submits them, every core computes them, whichever thread
// finishes the oldest unwritten one writes it and every finished one after it.
class TFleetPipeline {
 public:
  TFleetPipeline(TBatchOutput& output, const TFleetOptions& options)
      : Output_(output),
        Options_(options),
        Threads_(options.Threads ? options.Threads : UsableCores()),
        MaxInFlight_(kJobsPerThread * Threads_) {}
  ~TFleetPipeline() { Close(); }
  TFleetPipeline(const TFleetPipeline&) = delete;
  TFleetPipeline& operator=(const TFleetPipeline&) = delete;

  // False when the fleet is ending: the output was sealed or failed.
  bool Submit(TFleetJob job) {
    std::unique_lock lock(Mutex_);
    if (Output_.Sealed()) Summary_.Sealed = true;
    if (Jobs_.size() >= MaxInFlight_) {
      Room_.wait(lock, [&] { return Jobs_.size() <= MaxInFlight_ / 2 || Ending(); });
    }
    if (Ending()) return false;
    Jobs_.push_back(std::make_unique<TFleetJob>(std::move(job)));
    Work_.notify_one();
    if (Workers_.size() < Threads_ && Workers_.size() < ++Submitted_ && !StartFailed_) {
      try {
        Workers_.emplace_back([this] { Work(); });
      } catch (const std::system_error& error) {
        StartFailed_ = true;
        if (Options_.OnFewerThreads) {
          const auto computing = static_cast<unsigned>(std::max<std::size_t>(Workers_.size(), 1));
          lock.unlock();
          Options_.OnFewerThreads(computing, static_cast<unsigned>(Threads_),
                                  std::string("cannot start a thread: ") + error.code().message());
          lock.lock();
        }
      }
    }
    if (Workers_.empty()) {
      while (Next_ < Jobs_.size() && !Ending()) ComputeNext(lock);
    }
    return !Ending();
  }

  TFleetSummary Finish() {
    Close();
    if (Failure_) std::rethrow_exception(Failure_);
    return Summary_;
  }

 private:
  bool Ending() const { return Failure_ || Summary_.Sealed; }

  void Close() {
    {
      const std::lock_guard lock(Mutex_);
      Closing_ = true;
      Work_.notify_all();
    }
    Workers_.clear();  // joins
  }

  void Work() {
    std::unique_lock lock(Mutex_);
    for (;;) {
      Work_.wait(lock, [&] { return Next_ < Jobs_.size() || Closing_ || Ending(); });
      if (Ending() || Next_ >= Jobs_.size()) return;
      ComputeNext(lock);
    }
  }

  void ComputeNext(std::unique_lock<std::mutex>& lock) {
    TFleetJob& job = *Jobs_[Next_++];
    lock.unlock();
    Compute(job, Options_);
    lock.lock();
    job.Done = true;
    if (!Writing_) WriteDone(lock);
  }

  void WriteDone(std::unique_lock<std::mutex>& lock) {
    Writing_ = true;
    while (!Jobs_.empty() && Jobs_.front()->Done && !Ending()) {
      const std::unique_ptr<TFleetJob> job = std::move(Jobs_.front());
      Jobs_.pop_front();
      --Next_;
      if (Jobs_.size() <= MaxInFlight_ / 2) Room_.notify_one();
      lock.unlock();
      bool written = false;
      std::exception_ptr failure;
      try {
        written = Output_.Write(job->Lines, job->Rows, 0);
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      if (failure) {
        Failure_ = failure;
      } else if (!written) {
        Summary_.Sealed = true;
      } else {
        Summary_.Rows += job->Rows;
        if (job->Unread > 0 && Summary_.Unread == 0) Summary_.FirstUnread = job->FirstUnread;
        Summary_.Unread += job->Unread;
      }
    }
    Writing_ = false;
    if (Ending()) {
      Room_.notify_one();
      Work_.notify_all();
    }
  }

  TBatchOutput& Output_;
  const TFleetOptions& Options_;
  const std::size_t Threads_;
  const std::size_t MaxInFlight_;
  bool StartFailed_ = false;
  std::size_t Submitted_ = 0;
  std::mutex Mutex_;
  std::condition_variable Room_;
  std::condition_variable Work_;
  std::deque<std::unique_ptr<TFleetJob>> Jobs_;  // submitted, not yet written, input order
  std::size_t Next_ = 0;                         // the first job no worker has taken
  bool Closing_ = false;
  bool Writing_ = false;
  std::exception_ptr Failure_;
  TFleetSummary Summary_;
  std::vector<std::jthread> Workers_;
};

// Reads one file into jobs: a run at a time with a curve column, else the whole file up to the
// caps. A file that cannot be read is a job of its failure; the runs before it are kept.
bool SubmitFile(const TFleetInput& input, TFleetPipeline& pipeline,
                const TFleetOptions& options) {
  bool going = true;
  const auto submit = [&](TCurveRun run) {
    TFleetJob job;
    job.Name = input.Name;
    job.Run = std::move(run);
    if (going) going = pipeline.Submit(std::move(job));
  };
  try {
    input.Open([&](const TReadSome& read, std::uint64_t expectedBytes) {
      std::array<char, kReadPiece> piece;
      if (options.Reading.CurveColumn) {
        TCurveRuns runs(input.Name, options.Reading);
        while (going) {
          const std::size_t got = read(piece.data(), piece.size());
          if (got == 0) {
            runs.Finish(submit);
            break;
          }
          if (!runs.Feed({piece.data(), got}, submit)) break;
        }
        return;
      }
      TCurveTextReader reader(input.Name, expectedBytes);
      while (const std::size_t got = read(piece.data(), piece.size())) {
        if (!reader.Feed({piece.data(), got})) break;
      }
      TCurveRun run;
      run.Refusal = reader.Refusal();
      if (!run.Refusal) run.Text = reader.Text();
      submit(std::move(run));
    });
  } catch (const EIoError& error) {
    TFleetJob job;
    job.Name = input.Name;
    job.Failure = TReportError{TErrorKind::Input, error.what()};
    if (going) going = pipeline.Submit(std::move(job));
  }
  return going;
}

}  // namespace

TFleetInput FileInput(const std::string& path) {
  const bool standardInput = path == "-";
  TFleetInput input;
  input.Name = standardInput ? std::string(kStandardInputName) : path;
  input.Open = [standardInput, path, name = input.Name](const TConsumeInput& consume) {
    const int fd = standardInput ? STDIN_FILENO : OpenForReading(path);
    // Read-only: nothing its close could lose.
    const auto close = [&] {
      if (!standardInput) ::close(fd);
    };
    try {
      consume([fd, &name](char* buffer, std::size_t size) {
        return ReadSome(fd, buffer, size, name);
      }, RegularFileSize(fd));
    } catch (...) {
      close();
      throw;
    }
    close();
  };
  return input;
}

std::string FitRowsHeader() {
  std::vector<std::string> names{std::string(kFitRowCurveColumn)};
  for (std::string& name : FitRowNumberNames()) names.push_back(std::move(name));
  names.emplace_back("error");
  names.emplace_back("notes");
  return CsvLine(names);
}

std::string FitRowCsv(const TFitReport& report) {
  std::vector<std::string> fields{report.Source};
  for (const double number : FitRowNumbers(report)) {
    fields.push_back(std::isnan(number) ? std::string() : ShortestText(number));
  }
  fields.push_back(FitRowError(report));
  fields.push_back(FitRowNotes(report));
  return CsvLine(fields);
}

TFleetSummary FitFleet(const std::vector<TFleetInput>& inputs, TBatchOutput& output,
                       const TFleetOptions& options) {
  if (!options.Json && !output.Write(FitRowsHeader(), 0, 0)) {
    TFleetSummary sealed;
    sealed.Sealed = true;
    return sealed;
  }
  TFleetPipeline pipeline(output, options);
  for (const TFleetInput& input : inputs) {
    if (!input.Open) {
      TFleetJob job;
      job.Name = input.Name;
      job.Curves = input.Curves;
      if (!pipeline.Submit(std::move(job))) break;
      continue;
    }
    if (!SubmitFile(input, pipeline, options)) break;
  }
  return pipeline.Finish();
}

}  // namespace ketrano
