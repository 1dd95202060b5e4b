#pragma once
// The fit as ketrano-cli runs it: in the module ketrano_fit (fit_module.h), looked for as every
// module is (module_loader.h).

#include <string>

#include "core/fit.h"
#include "core/joint_fit.h"

namespace ketrano {

// The module's file name ("ketrano_fit.so").
std::string FitModuleName();

// FitCurve, run in the module, which is loaded at the first call. Raises EFitError as FitCurve
// does, EModuleError ("cannot fit: ...") when the module cannot be had, and std::bad_alloc when
// memory runs out, in the fit or while the module is loaded.
TFitResult FitCurveInModule(const TFitRequest& request);

// JointFit, run in the module, in the same way.
TJointFitResult JointFitInModule(const TJointFitRequest& request);

}  // namespace ketrano
