#pragma once
// The module ketrano_fit: the fit of --fit (core/fit.h) in a shared object that ketrano-cli loads
// with dlopen only for a fit, so that no other run loads Ceres Solver and the twenty-odd
// libraries it brings. Its one entry point is found by name.

#include <string>

#include "core/fit.h"
#include "core/joint_fit.h"

namespace ketrano {

inline constexpr const char* kFitEntry = "KetranoFitMeasuredCurve";
// The fit over many conditions (core/joint_fit.h), a second entry of the same module.
inline constexpr const char* kJointFitEntry = "KetranoFitConditions";

enum class TFitEntryOutcome {
  Fitted,       // the result is in `result`
  Refused,      // EFitError, or another exception: its message is in `error`
  OutOfMemory,  // std::bad_alloc, also while the message was being kept
};

// FitCurve, with its outcome returned: exceptions do not cross the module's edge. Never throws.
using TFitCurveEntry = TFitEntryOutcome (*)(const TFitRequest& request, TFitResult& result,
                                            std::string& error) noexcept;
// JointFit, the same way.
using TJointFitEntry = TFitEntryOutcome (*)(const TJointFitRequest& request,
                                            TJointFitResult& result, std::string& error) noexcept;

}  // namespace ketrano
