#include "float_faults.h"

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
  return kInvalidOpMessage;
}

}  // namespace

EConvertError::EConvertError(const std::string& text)
    : std::runtime_error("'" + text + "' は浮動小数点数ではありません"), Text_(text) {}

EMathError::EMathError(TFaultKind kind) : std::runtime_error(MessageOf(kind)), Kind_(kind) {}

void RaiseFault(TFaultKind kind) { throw EMathError(kind); }

}  // namespace ketrano
