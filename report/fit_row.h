#pragma once
// A fit of one curve among many as one row of numbers and texts: the same columns in
// ketrano-cli's rows (--fit with several curves) and in Python's ketrano.fit_curves, so that
// both give the same doubles.
//   curve, the fit road's rows (S, Jo, Jph, Rs, Rsh, n, T, J02, n2, Ns, Np, G), Jo_stderr ...
//   n2_stderr, rmse, points, iterations,
//   Voc_exact ... Imp_exact, error, notes

#include <string>
#include <vector>

#include "report/fit_report.h"

namespace ketrano {

// The name of the column of curve names: the first of every row.
inline constexpr std::string_view kFitRowCurveColumn = "curve";

// The numbers' columns in order: the parameters the fit reports (given and fitted), the fitted
// ones' standard errors ("<symbol>_stderr"), rmse [A], points, iterations and the fitted cell's
// exact figures (the batch's names, "Voc_exact"...).
std::vector<std::string> FitRowNumberNames();

// The row's numbers in FitRowNumberNames' order; NaN where the report has none (no fit was
// made, a fixed parameter's standard error, a figure the cell has not).
std::vector<double> FitRowNumbers(const TFitReport& report);

// The row's error: ErrorLine of the report's error; empty for none.
std::string FitRowError(const TFitReport& report);

// The row's notes: FitNotes joined by kFitRowNoteSeparator.
std::string FitRowNotes(const TFitReport& report);
inline constexpr std::string_view kFitRowNoteSeparator = " | ";

}  // namespace ketrano
