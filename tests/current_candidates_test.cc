/*
 * Checks TCurrentCandidates, which answers by index for the sequence start, start + 1e-8 and so on
 * below a limit, against the same sequence made by real repeated addition. Each addition rounds,
 * so the terms differ from start + k * 1e-8, and the tests demand bit-for-bit the values that
 * addition gives. Reset sets the start and limit before any query; At maps an index to a value,
 * and FirstAtOrAbove and LastAtOrBelow map values back to indices.
 */
#include "core/current_candidates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace ketrano {
namespace {

// The limit is exclusive: a sequence that starts at 0.01 has no candidates.
constexpr double kLimit = 0.01;

// The plain sequence: k additions of 1e-8, up to `maxCount` candidates.
std::vector<double> PlainSequence(double start, std::size_t maxCount) {
  std::vector<double> sequence;
  for (double c = start; c < kLimit && sequence.size() < maxCount;) {
    sequence.push_back(c);
    const double next = c + 1e-8;
    // For large magnitudes the step is lost in rounding: near -1e9 doubles lie about 1.2e-7 apart,
    // so adding 1e-8 changes nothing. The stalled value is kept once, and without this check it
    // would be repeated up to maxCount.
    if (next == c) break;
    c = next;
  }
  return sequence;
}

void ExpectSameAsAddition(double start, std::size_t maxCount) {
  const std::vector<double> plain = PlainSequence(start, maxCount);
  TCurrentCandidates candidates;
  candidates.Reset(start, kLimit);
  // Fewer than maxCount terms means the plain sequence reached its end, so the counts must agree.
  // Otherwise it was cut short and gives just a lower bound.
  if (plain.size() < maxCount) {
    ASSERT_EQ(candidates.Count(), static_cast<std::int64_t>(plain.size())) << start;
  } else {
    ASSERT_GE(candidates.Count(), static_cast<std::int64_t>(plain.size())) << start;
  }
  for (std::size_t k = 0; k < plain.size(); ++k) {
    ASSERT_EQ(candidates.At(static_cast<std::int64_t>(k)), plain[k])
        << std::hexfloat << "start " << start << " k " << k;
  }
  // Index lookups at, just below and between candidates (a sample of a long sequence).
  const std::size_t stride = std::max<std::size_t>(1, plain.size() / 100'000);
  // Three million terms are sampled at every 30th. For short sequences the division gives 0, and
  // the max keeps the stride at 1 so the loop advances.
  for (std::size_t k = 0; k < plain.size(); k += stride) {
    const auto index = static_cast<std::int64_t>(k);
    ASSERT_EQ(candidates.LastAtOrBelow(plain[k]), index) << std::hexfloat << plain[k];
    // The nearest double below a candidate must already belong to the one before; for the first
    // candidate that gives -1.
    ASSERT_EQ(candidates.LastAtOrBelow(std::nextafter(plain[k], -HUGE_VAL)), index - 1)
        << std::hexfloat << plain[k];
    ASSERT_EQ(candidates.FirstAtOrAbove(plain[k]), index) << std::hexfloat << plain[k];
    if (k + 1 < plain.size()) {
      const double between = plain[k] + (plain[k + 1] - plain[k]) / 2;
      ASSERT_EQ(candidates.LastAtOrBelow(between), index) << std::hexfloat << between;
    }
  }
  // The same lookups in random order, so that the run used last is mostly not the one asked
  // for, and values just above a candidate and between two.
  std::mt19937_64 random(static_cast<std::uint64_t>(plain.size()));
  // The empty check matters for at_limit, where random() % 0 would be undefined. Seeding with the
  // sequence's size keeps the draws repeatable.
  for (int i = 0; i < 20'000 && !plain.empty(); ++i) {
    const std::size_t k = random() % plain.size();
    const auto index = static_cast<std::int64_t>(k);
    const double above = std::nextafter(plain[k], HUGE_VAL);
    ASSERT_EQ(candidates.FirstAtOrAbove(plain[k]), index) << std::hexfloat << plain[k];
    // This holds for the last term as well: the answer is then Count() if the sequence is
    // complete, or the next candidate if the plain one was cut short.
    ASSERT_EQ(candidates.FirstAtOrAbove(above), index + 1) << std::hexfloat << above;
    ASSERT_EQ(candidates.LastAtOrBelow(above), index) << std::hexfloat << above;
    if (k + 1 < plain.size()) {
      const double between = plain[k] + (plain[k + 1] - plain[k]) / 2;
      ASSERT_EQ(candidates.FirstAtOrAbove(between), index + 1) << std::hexfloat << between;
    }
  }
}

struct TStartCase {
  const char* Name;
  double Start;
};

class CandidatesMatchAddition : public testing::TestWithParam<TStartCase> {};

TEST_P(CandidatesMatchAddition, EveryCandidate) {
  // The cap keeps large_current affordable, as -3.0 would take about 301 million additions to
  // reach the limit. The default start needs about 1.5 million and is checked to its end.
  ExpectSameAsAddition(GetParam().Start, 3'000'000);
}

// The spacing of doubles changes at powers of two, and with it the rounded step, so several starts
// sit on or right beside such an edge. For example, just_above_binade_edge is the double next to
// -2^-8 on the side away from zero and crosses the edge with its first addition.
INSTANTIATE_TEST_SUITE_P(
    Starts, CandidatesMatchAddition,
    testing::Values(
        TStartCase{"default_start", -0.0051}, TStartCase{"through_zero", -0.0003},
        TStartCase{"binade_edge_negative", -std::ldexp(1.0, -8)},
        TStartCase{"just_above_binade_edge", std::nextafter(-std::ldexp(1.0, -8), -1.0)},
        TStartCase{"tie_binade", -std::ldexp(1.0, -25) + 3e-17},
        TStartCase{"positive", 1e-9}, TStartCase{"zero", 0.0}, TStartCase{"negative_zero", -0.0},
        TStartCase{"subnormal", -4.9e-324}, TStartCase{"one_step_below_zero", -1e-8},
        TStartCase{"just_below_limit", 0.00999999}, TStartCase{"at_limit", 0.01},
        TStartCase{"large_current", -3.0}),
    [](const testing::TestParamInfo<TStartCase>& info) { return info.param.Name; });

TEST(CurrentCandidates, RandomStartsAcrossZeroAndBinades) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> logMagnitude(-12, -1.5);
  // The exponent is drawn evenly, so starts from -1e-12 to about -0.03 cover each decade alike
  // instead of crowding at the large end.
  for (int i = 0; i < 40; ++i) {
    const double start = -std::pow(10.0, logMagnitude(random));
    ExpectSameAsAddition(start, 200'000);
  }
}

// Far along a long sequence, compared with plain addition run to that point.
TEST(CurrentCandidates, DistantCandidatesOfALongSequence) {
  const double start = -0.7;
  TCurrentCandidates candidates;
  candidates.Reset(start, kLimit);
  double c = start;
  std::int64_t k = 0;
  for (std::int64_t checkpoint : {std::int64_t{1} << 20, std::int64_t{1} << 24,
                                  std::int64_t{70'000'000}}) {
    // c and k carry on from one checkpoint to the next, so the additions are done once and not
    // from the start each time.
    for (; k < checkpoint; ++k) c += 1e-8;
    ASSERT_EQ(candidates.At(k), c) << k;
  }
  for (; c < kLimit; ++k) c += 1e-8;
  EXPECT_EQ(candidates.Count(), k);
  // About 71 million candidates must be held in fewer than 100 runs, so the storage does not grow
  // with the length of the sequence.
  EXPECT_LT(candidates.RunCount(), 100u);
}

TEST(CurrentCandidates, StalledSequenceEndsAtItsFirstCandidate) {
  TCurrentCandidates candidates;
  candidates.Reset(-1e9, kLimit);
  EXPECT_EQ(candidates.Count(), 1);
  EXPECT_EQ(candidates.At(0), -1e9);
}

TEST(CurrentCandidates, FirstAtOrAbove) {
  TCurrentCandidates candidates;
  candidates.Reset(-0.001, kLimit);
  // The start is negative, so k is at least 1 and At(k - 1) is a valid query. Values outside the
  // sequence give Count() from FirstAtOrAbove and -1 from LastAtOrBelow, also for infinite
  // arguments.
  const std::int64_t k = candidates.FirstAtOrAbove(0.0);
  EXPECT_GE(candidates.At(k), 0.0);
  EXPECT_LT(candidates.At(k - 1), 0.0);
  EXPECT_EQ(candidates.FirstAtOrAbove(1.0), candidates.Count());
  EXPECT_EQ(candidates.FirstAtOrAbove(-1.0), 0);
  EXPECT_EQ(candidates.LastAtOrBelow(1.0), candidates.Count() - 1);
  EXPECT_EQ(candidates.LastAtOrBelow(-1.0), -1);
  EXPECT_EQ(candidates.LastAtOrBelow(-HUGE_VAL), -1);
  EXPECT_EQ(candidates.LastAtOrBelow(HUGE_VAL), candidates.Count() - 1);
}

}  // namespace
}  // namespace ketrano
