#include "core/work_limit.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "tests/support/counting_listener.h"

namespace ketrano {
namespace {

using testing_support::TCountingListener;

// The limit grants exactly kBudget evaluations; the first one asked for past them is refused and
// tells the listener, and every later one is refused without telling it again.
TEST(WorkLimit, GrantsTheBudgetThenRefusesAndTellsTheListenerOnce) {
  TCountingListener listener;
  TWorkLimit limit(listener);
  std::int64_t granted = 0;
  while (granted < TWorkLimit::kBudget && limit.Spend()) ++granted;
  EXPECT_EQ(granted, TWorkLimit::kBudget);
  EXPECT_FALSE(limit.Exhausted());
  EXPECT_EQ(listener.WorkLimits, 0);

  EXPECT_FALSE(limit.Spend());
  EXPECT_TRUE(limit.Exhausted());
  EXPECT_EQ(listener.WorkLimits, 1);
  for (int i = 0; i < 1000; ++i) ASSERT_FALSE(limit.Spend());
  EXPECT_EQ(listener.WorkLimits, 1);
  // The limit reports through OnWorkLimit only.
  EXPECT_EQ(listener.Progress + listener.Points + listener.RangeErrors, 0);
}

// Each sweep has its own limit: spending one leaves another untouched.
TEST(WorkLimit, EachLimitCountsItsOwnEvaluations) {
  TCountingListener first, second;
  TWorkLimit spent(first), fresh(second);
  while (spent.Spend()) {
  }
  EXPECT_TRUE(spent.Exhausted());
  EXPECT_TRUE(fresh.Spend());
  EXPECT_FALSE(fresh.Exhausted());
  EXPECT_EQ(second.WorkLimits, 0);
}

}  // namespace
}  // namespace ketrano
