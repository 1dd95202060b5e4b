#include "cli/batch.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <system_error>
#include <thread>
#include <vector>

#include "cli/message_text.h"
#include "cli/run_report.h"
#include "cli/usable_cores.h"
#include "core/cell_run.h"
#include "core/figure_table.h"
#include "core/float_faults.h"
#include "core/format_result.h"
#include "core/parameters.h"
#include "core/text_to_float.h"
#include "formats/csv_text.h"

namespace ketrano {

namespace {

constexpr std::size_t kReadBytes = 64 * 1024;    // bytes asked of the input at a time
constexpr std::size_t kChunkBytes = 256 * 1024;  // a chunk closes once its input holds this
constexpr unsigned kChunksPerThread = 4;         // chunks read but not yet written, per thread

// Records in a chunk at most. A record in flight holds some 250 to 400 bytes (its input and its
// output row), so the rows in flight are held to about 8,192 however many cores there are, in
// chunks as large as that allows up to 512 (a chunk's bookkeeping, a lock and a wake-up, is then
// a thousandth of its work), and no smaller than 32: on more than 64 threads the rows in flight
// grow by 128 a thread.
constexpr std::size_t ChunkRows(unsigned threads) {
  return std::clamp<std::size_t>(8192 / (std::size_t{kChunksPerThread} * threads), 32, 512);
}

// The header: its names and, for each parameter, the column holding it; whether the rows end in
// the exact figures.
struct TColumns {
  std::vector<std::string> Names;
  std::array<std::optional<std::size_t>, 7> Of;
  bool Exact = false;
};

TColumns ReadHeader(const TCsvRecord& record) {
  if (!record.Error.empty()) throw EBatchError("the header line cannot be read: " + record.Error);
  if (record.FieldCount > kMaxColumns) {
    throw EBatchError("the header has " + std::to_string(record.FieldCount) +
                      " columns, more than " + std::to_string(kMaxColumns));
  }
  TColumns columns{record.Fields.Strings(), {}};
  for (std::size_t c = 0; c < columns.Names.size(); ++c) {
    const std::string& name = columns.Names[c];
    const auto known = std::find(kParameterNames.begin(), kParameterNames.end(), name);
    if (known == kParameterNames.end()) {
      throw EBatchError("unknown column '" + Echoed(name) +
                        "' (expected S, Jo, Jph, Rs, Rsh, n, T)");
    }
    auto& slot = columns.Of[static_cast<std::size_t>(known - kParameterNames.begin())];
    if (slot) throw EBatchError("column '" + Echoed(name) + "' appears twice");
    slot = c;
  }
  return columns;
}

std::string HeaderLine(const TColumns& columns) {
  std::vector<std::string> names = columns.Names;
  for (std::string_view name : FigureNames()) names.emplace_back(name);
  names.emplace_back("error");
  if (columns.Exact) {
    for (std::string& name : ExactFigureNames()) names.push_back(std::move(name));
  }
  return CsvLine(names);
}

// A run that a row can show without words: it hears nothing but what would need them, a failed
// rule or the work limit. A range error of the exponential needs none (no column shows it).
// Progress values and points do not reach it (TCellRunOptions::FiguresOnly).
class TPlainRun final : public TCellRunListener {
 public:
  void OnProgress(int /*value*/) override {}
  void OnPoint(const TIVPoint& /*point*/) override {}
  void OnMathError(std::string_view /*function*/, std::string_view /*kind*/) override {}
  void OnWorkLimit() override { Plain = false; }
  void OnRuleFailed(const std::string& /*message*/) override { Plain = false; }
  bool Plain = true;
};

// A record as a row reads it: its fields as views, from the reader's record or split from a
// plain line in place (PlainLinesPrefix).
struct TRow {
  std::span<const std::string_view> Fields;  // the kept ones: all when FieldCount is the header's
  std::size_t FieldCount = 0;                // all of them
  TLineNumber Line = 0;                      // the physical lines it starts and ends on
  TLineNumber LastLine = 0;
  std::string_view Error;  // why it could not be read, or empty
  std::string_view Text;   // the line its fields were split from at every comma, or empty
};

// The row of a cell whose texts convert, whose parameters keep the rules and whose run ends
// without a fault or the work limit, as the report's road below writes it, straight from the
// run's record of its figures: most rows of a batch, without a report's texts and lists. False,
// with nothing written, for any other cell or with the exact figures asked for.
bool AppendPlainRow(const TColumns& columns, const TRow& row, std::string& lines) {
  if (columns.Exact) return false;
  const TDecimalSeparator separator;  // "."
  TCellParameters p;
  double* const members[] = {&p.S, &p.Jo, &p.Jph, &p.Rs, &p.Rsh, &p.n, &p.T};
  for (std::size_t i = 0; i < columns.Of.size(); ++i) {
    const std::string_view text = columns.Of[i] ? row.Fields[*columns.Of[i]] : kStartTexts[i];
    const TConversion conversion = TryTextToFloat(text, separator);
    if (conversion.Status != TConversionStatus::Ok) return false;
    *members[i] = conversion.Value;
  }
  TPlainRun run;
  std::optional<TCellResults> results;
  try {
    RunCellFromParameters(p, separator, run, {.Results = &results, .FiguresOnly = true});
  } catch (const EMathError&) {
    return false;
  }
  if (!run.Plain || !results) return false;

  // A line split at every comma whose fields hold no space (a field with a leading or trailing
  // one is quoted; nothing else in such a line is) is its own fields' CSV text.
  if (!row.Text.empty() && row.Text.find(' ') == std::string_view::npos) {
    lines += row.Text;
    lines += ',';
  } else {
    for (const std::string_view field : row.Fields) {
      AppendCsvField(lines, field);
      lines += ',';
    }
  }
  // A number's text with "." holds nothing a CSV field quotes (digits, "-", ".", "E", "INF",
  // "NAN"); a blank (" ") is quoted.
  for (const TResultKind kind : kResultOrder) {
    const TResultValue& result = results->Result(kind);
    if (result.Value) {
      AppendResult(lines, *result.Value, separator);
    } else if (result.Shown) {
      AppendCsvField(lines, results->Update(kind).Text);
    }
    lines += ',';
  }
  // Vmp and |Imp|, as RunCell gives them.
  if (const std::optional<TIVPoint>& best = results->MaximumPowerPoint()) {
    AppendResult(lines, best->Voltage, separator);
    lines += ',';
    AppendResult(lines, -best->Current, separator);
    lines += ',';
  } else {
    lines += ",,";
  }
  lines += '\n';  // after the empty error column
  return true;
}

// Appends the output row of one record; `unread` tells that it could not be read as a cell.
void AppendRow(const TColumns& columns, const TRow& row, bool& unread, std::string& lines) {
  std::vector<std::string> out;
  unread = !row.Error.empty() || row.FieldCount != columns.Names.size();
  if (unread) {
    out.assign(columns.Names.size() + FigureNames().size(), "");
    out.push_back(!row.Error.empty()
                      ? std::string(row.Error)
                      : LinesOf(row.Line, row.LastLine) + ": " +
                            Counted(row.FieldCount, "field", "fields") +
                            " where the header has " + std::to_string(columns.Names.size()));
    if (columns.Exact) out.resize(out.size() + ExactFigureNames().size());
    lines += CsvLine(out);
    return;
  }
  if (AppendPlainRow(columns, row, lines)) return;
  TParameterTexts texts;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    texts[i] = std::string(columns.Of[i] ? row.Fields[*columns.Of[i]] : kStartTexts[i]);
  }
  // A row prints the figures alone: the run keeps neither its progress values nor its points.
  TRunReport report = RunCell(texts, {}, TReportContent::FiguresOnly);
  if (columns.Exact) AddExactFigures(report);
  out.assign(row.Fields.begin(), row.Fields.end());
  for (std::string& text : FigureTexts(report)) out.push_back(std::move(text));
  out.push_back(BatchErrorText(report));
  if (columns.Exact) {
    for (std::string& text : ExactFigureTexts(report)) out.push_back(std::move(text));
  }
  lines += CsvLine(out);
}

// Rows in input order, of one kind: records of the reader's, or plain lines as they were read
// (PlainLinesPrefix), which the worker splits itself.
struct TChunk {
  std::vector<TCsvRecord> Records;
  std::string Plain;               // whole plain lines, their line ends included
  TLineNumber PlainFirstLine = 0;  // the number of Plain's first line
  TLineNumber PlainLines = 0;      // lines in Plain
  std::size_t Rows = 0;            // output rows: records, or plain lines that are not blank
  std::size_t Bytes = 0;           // held by its records' fields or its plain lines
  std::uint64_t InputEnd = 0;      // input bytes read when the chunk was closed
  std::string Lines;
  std::size_t Unread = 0;
  TLineNumber FirstUnreadLine = 0;
  bool Done = false;
};

// Workers compute the chunks the reader submits; whichever finishes the oldest unwritten chunk
// writes it and every finished one after it, so the output keeps the input's order.
class TPipeline {
 public:
  TPipeline(const TColumns& columns, TBatchOutput& output, unsigned threads,
            const TBatchOptions& options)
      : Columns_(columns),
        Output_(output),
        Threads_(threads),
        MaxInFlight_(kChunksPerThread * threads),
        Options_(options) {}
  ~TPipeline() { Close(); }

  // Hands a chunk to the workers, waiting while too many are unwritten; `spare` and `text` get
  // the records and an emptied text of written chunks, if any are left, for their storage. False
  // when the batch is ending: the output was sealed or failed.
  bool Submit(TChunk chunk, std::vector<TCsvRecord>& spare, std::string& text) {
    std::unique_lock lock(Mutex_);
    if (!SpareRecords_.empty()) {
      spare = std::move(SpareRecords_.back());
      SpareRecords_.pop_back();
    }
    if (!SpareTexts_.empty()) {
      text = std::move(SpareTexts_.back());
      SpareTexts_.pop_back();
    }
    if (Output_.Sealed()) Summary_.Sealed = true;  // from outside, between two reads
    // Full, the reader waits until half the chunks are written, then reads on for several:
    // waking a thread costs far more on some virtual machines than a chunk's bookkeeping.
    if (Chunks_.size() >= MaxInFlight_) {
      Room_.wait(lock, [&] { return Chunks_.size() <= MaxInFlight_ / 2 || Ending(); });
    }
    if (Ending()) {
      Work_.notify_all();
      return false;
    }
    Chunks_.push_back(std::make_unique<TChunk>(std::move(chunk)));
    Work_.notify_one();
    // A worker per chunk waiting, up to the number of threads: a short batch starts no more
    // threads than it has chunks.
    if (Workers_.size() < Threads_ && Workers_.size() < ++Submitted_ && StartFailure_.empty()) {
      try {
        Workers_.emplace_back([this] { Work(); });
      } catch (const std::system_error& error) {
        // A limit on processes or memory: the threads that did start do the work, and with none
        // this one does.
        StartFailure_ = std::string("cannot start a thread: ") + error.code().message();
        if (Options_.OnFewerThreads) {
          const auto computing = static_cast<unsigned>(std::max<std::size_t>(Workers_.size(), 1));
          lock.unlock();
          Options_.OnFewerThreads(computing, static_cast<unsigned>(Threads_), StartFailure_);
          lock.lock();
        }
      }
    }
    if (Workers_.empty()) {
      while (Next_ < Chunks_.size() && !Ending()) ComputeNext(lock);
    }
    return !Ending();
  }

  // No more chunks: every submitted one is written (or dropped once the batch is ending).
  // Rethrows the write failure, if any.
  TBatchSummary Finish() {
    Close();
    if (Failure_) std::rethrow_exception(Failure_);
    return Summary_;
  }

 private:
  bool Ending() const { return Failure_ || Summary_.Sealed; }

  void Close() {
    {
      std::lock_guard lock(Mutex_);
      Closing_ = true;
      Work_.notify_all();
    }
    Workers_.clear();  // joins
  }

  void Work() {
    std::unique_lock lock(Mutex_);
    for (;;) {
      Work_.wait(lock, [&] { return Next_ < Chunks_.size() || Closing_ || Ending(); });
      if (Ending() || Next_ >= Chunks_.size()) return;
      ComputeNext(lock);
    }
  }

  // Computes the first chunk no thread has taken, the lock released meanwhile, and writes what
  // is done unless another thread is writing.
  void ComputeNext(std::unique_lock<std::mutex>& lock) {
    TChunk& chunk = *Chunks_[Next_++];
    if (!SpareTexts_.empty()) {
      chunk.Lines = std::move(SpareTexts_.back());
      SpareTexts_.pop_back();
    }
    lock.unlock();
    Compute(chunk);
    lock.lock();
    chunk.Done = true;
    if (!Writing_) WriteDone(lock);
  }

  void Compute(TChunk& chunk) const {
    std::vector<std::string_view> fields;
    const auto append = [&](const TRow& row) {
      bool unread = false;
      AppendRow(Columns_, row, unread, chunk.Lines);
      if (unread && chunk.Unread++ == 0) chunk.FirstUnreadLine = row.Line;
    };
    for (const TCsvRecord& record : chunk.Records) {
      fields.clear();
      for (std::size_t k = 0; k < record.Fields.size(); ++k) fields.push_back(record.Fields[k]);
      append({fields, record.FieldCount, record.Line, record.LastLine, record.Error, {}});
    }
    TLineNumber line = chunk.PlainFirstLine;
    for (std::string_view rest = chunk.Plain; !rest.empty(); ++line) {
      const std::size_t end = rest.find('\n');  // every plain line ends in one
      std::string_view text = rest.substr(0, end);
      rest.remove_prefix(end + 1);
      if (text.ends_with('\r')) text.remove_suffix(1);
      if (text.empty()) continue;  // a blank line is no record
      // Kept as the reader keeps them: one more than the header has tells a wrong count.
      const std::size_t count = SplitPlainLine(text, Columns_.Names.size() + 1, fields);
      append({fields, count, line, line, {}, text});
    }
  }

  // Writes the finished chunks at the front, the lock released while writing.
  void WriteDone(std::unique_lock<std::mutex>& lock) {
    Writing_ = true;
    while (!Chunks_.empty() && Chunks_.front()->Done && !Ending()) {
      const std::unique_ptr<TChunk> chunk = std::move(Chunks_.front());
      Chunks_.pop_front();
      --Next_;
      if (Chunks_.size() <= MaxInFlight_ / 2) Room_.notify_one();
      lock.unlock();
      bool written = false;
      std::exception_ptr failure;
      try {
        written = Output_.Write(chunk->Lines, chunk->Rows, chunk->InputEnd);
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      const std::size_t rows = chunk->Rows;
      // Its room serves chunks still to come: a chunk's lines are some 50 KiB, and allocating
      // and freeing that much for every chunk went to the system each time. Its plain text and
      // its records go back to the reader likewise.
      for (std::string* text : {&chunk->Lines, &chunk->Plain}) {
        if (SpareTexts_.size() >= 2 * MaxInFlight_ || text->empty()) continue;
        text->clear();
        SpareTexts_.push_back(std::move(*text));
      }
      if (SpareRecords_.size() < MaxInFlight_ && !chunk->Records.empty()) {
        SpareRecords_.push_back(std::move(chunk->Records));
      }
      if (failure) {
        Failure_ = failure;
      } else if (!written) {
        Summary_.Sealed = true;
      } else {
        Summary_.Rows += rows;
        if (chunk->Unread > 0 && Summary_.Unread == 0) {
          Summary_.FirstUnreadLine = chunk->FirstUnreadLine;
        }
        Summary_.Unread += chunk->Unread;
      }
    }
    Writing_ = false;
    if (Ending()) {
      Room_.notify_one();
      Work_.notify_all();
    }
  }

  const TColumns& Columns_;
  TBatchOutput& Output_;
  const std::size_t Threads_;
  const std::size_t MaxInFlight_;
  const TBatchOptions& Options_;
  std::string StartFailure_;  // why the last worker could not start; then no more are tried
  std::size_t Submitted_ = 0;  // chunks, all told
  std::mutex Mutex_;
  std::condition_variable Room_;  // the reader waits on it for room, the one thread that does
  std::condition_variable Work_;  // workers wait on it for a chunk, or the end
  std::deque<std::unique_ptr<TChunk>> Chunks_;  // submitted and not yet written, in input order
  std::vector<std::string> SpareTexts_;  // emptied lines and plain texts of written chunks
  std::vector<std::vector<TCsvRecord>> SpareRecords_;  // records of written chunks
  std::size_t Next_ = 0;                        // the first chunk no worker has taken
  bool Closing_ = false;
  bool Writing_ = false;
  std::exception_ptr Failure_;
  TBatchSummary Summary_;
  std::vector<std::jthread> Workers_;  // started and joined by the reader's thread alone
};

}  // namespace

TBatchOutput::TBatchOutput(TWrite write, TProgress progress)
    : Write_(std::move(write)), Progress_(std::move(progress)) {}

bool TBatchOutput::Write(std::string_view lines, std::size_t rows, std::uint64_t inputBytes) {
  std::lock_guard lock(Mutex_);
  if (Sealed_) return false;
  try {
    Write_(lines);
  } catch (...) {
    Sealed_ = true;
    throw;
  }
  Rows_ += rows;
  if (Progress_) Progress_(Rows_, inputBytes);
  return true;
}

std::size_t TBatchOutput::Seal() {
  std::lock_guard lock(Mutex_);
  Sealed_ = true;
  return Rows_;
}

bool TBatchOutput::Sealed() const {
  std::lock_guard lock(Mutex_);
  return Sealed_;
}

std::size_t TBatchOutput::Rows() const {
  std::lock_guard lock(Mutex_);
  return Rows_;
}

TBatchSummary RunBatch(const TByteSource& input, TBatchOutput& output,
                       const TBatchOptions& options) {
  const unsigned threads = options.Threads ? options.Threads : UsableCores();
  const std::size_t chunkRows = ChunkRows(threads);
  TCsvReader reader;
  // The header's names beyond kMaxColumns are counted, not kept.
  reader.MaxFields = kMaxColumns + 1;
  std::vector<TCsvRecord> records;
  std::optional<TColumns> columns;
  std::optional<TPipeline> pipeline;
  std::vector<char> buffer(kReadBytes);
  std::uint64_t consumed = 0;
  std::exception_ptr readFailure;
  TChunk chunk;
  std::vector<TCsvRecord> spare;
  std::string sparePlain;
  const auto submit = [&] {
    chunk.InputEnd = consumed;
    const bool going = pipeline->Submit(std::move(chunk), spare, sparePlain);
    chunk = TChunk{};
    // The written chunk's records give their storage to records still to be read, and their
    // list to the next chunk; its text holds the next chunk's plain lines.
    reader.Recycle(spare);
    spare.clear();
    chunk.Records = std::move(spare);
    spare = {};
    chunk.Plain = std::move(sparePlain);
    sparePlain = {};
    return going;
  };
  const auto full = [&] { return chunk.Rows >= chunkRows || chunk.Bytes >= kChunkBytes; };
  // The records the reader completed: the header first, then rows. False when the batch is
  // ending; `sealed` tells that it ended before its header line was written.
  bool sealed = false;
  const auto takeRecords = [&] {
    std::size_t first = 0;
    if (!columns && !records.empty()) {
      columns = ReadHeader(records.front());
      columns->Exact = options.Exact;
      reader.MaxFields = columns->Names.size() + 1;
      first = 1;
      if (!output.Write(HeaderLine(*columns), 0, consumed)) {
        sealed = true;
        return false;
      }
      pipeline.emplace(*columns, output, threads, options);
    }
    bool going = true;
    for (std::size_t r = first; r < records.size() && going; ++r) {
      if (!chunk.Plain.empty() && !(going = submit())) break;  // a chunk holds one kind
      chunk.Bytes += records[r].Fields.Bytes() + records[r].Fields.size() * sizeof(std::size_t);
      chunk.Records.push_back(std::move(records[r]));
      ++chunk.Rows;
      if (full()) going = submit();
    }
    records.clear();
    return going;
  };
  for (bool ended = false, going = true; !ended && going;) {
    std::size_t got = 0;
    try {
      got = input(buffer.data(), buffer.size());
    } catch (...) {
      // The line cut off by the failure is not read; the records before it are computed.
      readFailure = std::current_exception();
      ended = true;
    }
    consumed += got;
    std::string_view bytes(buffer.data(), got);
    if (got == 0 && !readFailure) {
      ended = true;
      reader.Finish(records);
      going = takeRecords();
    }
    while (going && !bytes.empty()) {
      // Plain lines, most of a batch, go to the workers as they were read: they split them
      // themselves, on every core, and no record is made for them.
      if (columns && reader.AtLineStart()) {
        const bool fresh = chunk.Records.empty();
        std::size_t lines = 0, rows = 0;
        const std::size_t taken =
            PlainLinesPrefix(bytes, fresh ? chunkRows - chunk.Rows : chunkRows,
                             fresh ? kChunkBytes - chunk.Bytes : kChunkBytes, lines, rows);
        if (taken > 0) {
          if (!fresh && !(going = submit())) break;
          const TLineNumber next = reader.Lines() + 1;
          if (chunk.Plain.empty()) {
            chunk.PlainFirstLine = next;
            chunk.PlainLines = 0;
          } else {
            // The lines the reader passed over since this chunk's last plain line, blank ones,
            // stand in it as line ends, so that its lines keep their numbers. They came in this
            // read (a chunk goes out at the end of each): no more than its bytes.
            const TLineNumber gap = next - (chunk.PlainFirstLine + chunk.PlainLines);
            chunk.Plain.append(static_cast<std::size_t>(gap), '\n');
            chunk.PlainLines += gap;
            chunk.Bytes += static_cast<std::size_t>(gap);
          }
          chunk.Plain.append(bytes.data(), taken);
          chunk.PlainLines += static_cast<TLineNumber>(lines);
          chunk.Bytes += taken;
          chunk.Rows += rows;
          reader.PassLines(static_cast<TLineNumber>(lines));
          bytes.remove_prefix(taken);
          if (full()) going = submit();
          continue;
        }
      }
      // Any other line through the reader, one at a time, so that the lines after it can be
      // plain again; a run of line ends at once (blank lines, which it skips in one step).
      std::size_t size = std::min(bytes.find_first_not_of('\n'), bytes.size());
      if (size == 0) size = std::min(bytes.find('\n'), bytes.size() - 1) + 1;
      reader.Feed(bytes.substr(0, size), records);
      bytes.remove_prefix(size);
      going = takeRecords();
    }
    // What this read completed goes out now, so that a slow stream's rows are not held back.
    if (going && (!chunk.Records.empty() || !chunk.Plain.empty())) going = submit();
  }
  if (sealed) return {.Sealed = true};
  if (!columns) {
    if (readFailure) std::rethrow_exception(readFailure);
    throw EBatchError("the batch has no header line");
  }
  const TBatchSummary summary = pipeline->Finish();
  if (readFailure) std::rethrow_exception(readFailure);
  return summary;
}

std::string RunBatch(std::string_view input, const TBatchOptions& options) {
  std::string output;
  TBatchOutput sink([&output](std::string_view lines) { output += lines; });
  RunBatch(
      [&input](char* buffer, std::size_t size) {
        const std::size_t n = std::min(size, input.size());
        std::memcpy(buffer, input.data(), n);
        input.remove_prefix(n);
        return n;
      },
      sink, options);
  return output;
}

}  // namespace ketrano
