// The entry point of the module ketrano_fit (see fit_module.h).
#include "cli/fit_module.h"

#include <exception>
#include <new>
#include <type_traits>

namespace {

// The message of a refusal; assigning it may itself run out of memory.
ketrano::TFitEntryOutcome Refusal(std::string& error, const char* message) noexcept {
  try {
    error = message;
    return ketrano::TFitEntryOutcome::Refused;
  } catch (...) {
    return ketrano::TFitEntryOutcome::OutOfMemory;
  }
}

// The outcome of a fit, its exceptions caught at the module's edge.
template <class F>
ketrano::TFitEntryOutcome Outcome(F&& fit, std::string& error) noexcept {
  try {
    fit();
    return ketrano::TFitEntryOutcome::Fitted;
  } catch (const std::bad_alloc&) {
    return ketrano::TFitEntryOutcome::OutOfMemory;
  } catch (const std::exception& e) {
    return Refusal(error, e.what());
  } catch (...) {
    return Refusal(error, "an unknown error");
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) ketrano::TFitEntryOutcome
KetranoFitMeasuredCurve(const ketrano::TFitRequest& request, ketrano::TFitResult& result,
                        std::string& error) noexcept {
  return Outcome([&] { result = ketrano::FitCurve(request); }, error);
}

extern "C" __attribute__((visibility("default"))) ketrano::TFitEntryOutcome
KetranoFitConditions(const ketrano::TJointFitRequest& request, ketrano::TJointFitResult& result,
                     std::string& error) noexcept {
  return Outcome([&] { result = ketrano::JointFit(request); }, error);
}

static_assert(std::is_same_v<decltype(&KetranoFitMeasuredCurve), ketrano::TFitCurveEntry>);
static_assert(std::is_same_v<decltype(&KetranoFitConditions), ketrano::TJointFitEntry>);
