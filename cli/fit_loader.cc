#include "cli/fit_loader.h"

#include <new>

#include "cli/fit_module.h"
#include "cli/module_loader.h"

namespace ketrano {

std::string FitModuleName() { return KETRANO_FIT_MODULE_NAME; }

TFitResult FitCurveInModule(const TFitRequest& request) {
  static const auto fit =
      reinterpret_cast<TFitCurveEntry>(ModuleEntry(FitModuleName(), kFitEntry, "cannot fit"));
  TFitResult result;
  std::string error;
  switch (fit(request, result, error)) {
    case TFitEntryOutcome::Fitted:
      return result;
    case TFitEntryOutcome::OutOfMemory:
      throw std::bad_alloc();
    case TFitEntryOutcome::Refused:
      break;
  }
  throw EFitError(error);
}

}  // namespace ketrano
