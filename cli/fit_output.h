#pragma once
// ketrano-cli --fit: the measured curve read from its file's text, then the fit road
// (report/fit_report.h); and the report's summary, JSON and CSV.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "report/fit_report.h"

namespace ketrano {

// Fits the measured curve named `source` on the road with what `asked` holds besides its source,
// curve and separator: the given rows' texts (the window's rules and messages, "." as
// separator), the fixed values, the model and the freed parameters. A curve that was refused is
// reported after the errors of the texts. `proceed` is the fit's (core/fit.h's
// TFitRequest::Proceed).
TFitReport FitMeasuredCurve(TFitCurve curve, std::string_view source, TFitInput asked,
                            const TFitFunction& fit, std::function<bool()> proceed = {});

// What a command asks of its fit besides the curve: every row's text (those of the given rows
// read), the fixed values, the model and the freed parameters.
TFitInput FitAskedBy(const TCommand& command);

// The same for S and T and the fixed values, every other row at its start text.
TFitReport FitMeasuredCurve(TFitCurve curve, std::string_view source, const std::string& sText,
                            const std::string& tText, const std::vector<TFixedText>& fixed,
                            const TFitFunction& fit, std::function<bool()> proceed = {});

// The same for the curve that `text` holds.
TFitReport FitMeasuredCurve(std::string_view text, std::string_view source,
                            const std::string& sText, const std::string& tText,
                            const std::vector<TFixedText>& fixed, const TFitFunction& fit);

// A report with nothing but an error: a file that could not be read.
TFitReport FailedFitReport(std::string_view source, TReportError error);

// One JSON object (see ketrano-cli --help), with "notes" (ReadingNotes) before "error" when there
// are any, without a trailing newline: valid UTF-8 whatever the
// bytes of the source's name and the messages, each byte that is not UTF-8 written as U+FFFD.
std::string FitJson(const TFitReport& report);

// The readable summary: the source, the parameters (ReportedRows) as texts the window's fields
// take with their standard errors or as given, fixed or held, RMSE, points and iterations, the
// figures of the fitted cell or module beside those read off the points, notes and the error.
// Empty when no fit was made. The source's name and the error are one clean line each, as the
// messages echo texts (cli/message_text.h).
std::string FitSummary(const TFitReport& report);

// voltage_V,current_A,fitted_current_A,residual_A: the measured points in the file's order (the
// current in Ketrano's convention), the fitted cell's or module's exact current and the residual
// fitted - measured. Empty when no fit was made.
std::string FitCsv(const TFitReport& report);

}  // namespace ketrano
