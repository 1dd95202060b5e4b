#pragma once
// ketrano-cli's roads of other conditions: --matrix and --at, each its report written on
// standard output, its notes and its error on standard error, and the exit status.

#include "cli/options.h"

namespace ketrano {

// --matrix: CSV, or JSON with --json; status 1 where the cell's or the coefficients' texts fail
// (nothing on standard output then but for the JSON), 0 otherwise, a point the translation
// refuses or where the cell does not generate being that point's error.
int RunMatrixMode(const TCommand& command);

// --at: the summary, or JSON with --json; status 1 where the translation or its figures fail.
int RunAtMode(const TCommand& command);

}  // namespace ketrano
