#pragma once
// Batches of cells, streamed: a CSV whose header names parameters (those of the batch's road in
// the parameter table, in any order; a missing column takes the window's start text) and one cell
// per record. Records are read, computed on every core and written in chunks, in input order,
// each chunk as soon as it and those before it are done; memory stays bounded whatever the length
// of the input. Every record gives one output row: its input texts, the seven result texts, the
// maximum power point and the error, if any; with the exact figures asked, those come last.
// Here: the reader that cuts the input into chunks, and the output. The header's columns are in
// batch_columns.h, a record's row in batch_row.h, the workers and the ordered writing in
// batch_pipeline.h.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "cli/batch_columns.h"
#include "cli/csv_reader.h"

namespace ketrano {

// Where a batch's rows go, one chunk of whole lines at a time. Thread-safe. Sealing it from
// another thread (a signal) ends the batch between two chunks, so that the output holds only
// whole lines.
class TBatchOutput {
 public:
  // write: writes all the bytes or raises (EIoError). progress, when given: called after each
  // chunk with the rows written so far and the input bytes read up to the last of them.
  using TWrite = std::function<void(std::string_view)>;
  using TProgress = std::function<void(std::size_t rows, std::uint64_t inputBytes)>;
  explicit TBatchOutput(TWrite write, TProgress progress = {});

  // Writes lines holding `rows` result rows (the header line counts none). Writes nothing and
  // returns false once sealed; a failed write seals it before raising.
  bool Write(std::string_view lines, std::size_t rows, std::uint64_t inputBytes);

  // Lets no further write through; a write in progress completes first. Returns the rows
  // written.
  std::size_t Seal();
  bool Sealed() const;
  std::size_t Rows() const;

 private:
  mutable std::mutex Mutex_;
  TWrite Write_;
  TProgress Progress_;
  std::size_t Rows_ = 0;
  bool Sealed_ = false;
};

// Fills the buffer with at most `size` input bytes and returns how many; 0 at the end of the
// input. Raises EIoError when the input cannot be read.
using TByteSource = std::function<std::size_t(char* buffer, std::size_t size)>;

struct TBatchOptions {
  unsigned Threads = 0;  // 0: one per core the process may run on (UsableCores)
  bool Exact = false;    // the exact figures as well, as the last columns Voc_exact ... Imp_exact
  // The exact road alone (--exact-only): the exact road's parameters in, no run, and after the
  // input's fields Voc_exact ... Rsc_exact and the error (batch_exact_row.h).
  bool ExactOnly = false;
  // Told once, from the calling thread, when a worker thread could not be started (a limit on
  // processes or on memory): how many threads compute the batch then (the calling thread alone
  // when no worker started), how many were wanted, and the reason. The batch goes on with them.
  std::function<void(unsigned computing, unsigned wanted, const std::string& reason)>
      OnFewerThreads;
};

struct TBatchSummary {
  std::size_t Rows = 0;     // result rows written
  std::size_t Unread = 0;            // of them, records that could not be read as a cell
  TLineNumber FirstUnreadLine = 0;  // the line the first of those starts on
  bool Sealed = false;      // the output was sealed before the input ended
};

// Runs the batch. A record that cannot be read (broken quotes, a stray quote, too long a line,
// the wrong number of fields) gives an error row naming its lines, and the batch goes on.
// Raises EBatchError for a header it cannot use and EIoError when the input cannot be read or
// the output cannot be written; the rows before a read error are all written first.
TBatchSummary RunBatch(const TByteSource& input, TBatchOutput& output,
                       const TBatchOptions& options = {});

// The whole batch of a text, as output text.
std::string RunBatch(std::string_view input, const TBatchOptions& options = {});

}  // namespace ketrano
