#pragma once
// Bisection: where a predicate that changes once between two points starts to hold.

#include <cstdint>
#include <utility>

namespace ketrano {

// Halves [low, high], where `reached` is taken to be false at `low` and true at `high` (neither
// is asked), keeping it so at the ends: each step asks `reached` at low + (high - low) / 2 and
// moves the end on the same side. Stops when `wide(low, high)` is false or after
// kMostHalvings steps, and returns the last (low, high). For a `reached` that is false up to
// some point and true from it on, that point then lies in (low, high]. T is an integer or a
// floating-point type; for 64-bit integers the limit never binds, since every step halves a
// width below 2^64.
inline constexpr int kMostHalvings = 128;

template <class T, class Reached, class Wide>
constexpr std::pair<T, T> Bisect(T low, T high, Reached&& reached, Wide&& wide) {
  for (int halving = 0; halving < kMostHalvings && wide(low, high); ++halving) {
    const T middle = low + (high - low) / 2;
    (reached(middle) ? high : low) = middle;
  }
  return {low, high};
}

// The first index in (below, end] at which `reached` holds, where it is false up to some index
// and true from it on, and is taken to hold at `end` without being asked.
template <class Reached>
constexpr std::int64_t FirstReached(std::int64_t below, std::int64_t end, Reached&& reached) {
  return Bisect(below, end, reached,
                [](std::int64_t low, std::int64_t high) { return high - low > 1; })
      .second;
}

}  // namespace ketrano
