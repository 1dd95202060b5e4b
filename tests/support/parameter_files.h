#pragma once
// Parameter files broken in one known place, for the tests of their refusals.

#include <string>

#include "core/parameters.h"
#include "formats/parameter_file.h"

namespace ketrano::test {

// The parameter file of the start texts ("." as separator) with the first `from` in its text
// replaced by `to`.
inline std::string StartParameterFileWith(const std::string& from, const std::string& to) {
  std::string text = ParameterFileText(StartTexts(TDecimalSeparator(".")));
  text.replace(text.find(from), from.size(), to);
  return text;
}

}  // namespace ketrano::test
