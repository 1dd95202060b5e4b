#pragma once
// Why a run or a fit ended without its result: one vocabulary for both, with the names the
// outputs print ("conversion", "validation", ...).

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/parameter_table.h"

namespace ketrano {

enum class TErrorKind {
  Conversion,   // a text is no number (EConvertError)
  Validation,   // a rule of the window's fields failed
  Overflow,     // floating-point faults (EMathError), or a text above the double range
  ZeroDivide,
  InvalidOp,
  Input,        // a measured curve that cannot be read or used
  Fit,          // the fit refused its request (EFitError)
  Convergence,  // the fit ended without converging; its result is kept
  Memory,       // memory ran out (std::bad_alloc, or a module whose mapping failed under a limit)
};

// "conversion", "validation", "overflow", "zerodivide", "invalid", "input", "fit",
// "convergence", "memory".
std::string_view ErrorKindName(TErrorKind kind);

// The message of an error of kind Memory.
inline constexpr std::string_view kOutOfMemoryMessage = "out of memory";

struct TReportError {
  TReportError(TErrorKind kind, std::string message,
               std::optional<TParameterId> parameter = std::nullopt)
      : Kind(kind), Message(std::move(message)), Parameter(parameter) {}

  TErrorKind Kind;
  // The window's text, without its error box's full stop, for the kinds up to InvalidOp; the
  // reader's or the fit's line for the others.
  std::string Message;
  // The parameter whose text failed to convert (no number, or above the double range); none for
  // every other error.
  std::optional<TParameterId> Parameter;
};

// The error in one line: the message, after the name of the parameter whose text failed to
// convert ("T: '' は浮動小数点数ではありません").
std::string ErrorLine(const TReportError& error);

}  // namespace ketrano
