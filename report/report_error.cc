/*
 * Turns error kinds into the words that outputs print, and errors into single lines led by their
 * parameter's symbol, if any.
 */
#include "report/report_error.h"

#include <array>

namespace ketrano {

std::string_view ErrorKindName(TErrorKind kind) {
  constexpr std::array<std::string_view, 9> names = {
      "conversion", "validation", "overflow",    "zerodivide", "invalid",
      "input",      "fit",        "convergence", "memory"};
  // Catches a missing name but not a swapped one: the names must follow TErrorKind's order.
  static_assert(names.size() == static_cast<std::size_t>(TErrorKind::Memory) + 1);
  return names[static_cast<std::size_t>(kind)];
}

std::string ErrorLine(const TReportError& error) {
  if (!error.Parameter) return error.Message;
  return std::string(ParameterRow(*error.Parameter).Symbol) + ": " + error.Message;
}

}  // namespace ketrano
