/*
 * Calls the fit through the module's entry point and turns its false return back into an
 * EFitError.
 */
#include "cli/fit_loader.h"

#include "cli/fit_module.h"
#include "cli/module_loader.h"

namespace ketrano {

std::string FitModuleName() { return KETRANO_FIT_MODULE_NAME; }

TFitResult FitCurveInModule(const TFitRequest& request) {
  // Looked up once; if that throws, the next call tries again.
  static const auto fit =
      reinterpret_cast<TFitCurveEntry>(ModuleEntry(FitModuleName(), kFitEntry, "cannot fit"));
  TFitResult result;
  std::string error;
  if (!fit(request, result, error)) throw EFitError(error);
  return result;
}

}  // namespace ketrano
