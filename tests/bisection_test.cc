#include "core/bisection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace ketrano {
namespace {

struct TIndexCase {
  const char* Name;
  std::int64_t Below;      // taken to be not reached
  std::int64_t End;        // taken to be reached
  std::int64_t Threshold;  // the predicate holds from here on
};

class FirstReachedIndex : public testing::TestWithParam<TIndexCase> {};

// The first index at or past the threshold inside (below, end], found by asking only indices
// strictly between the two ends, at most ceil(log2(end - below)) times.
TEST_P(FirstReachedIndex, FindsTheThresholdAskingOnlyBetweenTheEnds) {
  const TIndexCase& c = GetParam();
  std::vector<std::int64_t> asked;
  const std::int64_t found = FirstReached(c.Below, c.End, [&](std::int64_t k) {
    asked.push_back(k);
    return k >= c.Threshold;
  });
  EXPECT_EQ(found, std::min(std::max(c.Threshold, c.Below + 1), c.End));
  for (std::int64_t k : asked) {
    EXPECT_GT(k, c.Below);
    EXPECT_LT(k, c.End);
  }
  const double width = static_cast<double>(c.End - c.Below);
  EXPECT_LE(static_cast<double>(asked.size()), std::ceil(std::log2(width)));
}

constexpr std::int64_t kHuge = std::int64_t{1} << 62;

INSTANTIATE_TEST_SUITE_P(
    Cases, FirstReachedIndex,
    testing::Values(TIndexCase{"threshold_in_the_middle", -1, 100, 37},
                    TIndexCase{"threshold_right_after_below", -1, 100, 0},
                    TIndexCase{"threshold_at_the_last_index_asked", -1, 100, 99},
                    TIndexCase{"threshold_at_end_is_never_asked", 10, 20, 20},
                    TIndexCase{"threshold_beyond_end_gives_end", 10, 20, 1000},
                    TIndexCase{"ends_next_to_each_other_ask_nothing", 4, 5, 5},
                    TIndexCase{"negative_indices", -1000, -10, -500},
                    TIndexCase{"wide_range", -1, kHuge, 123'456'789'012'345},
                    TIndexCase{"widest_range_threshold_near_the_top", 1 - kHuge, kHuge, kHuge - 3}),
    [](const testing::TestParamInfo<TIndexCase>& info) { return info.param.Name; });

// Usable where the value is needed at compile time.
static_assert(FirstReached(0, 100, [](std::int64_t k) { return k * k >= 1000; }) == 32);

// Over long double: the pair brackets the point where the predicate starts to hold, and the
// halving stops as soon as the pair is no longer wide.
TEST(Bisect, BracketsTheChangeAndStopsWhenNarrow) {
  const long double third = 1.0L / 3;
  const auto reached = [&](long double x) { return x >= third; };
  const auto wide = [](long double a, long double b) { return b - a > 1e-6L; };
  const auto [low, high] = Bisect(0.0L, 1.0L, reached, wide);
  EXPECT_LT(low, third);
  EXPECT_GE(high, third);
  EXPECT_LE(high - low, 1e-6L);
  EXPECT_GT(high - low, 0.5e-6L);  // one halving fewer would have stopped too early
}

// A pair that never becomes narrow is halved kMostHalvings times, and no more.
TEST(Bisect, HalvesAtMostTheLimit) {
  int asked = 0;
  const auto reached = [&](long double) {
    ++asked;
    return true;
  };
  const auto wide = [](long double, long double) { return true; };
  const auto [low, high] = Bisect(0.0L, 1.0L, reached, wide);
  EXPECT_EQ(asked, kMostHalvings);
  EXPECT_EQ(low, 0.0L);
  EXPECT_EQ(high, std::ldexp(1.0L, -kMostHalvings));
}

}  // namespace
}  // namespace ketrano
