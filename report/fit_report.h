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

// W/cm^2 per W/m^2: the figures take the incident power density per cm^2.
inline constexpr double kPerSquareCentimetre = 1e-4;

// The measured curve a fit is given, as its reader left it: the points, or why there are none.
struct TFitCurve {
  // What outputs call the curve: its file's name, with its label among the file's curves.
  std::string Name;
  // V [V], I [A] in Ketrano's convention (A/cm^2 when PerArea), in the reader's order.
  std::vector<TIVPoint> Points;
  // The convention the points were written in; none where they come without one (the window's
  // curve, read when it was opened).
  std::optional<TSignConvention> Sign;
  // The reader's message (EMeasuredCurveError) when it refused the curve; Points is then empty.
  std::optional<std::string> Refusal;
  std::optional<TCurveRefusalDetail> RefusalDetail;  // the same, for a program's own words
  // What the reader told of the curve (TMeasuredCurve's members of these names).
  bool PerArea = false;             // FitPoints multiplies the currents by S
  bool Dark = false;                // FitPoints holds Jph at 0 unless it is fixed or freed
  bool ReachesOpenCircuit = true;
  TCurveConditions Conditions;      // the texts of S, T and G a curve column gave it
  std::vector<TCurveNote> Notes;    // the reader's notes of this curve and of its whole file
};

// A file's text as the curve of a fit (ReadMeasuredCurve); `name` is what messages call it.
TFitCurve FitCurveOfText(std::string_view text, std::string_view name);
// A curve the reader gave, with those of `notes` that concern it: the notes of its own curve
// (or of the curve column's name it came from) and those of the whole file.
TFitCurve FitCurveOf(TMeasuredCurve curve, const std::vector<TCurveNote>& notes);
// Every curve of a file's text read with `options` (ReadMeasuredCurves), in the file's order;
// one curve holding the refusal when the reader refused the text.
std::vector<TFitCurve> FitCurvesOfText(std::string_view text, std::string_view name,
                                       const TCurveReadOptions& options);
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
  // By TFitParameter: the parameters the model holds unless freed (n2), and Jph of a dark curve,
  // then fitted, not held at 0.
  TFitFlags Freed{};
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
  std::vector<TCurveNote> ReadNotes;  // the reader's notes of the curve (TFitCurve::Notes)
  bool DarkHeld = false;              // Jph was held at 0 because the curve is dark
};

// The fit itself: FitCurve in the tests, Python and the window, the module's entry in ketrano-cli
// (cli/fit_loader.h), which keeps Ceres Solver out of every run that does not fit.
using TFitFunction = std::function<TFitResult(const TFitRequest&)>;

// Converts the given rows' texts in table order, S, T, Ns, Np, and the condition G (a curve's
// own texts of S, T and G in place of Texts', from its curve column; the window's conversion and
// messages with input.Separator; a text that is no number is an error of kind Conversion, one
// above the double range of kind Overflow, both naming the parameter), checks the window's rules
// for them (T > 0 before S > 0, then the counts Ns and Np, ValidateBeyondForm; kind Validation,
// the rule's message), converts the fixed values in their order (as S and T), takes the curve
// (its refusal: kind Input; currents per area times S), and fits with the model, the freed
// parameters and input.Objective, Jph held at 0 for a dark curve unless it is fixed or freed; the
// figures are referred to G. Never throws for bad input: the first failure, in that order, goes
// into Error and ends the report there. A refusal of the fit function (EFitError) is kind Fit; a
// fit that did not converge is kept, with an error of kind Convergence. Other exceptions of the
// fit function (a module that cannot be loaded) pass. `proceed` goes into the fit's request
// (core/fit.h's TFitRequest::Proceed).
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

// What the user should know of a fit that is not an error, one line each: ReadingNotes, then
// parameters the data do not determine, an ideality factor outside the window's 1 to 2, a shunt
// without a finite resistance (no text the window takes).
std::vector<std::string> FitNotes(const TFitReport& report);

// The notes of how the curve was read and held: the reader's (CurveNoteMessage), then that Jph
// was held at 0 for a dark curve (kDarkHeldNote).
std::vector<std::string> ReadingNotes(const TFitReport& report);

inline constexpr std::string_view kDarkHeldNote =
    "the curve is dark: Jph is held at 0 unless it is fixed or freed";

// The note of a parameter, by its symbol, that the data do not determine.
std::string UndeterminedNote(std::string_view symbol);
// The notes of a fitted cell: a shunt without a finite resistance, then an ideality factor
// outside the window's 1 to 2.
std::vector<std::string> CellNotes(const TCellParameters& cell);

}  // namespace ketrano
