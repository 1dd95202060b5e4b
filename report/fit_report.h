#pragma once
// The fit of a measured curve as data, the one road that ketrano-cli, Python and the window take:
// the measured points, the texts of the given rows (S, T, Ns, Np) and of the values held fixed,
// the model and the parameters it frees, and the fit function in; one report out, which each of
// them shows in its own way.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cell_model.h"
#include "core/decimal_separator.h"
#include "core/exact_figures.h"
#include "core/fit.h"
#include "core/measured_figures.h"
#include "core/parameters.h"
#include "formats/measured_curve.h"
#include "report/exact_rows.h"
#include "report/fixed_text.h"
#include "report/report_error.h"

namespace ketrano {

// The measured curve a fit is given, as its reader left it: the points, or why there are none.
struct TFitCurve {
  std::vector<TIVPoint> Points;  // V [V], I [A] in Ketrano's convention, in the reader's order
  // The convention the points were written in; none where they come without one (the window's
  // curve, read when it was opened).
  std::optional<TSignConvention> Sign;
  // The reader's message (EMeasuredCurveError) when it refused the curve; Points is then empty.
  std::optional<std::string> Refusal;
};

// A file's text as the curve of a fit (ReadMeasuredCurve); `name` is what messages call it.
TFitCurve FitCurveOfText(std::string_view text, std::string_view name);
// Points already read, numbered as lines, as the curve of a fit (MeasuredCurveOf).
TFitCurve FitCurveOfPoints(const std::vector<TNumberedPoint>& points, std::string_view name);

struct TFitInput {
  std::string Source;  // what the outputs call the curve: its file's name, "<arrays>"
  TFitCurve Curve;
  // Every row's text: the fit reads those of the rows it is given (S, T, Ns and Np) and of the
  // conditions (G), and no other, since it finds the others. A row not set keeps its start text.
  TRowTexts Texts = StartRowTexts(TDecimalSeparator());
  std::vector<TFixedText> Fixed;  // in the order given
  TDecimalSeparator Separator;    // of Texts and of the fixed values' texts
  TDiodeModel Model = TDiodeModel::OneDiode;
  TFitFlags Freed{};  // by TFitParameter: the parameters the model holds unless freed (n2)
  // What the fit minimises (core/fit_objective.h), by default the sum of squared current
  // residuals; the report's Fit says which it used and, under a robust loss, which points it
  // down-weighted. (With its initializer, so that an input made member by member without it
  // keeps the default.)
  TFitObjective Objective = {};
};

struct TFitReport {
  std::string Source;                    // the curve as messages name it
  std::optional<TSignConvention> Sign;   // absent until the curve was taken
  std::vector<TIVPoint> Points;          // the measured points, Ketrano's convention
  std::optional<TFitResult> Fit;         // absent when no fit was made
  TDiodeModel Model = TDiodeModel::OneDiode;
  TFitFlags Fixed{};                     // by TFitParameter
  TFitFlags Freed{};
  std::optional<TExactFigures> Exact;    // of the fitted cell or module, every row
  // Read off the points; eta over the module's area S Ns Np.
  TMeasuredFigures Measured;
  std::optional<TReportError> Error;
};

// The fit itself: FitCurve in the tests, Python and the window, the module's entry in ketrano-cli
// (cli/fit_loader.h), which keeps Ceres Solver out of every run that does not fit.
using TFitFunction = std::function<TFitResult(const TFitRequest&)>;

// Converts the given rows' texts in table order, S, T, Ns, Np (the window's conversion and
// messages with input.Separator; a text that is no number is an error of kind Conversion, one
// above the double range of kind Overflow, both naming the parameter), checks the window's rules
// for them (T > 0 before S > 0, then the counts Ns and Np, ValidateBeyondForm; kind Validation,
// the rule's message), converts the fixed values in their order (as S and T), takes the curve
// (its refusal: kind Input), and fits with the model, the freed parameters and input.Objective.
// Never throws for bad input: the first failure, in that order, goes into Error and ends the
// report there. A refusal of the fit function (EFitError) is kind Fit; a fit that did not
// converge is kept, with an error of kind Convergence. Other exceptions of the fit function (a
// module that cannot be loaded) pass. `proceed` goes into the fit's request (core/fit.h's
// TFitRequest::Proceed).
TFitReport FitPoints(const TFitInput& input, const TFitFunction& fit,
                     std::function<bool()> proceed = {});

// The rows a report of a fit of `model` to `values` lists, in table order: the form's seven; J02
// and n2 where the model takes them; Ns and Np where the curve is a module's (either is not 1);
// G where it is not 1000 W/m^2.
// For a one-diode fit of one cell, exactly the seven the reports always listed.
std::vector<TParameterId> ReportedRows(TDiodeModel model, const TParameterValues& values);
// Those of a report (of one cell where no fit was made).
std::vector<TParameterId> ReportedRows(const TFitReport& report);
// Those of them the fit may move (the model's), in TFitParameter's order.
std::vector<TFitParameter> ReportedFitParameters(const TFitReport& report);

// What the user should know of a fit that is not an error, one line each: parameters the data do
// not determine, an ideality factor outside the window's 1 to 2, a shunt without a finite
// resistance (no text the window takes).
std::vector<std::string> FitNotes(const TFitReport& report);

// The note of a parameter, by its symbol, that the data do not determine.
std::string UndeterminedNote(std::string_view symbol);
// The notes of a fitted cell: a shunt without a finite resistance, then an ideality factor
// outside the window's 1 to 2.
std::vector<std::string> CellNotes(const TCellParameters& cell);

}  // namespace ketrano
