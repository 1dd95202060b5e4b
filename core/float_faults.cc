/*
 * Turns a fault kind into its fixed message and a rejected text into a quoted one, and holds the
 * throw behind the header's inline store helpers.
 */
#include "core/float_faults.h"

namespace ketrano {

namespace {

const char* MessageOf(TFaultKind kind) {
  switch (kind) {
    case TFaultKind::Overflow:
      return kOverflowMessage;
    case TFaultKind::ZeroDivide:
      return kZeroDivideMessage;
    case TFaultKind::InvalidOp:
      return kInvalidOpMessage;
  }
  // Reached only by a value outside the three enumerators.
  return kInvalidOpMessage;
}

std::string ConvertMessage(const std::string& text) {
  return "'" + text + "' は浮動小数点数ではありません";
}

}  // namespace

// The message is built twice because the base is initialised before Message_ exists.
EConvertError::EConvertError(const std::string& text)
    : std::runtime_error(ConvertMessage(text)), Text_(text), Message_(ConvertMessage(text)) {}

EMathError::EMathError(TFaultKind kind) : std::runtime_error(MessageOf(kind)), Kind_(kind) {}

void RaiseFault(TFaultKind kind) { throw EMathError(kind); }

}  // namespace ketrano
