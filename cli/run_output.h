#pragma once
// ketrano-cli's outputs of one run (report/run_report.h): its JSON, its summary and the line its
// error puts on stderr.

#include <string>

#include "report/run_report.h"

namespace ketrano {

// The report as one JSON object (see ketrano-cli --help), without a trailing newline; with the
// exact figures asked, the object "exact" after "results"; "parameters" with the rows beyond the
// form's where the report lists them (ListsRowsBeyondForm), and "note" (kExactOnlyNote) before
// "error" where the run took the exact road alone. Bytes of the texts it echoes that are not
// UTF-8 are written as U+FFFD, so that the JSON is always valid.
std::string ToJson(const TRunReport& report);

// A short readable summary: the seven results with units, the maximum power point, the exact
// figures when asked or taken alone ("Voc (exact) = ..."), the number of points, notes (the
// exact road's alone among them) and the error.
std::string ToSummary(const TRunReport& report);

// ErrorLine as ketrano-cli's stderr says it: the text that failed to convert echoed as messages
// echo texts (message_text.h: one clean line, cut when long).
std::string ErrorMessage(const TRunReport& report);

}  // namespace ketrano
