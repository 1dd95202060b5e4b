#pragma once
// The names of the curves of a long test file with a curve column: c0, c1, ...

#include <cstddef>
#include <string>

namespace ketrano::testing_support {

// "c17": built piece by piece, since GCC 12 at -O3 warns falsely (-Wrestrict) on "literal" +
// std::string.
inline std::string CurveId(std::size_t c) {
  std::string id(1, 'c');
  id += std::to_string(c);
  return id;
}

}  // namespace ketrano::testing_support
