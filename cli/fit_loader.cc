/*
 * Runs the single-curve and the joint fit through functions looked up by name in a shared module.
 * Each public call fetches its entry once, then Run calls it and turns the returned outcome into a
 * result or an exception raised on this side of the module's edge.
 */
#include "cli/fit_loader.h"

#include <new>

#include "cli/fit_module.h"
#include "cli/module_loader.h"

namespace ketrano {

std::string FitModuleName() { return KETRANO_FIT_MODULE_NAME; }

namespace {

// The result of a module's entry, or its refusal raised.
template <class TEntry, class TRequest, class TResult>
TResult Run(TEntry entry, const TRequest& request) {
  TResult result;
  std::string error;
  switch (entry(request, result, error)) {
    case TFitEntryOutcome::Fitted:
      return result;
    case TFitEntryOutcome::OutOfMemory:
      throw std::bad_alloc();
    case TFitEntryOutcome::Refused:
      break;
  }
  throw EFitError(error);
}

}  // namespace

TFitResult FitCurveInModule(const TFitRequest& request) {
  // A static whose initialiser throws is initialised again at the next call, so a failed load is
  // not remembered here.
  static const auto fit =
      reinterpret_cast<TFitCurveEntry>(ModuleEntry(FitModuleName(), kFitEntry, "cannot fit"));
  return Run<TFitCurveEntry, TFitRequest, TFitResult>(fit, request);
}

TJointFitResult JointFitInModule(const TJointFitRequest& request) {
  static const auto fit = reinterpret_cast<TJointFitEntry>(
      ModuleEntry(FitModuleName(), kJointFitEntry, "cannot fit"));
  return Run<TJointFitEntry, TJointFitRequest, TJointFitResult>(fit, request);
}

}  // namespace ketrano
