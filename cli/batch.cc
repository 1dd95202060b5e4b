#include "cli/batch.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <optional>
#include <vector>

#include "cli/batch_pipeline.h"
#include "report/usable_cores.h"

namespace ketrano {

namespace {

constexpr std::size_t kReadBytes = 64 * 1024;  // bytes asked of the input at a time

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
  std::optional<TBatchColumns> columns;
  std::optional<TBatchPipeline> pipeline;
  std::vector<char> buffer(kReadBytes);
  std::uint64_t consumed = 0;
  std::exception_ptr readFailure;
  TBatchChunk chunk;
  std::vector<TCsvRecord> spare;
  std::string sparePlain;
  const auto submit = [&] {
    chunk.InputEnd = consumed;
    const bool going = pipeline->Submit(std::move(chunk), spare, sparePlain);
    chunk = TBatchChunk{};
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
      columns = ReadBatchHeader(records.front(), options.Exact, options.ExactOnly);
      reader.MaxFields = columns->Names.size() + 1;
      first = 1;
      if (!output.Write(BatchHeaderLine(*columns), 0, consumed)) {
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
