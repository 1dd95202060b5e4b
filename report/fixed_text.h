#pragma once
// A parameter held at a value in a fit, as its text (--fix Rs=0, Python's fix): the fit road
// converts it as the window converts its fields.

#include <string>

#include "core/fit.h"

namespace ketrano {

struct TFixedText {
  TFitParameter Parameter = TFitParameter::Jo;
  std::string Text;
  bool operator==(const TFixedText&) const = default;
};

}  // namespace ketrano
