#pragma once
// The batch's chunks of records through the workers and out in input order: the reader submits
// them, every core computes them, whichever thread finishes the oldest unwritten one writes it and
// every finished one after it. The chunks read but not yet written are bounded, and with them the
// memory, whatever the length of the input.

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/batch.h"
#include "cli/batch_columns.h"
#include "cli/csv_reader.h"

namespace ketrano {

inline constexpr std::size_t kChunkBytes = 256 * 1024;  // a chunk closes once its input holds this
inline constexpr unsigned kChunksPerThread = 4;  // chunks read but not yet written, per thread

// Records in a chunk at most. A record in flight holds some 250 to 400 bytes (its input and its
// output row), so the rows in flight are held to about 8,192 however many cores there are, in
// chunks as large as that allows up to 512 (a chunk's bookkeeping, a lock and a wake-up, is then
// a thousandth of its work), and no smaller than 32: on more than 64 threads the rows in flight
// grow by 128 a thread.
constexpr std::size_t ChunkRows(unsigned threads) {
  return std::clamp<std::size_t>(8192 / (std::size_t{kChunksPerThread} * threads), 32, 512);
}

// Rows in input order, of one kind: records of the reader's, or plain lines as they were read
// (PlainLinesPrefix), which the worker splits itself.
struct TBatchChunk {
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

class TBatchPipeline {
 public:
  // Up to `threads` workers, started as chunks arrive; the columns, output and options outlive
  // the pipeline.
  TBatchPipeline(const TBatchColumns& columns, TBatchOutput& output, unsigned threads,
                 const TBatchOptions& options);
  ~TBatchPipeline();

  // Hands a chunk to the workers, waiting while too many are unwritten; `spare` and `text` get
  // the records and an emptied text of written chunks, if any are left, for their storage. False
  // when the batch is ending: the output was sealed or failed.
  bool Submit(TBatchChunk chunk, std::vector<TCsvRecord>& spare, std::string& text);

  // No more chunks: every submitted one is written (or dropped once the batch is ending).
  // Rethrows the write failure, if any.
  TBatchSummary Finish();

 private:
  bool Ending() const { return Failure_ || Summary_.Sealed; }
  void Close();
  void Work();
  void ComputeNext(std::unique_lock<std::mutex>& lock);
  void Compute(TBatchChunk& chunk) const;
  void WriteDone(std::unique_lock<std::mutex>& lock);

  const TBatchColumns& Columns_;
  TBatchOutput& Output_;
  const std::size_t Threads_;
  const std::size_t MaxInFlight_;
  const TBatchOptions& Options_;
  std::string StartFailure_;  // why the last worker could not start; then no more are tried
  std::size_t Submitted_ = 0;  // chunks, all told
  std::mutex Mutex_;
  std::condition_variable Room_;  // the reader waits on it for room, the one thread that does
  std::condition_variable Work_;  // workers wait on it for a chunk, or the end
  std::deque<std::unique_ptr<TBatchChunk>> Chunks_;  // submitted, not yet written, input order
  std::vector<std::string> SpareTexts_;  // emptied lines and plain texts of written chunks
  std::vector<std::vector<TCsvRecord>> SpareRecords_;  // records of written chunks
  std::size_t Next_ = 0;                        // the first chunk no worker has taken
  bool Closing_ = false;
  bool Writing_ = false;
  std::exception_ptr Failure_;
  TBatchSummary Summary_;
  std::vector<std::jthread> Workers_;  // started and joined by the reader's thread alone
};

}  // namespace ketrano
