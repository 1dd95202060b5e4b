#pragma once
// A batch record on the exact road alone (--exact-only): its input texts, the exact figures of
// kExactOnlyFigures as the shortest texts that read back to their doubles (empty where the cell
// has none), and the error: the first text that is no number, as the batch names it, the first
// rule of the exact road a value breaks, or figures that leave the double range. No run.

#include <string>

#include "cli/batch_columns.h"
#include "cli/batch_row.h"

namespace ketrano {

// Appends the row's line for a record that could be read as a cell with the header's fields.
void AppendExactOnlyRow(const TBatchColumns& columns, const TBatchRow& row, std::string& lines);

}  // namespace ketrano
