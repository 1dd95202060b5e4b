#pragma once
// Batches of cells: a CSV whose header names parameters (S, Jo, Jph, Rs, Rsh, n, T in any order;
// a missing column takes the window's start text) and one cell per row. Every row gives one output
// row, in input order: its input texts, the seven result texts and the error, if any.

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ketrano {

// One record of the input as read, or the reason it could not be read.
struct TCsvRecord {
  int Line = 0;  // the physical line it starts on, from 1
  std::vector<std::string> Fields;
  std::string Error;  // non-empty for a malformed record (broken quotes)
};

// Reads every record; a malformed one is reported in its Error and reading goes on with the next
// line. Fields are kept exactly as written (no trimming). Blank lines are skipped.
std::vector<TCsvRecord> ReadCsvRecords(std::string_view text);

// A batch that cannot start (no header, a header naming no known or a repeated parameter).
class EBatchError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct TBatchOptions {
  unsigned Threads = 0;  // 0: one per core
  // Called now and then with (rows done, rows in all) from the calling thread.
  std::function<void(std::size_t, std::size_t)> Progress;
};

// The whole batch as output CSV text. Raises EBatchError for a header it cannot use.
std::string RunBatch(std::string_view input, const TBatchOptions& options = {});

}  // namespace ketrano
