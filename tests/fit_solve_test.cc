// Which of several solves wins (core/fit_solve.h): the lowest cost, the earliest on a tie within
// the last digits.
#include "core/fit_solve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ketrano {
namespace {

TEST(LowestCost, EarliestWinsATieWithinTheLastDigits) {
  const struct {
    const char* Name;
    std::vector<double> Costs;
    std::size_t Winner;
  } cases[] = {
      {"one", {3}, 0},
      {"clearly_lower_later", {3, 2, 2.5}, 1},
      {"tie_in_the_last_digits", {1, 1 - 1e-13, 1 + 1e-13}, 0},
      {"lower_beyond_the_tie", {1, 1 - 1e-11}, 1},
      {"unusable_first", {HUGE_VAL, 5, 5}, 1},
      {"zero_cost_first", {0, 0}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(LowestCost(c.Costs), c.Winner) << c.Name;
}

}  // namespace
}  // namespace ketrano
