#pragma once
// A batch record to its output row: its input texts, the run's figures, the error and, when
// asked, the exact figures.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "cli/batch_columns.h"
#include "cli/csv_reader.h"

namespace ketrano {

// A record as a row reads it: its fields as views, from the reader's record or split from a
// plain line in place (PlainLinesPrefix).
struct TBatchRow {
  std::span<const std::string_view> Fields;  // the kept ones: all when FieldCount is the header's
  std::size_t FieldCount = 0;                // all of them
  TLineNumber Line = 0;                      // the physical lines it starts and ends on
  TLineNumber LastLine = 0;
  std::string_view Error;  // why it could not be read, or empty
  std::string_view Text;   // the line its fields were split from at every comma, or empty
};

// Appends the row's input fields as CSV, each followed by a comma: the start of every output row.
void AppendEchoedFields(const TBatchRow& row, std::string& lines);

// Appends the row's line. Returns false for a record that could not be read as a cell (it could
// not be read as CSV, or has another number of fields than the header): its line names why.
bool AppendBatchRow(const TBatchColumns& columns, const TBatchRow& row, std::string& lines);

}  // namespace ketrano
