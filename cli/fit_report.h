#pragma once
// ketrano-cli --fit: the fit of a measured curve as data, and its summary, JSON and CSV.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "core/cell_model.h"
#include "core/exact_figures.h"
#include "core/fit.h"
#include "core/measured_figures.h"
#include "formats/measured_curve.h"

namespace ketrano {

enum class TFitErrorKind { Conversion, Overflow, Validation, Input, Fit, Convergence };

// "conversion", "overflow", "validation", "input", "fit", "convergence".
std::string_view FitErrorKindName(TFitErrorKind kind);

struct TFitError {
  TFitErrorKind Kind = TFitErrorKind::Input;
  std::string Message;  // the line ketrano-cli prints after "ketrano-cli: "
};

struct TFitReport {
  std::string Source;                    // the file as messages name it
  std::optional<TSignConvention> Sign;   // absent until the file was read
  std::vector<TIVPoint> Points;          // the measured points, Ketrano's convention
  std::optional<TFitResult> Fit;         // absent when no fit was made
  std::array<bool, kFitParameterCount> Fixed{};
  std::optional<TExactFigures> Exact;    // of the fitted cell
  TMeasuredFigures Measured;             // read off the points
  std::optional<TFitError> Error;
};

// The fit itself: FitCurve in the tests, the module's entry in ketrano-cli (fit_loader.h).
using TFitFunction = std::function<TFitResult(const TFitRequest&)>;

// Converts S and T (the window's rules and messages, "." as separator, then its rules S > 0
// and T > 0) and the fixed values, reads `text` as a measured curve named `source`, and fits.
// Never throws for bad input: the first failure goes into Error and ends the report there; a
// fit that did not converge is kept, with the error. The same fit function may raise EFitError,
// which becomes an error of kind "fit".
TFitReport FitMeasuredCurve(std::string_view text, std::string_view source,
                            const std::string& sText, const std::string& tText,
                            const std::vector<TFixedText>& fixed, const TFitFunction& fit);

// A report with nothing but an error: a file that could not be read.
TFitReport FailedFitReport(std::string_view source, TFitError error);

// What the user should know of a fit that is not an error, one line each: parameters the data do
// not determine, an ideality factor outside the window's 1 to 2, a shunt without a finite
// resistance (no text the window takes).
std::vector<std::string> FitNotes(const TFitReport& report);

// One JSON object (see ketrano-cli --help), without a trailing newline.
std::string FitJson(const TFitReport& report);

// The readable summary: the source, the seven parameters as texts the window's fields take with
// their standard errors, RMSE, points and iterations, the figures of the fitted cell beside
// those read off the points, notes and the error. Empty when no fit was made.
std::string FitSummary(const TFitReport& report);

// voltage_V,current_A,fitted_current_A,residual_A: the measured points in the file's order (the
// current in Ketrano's convention), the fitted cell's exact current and the residual
// fitted - measured. Empty when no fit was made.
std::string FitCsv(const TFitReport& report);

}  // namespace ketrano
