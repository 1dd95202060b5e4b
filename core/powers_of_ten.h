#pragma once
// The powers of ten that x87 extended precision holds exactly, for reading and writing decimal
// texts by one correctly rounded operation.

#include <array>
#include <limits>

namespace ketrano {

static_assert(std::numeric_limits<long double>::digits == 64,
              "the exact powers need the x87 extended significand");

// 10^k for k = 0..27: 10^k = 2^k * 5^k, and 5^27 < 2^64 fits the 64-bit significand (5^28 does
// not).
inline constexpr std::array<long double, 28> kExactPowersOfTen = [] {
  std::array<long double, 28> powers{};
  long double power = 1;
  for (long double& p : powers) {
    p = power;
    power *= 10;
  }
  return powers;
}();

}  // namespace ketrano
