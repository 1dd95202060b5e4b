#pragma once
// ketrano-cli's roads of other conditions: --matrix, --at and --fit-conditions, each its report
// written on standard output, its notes and its error on standard error, and the exit status.

#include <string_view>

#include "cli/options.h"
#include "report/joint_fit_report.h"

namespace ketrano {

// --matrix: CSV, or JSON with --json; status 1 where the cell's or the coefficients' texts fail
// (nothing on standard output then but for the JSON), 0 otherwise, a point the translation
// refuses or where the cell does not generate being that point's error.
int RunMatrixMode(const TCommand& command);

// --at: the summary, or JSON with --json; status 1 where the translation or its figures fail.
int RunAtMode(const TCommand& command);

// --fit-conditions: the long file read whole (a file that cannot be read raises EIoError), the
// fit run in the fit's module, the summary or JSON written, the notes and the error on standard
// error; status 1 for an error (a fit that did not converge among them).
int RunFitConditionsMode(const TCommand& command);

// The fit's input of a command and a long file's text: the file's curves, S, Ns and Np from the
// parameters' options, T_ref from --Tref, G_ref, Eg and dEgdT from the coefficients' options.
TJointFitInput FitConditionsInput(const TCommand& command, std::string_view text,
                                  std::string_view name);

}  // namespace ketrano
