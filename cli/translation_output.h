#pragma once
// ketrano-cli --at's outputs (report/translation_report.h): a summary, and JSON with --json.

#include <string>

#include "report/translation_report.h"

namespace ketrano {

// The conditions and where they come from, the translated cell's seven, its exact figures
// ("Voc (exact) = ..." as a run's summary writes them, eta at the target's G), the note where
// alpha was not given and the temperature changes, and the error.
std::string TranslationSummary(const TTranslationReport& report);

// One JSON object, without a trailing newline: "reference" (the cell's seven), "coefficients",
// "at" (G, T), "parameters" (the translated cell's seven), "exact" (each figure's value and
// text), "note" and "error"; null where the report has none.
std::string TranslationJson(const TTranslationReport& report);

}  // namespace ketrano
