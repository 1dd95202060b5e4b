#pragma once
// The cell the window starts with, for the tests, the fuzzer and the benchmarks.

#include "core/cell_model.h"
#include "core/parameters.h"

namespace ketrano::testing_support {

// The window's start texts (kStartTexts), converted as the window converts them.
inline TCellParameters DefaultCell() { return ParseParameters(StartTexts("."), "."); }

}  // namespace ketrano::testing_support
