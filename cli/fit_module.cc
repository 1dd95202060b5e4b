// The entry point of the module ketrano_fit (see fit_module.h).
#include "cli/fit_module.h"

#include <exception>
#include <type_traits>

// C linkage keeps the name unmangled for the lookup by name. Exceptions end here as text in
// `error`.
extern "C" __attribute__((visibility("default"))) bool KetranoFitCurve(
    const ketrano::TFitRequest& request, ketrano::TFitResult& result, std::string& error) {
  try {
    result = ketrano::FitCurve(request);
    return true;
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    error = "an unknown error";
  }
  return false;
}

// Stops the build if the signature drifts from the type the loader casts to.
static_assert(std::is_same_v<decltype(&KetranoFitCurve), ketrano::TFitCurveEntry>);
