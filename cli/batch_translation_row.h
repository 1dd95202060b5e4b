#pragma once
// A batch record carried to other conditions (a header naming at_G, at_T or a coefficient's
// column, condition_columns.h): its input texts, the translated seven as S_at ... T_at and their
// exact figures Voc_exact ... Imp_exact (eta at the row's at_G), each the shortest text that
// reads back to its double and empty where there is none, and the error: the first text that is
// no number, the window's rule the cell breaks, the translation's refusal, or that the
// translated cell does not generate. No run: the translation takes the exact road.

#include <string>
#include <vector>

#include "cli/batch_columns.h"
#include "cli/batch_row.h"

namespace ketrano {

// The columns after the input's, before "error".
std::vector<std::string> TranslationColumnNames();

// Appends the row's line for a record that could be read with the header's fields.
void AppendTranslationRow(const TBatchColumns& columns, const TBatchRow& row, std::string& lines);

}  // namespace ketrano
