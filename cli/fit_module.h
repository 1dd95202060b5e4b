#pragma once
// The module ketrano_fit: the fit of --fit (core/fit.h) in a shared object that ketrano-cli loads
// with dlopen only for a fit, so that no other run loads Ceres Solver and the twenty-odd
// libraries it brings. Its one entry point is found by name.

#include <string>

#include "core/fit.h"

namespace ketrano {

inline constexpr const char* kFitEntry = "KetranoFitCurve";

// FitCurve: true with the result in `result`, or false with the reason (EFitError's message) in
// `error`. Never throws.
using TFitCurveEntry = bool (*)(const TFitRequest& request, TFitResult& result,
                                std::string& error);

}  // namespace ketrano
