#pragma once
// Floating-point faults and the conversion error, as typed exceptions carrying the exact texts the
// user sees (the error box appends its full stop itself).
//
// Faults are detected from values, not from the FPU's sticky flags: GCC does not honour
// FENV_ACCESS and may move arithmetic across a flag test. Every named value of the computation is
// formed in long double (x87 extended on x86-64) and then stored as a double through the helpers
// below, which apply IEEE 754's rules to operations on finite operands:
//   finite operands giving NaN                -> invalid operation
//   finite non-zero divided by zero           -> division by zero
//   any other finite operands giving +-inf    -> overflow
// Results below the double range and inexact results pass silently.

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>

namespace ketrano {

inline constexpr const char* kOverflowMessage = "浮動小数点数のオーバーフロー";
inline constexpr const char* kZeroDivideMessage = "0 による浮動小数点数除算";
inline constexpr const char* kInvalidOpMessage = "不正な浮動小数点数演算命令";

// A text that is not a number; the message quotes the whole text, untrimmed. what() ends at the
// first NUL the text may hold; Message() is the whole message.
class EConvertError : public std::runtime_error {
 public:
  explicit EConvertError(const std::string& text);
  const std::string& Text() const { return Text_; }
  const std::string& Message() const { return Message_; }

 private:
  std::string Text_;
  std::string Message_;
};

enum class TFaultKind { Overflow, ZeroDivide, InvalidOp };

// A floating-point fault; what() is the fault's message.
class EMathError : public std::runtime_error {
 public:
  explicit EMathError(TFaultKind kind);
  TFaultKind Kind() const { return Kind_; }

 private:
  TFaultKind Kind_;
};

[[noreturn]] void RaiseFault(TFaultKind kind);

// The fault of storing the result of operations on finite operands as a double, or none;
// `out` receives the stored double either way. Division goes through FaultOfQuotient, which
// alone can tell a division by zero from an overflow.
inline std::optional<TFaultKind> FaultOfStore(long double value, double& out) {
  out = static_cast<double>(value);
  if (std::isfinite(out)) [[likely]] {
    return std::nullopt;
  }
  return std::isnan(value) ? TFaultKind::InvalidOp : TFaultKind::Overflow;
}

// The same for numerator / denominator, finite operands.
inline std::optional<TFaultKind> FaultOfQuotient(long double numerator, long double denominator,
                                                 double& out) {
  if (denominator == 0) [[unlikely]] {
    out = 0;
    return numerator == 0 ? TFaultKind::InvalidOp : TFaultKind::ZeroDivide;
  }
  return FaultOfStore(numerator / denominator, out);
}

// The stored double, raising the fault when there is one.
inline double StoreFinite(long double value) {
  double out;
  if (const auto fault = FaultOfStore(value, out)) RaiseFault(*fault);
  return out;
}

inline double StoreQuotient(long double numerator, long double denominator) {
  double out;
  if (const auto fault = FaultOfQuotient(numerator, denominator, out)) RaiseFault(*fault);
  return out;
}

}  // namespace ketrano
