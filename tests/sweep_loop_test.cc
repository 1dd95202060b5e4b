#include "core/sweep_loop.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <vector>

#include "core/cell_model.h"
#include "tests/support/default_cell.h"
#include "tests/support/sweep_recorder.h"

namespace ketrano {
namespace {

using testing_support::DefaultCell;
using testing_support::TSweepRecord;
using testing_support::TSweepRecorder;

constexpr int kSteps = 180;  // -0.2 V up to 1.59 V in steps of 0.01 V

struct TWalkCase {
  const char* Name;
  std::set<int> Accepting;  // steps whose search accepts a current
};

class WalkVoltagesCase : public testing::TestWithParam<TWalkCase> {};

// Every step reports its progress value before its search; an accepting step reports its point
// after it; every search starts from the current of the last point, or the first start current
// before any.
TEST_P(WalkVoltagesCase, ReportsEachStepAndCarriesTheAcceptedCurrent) {
  const TWalkCase& c = GetParam();
  const TCellParameters cell = DefaultCell();
  // -(Jph*S + 0.0001) A, formed in extended precision and stored as a double.
  const double firstStart =
      static_cast<double>(-(static_cast<long double>(cell.Jph) * cell.S + 0.0001L));
  TSweepRecord record;
  TSweepRecorder recorder(record);
  std::vector<double> voltages, starts;
  WalkVoltages(cell, recorder, [&](double voltage, double start) -> std::optional<double> {
    const int step = static_cast<int>(voltages.size());
    EXPECT_EQ(record.Progress.size(), voltages.size() + 1) << "progress before the search";
    voltages.push_back(voltage);
    starts.push_back(start);
    if (!c.Accepting.count(step)) return std::nullopt;
    return 1e-3 * step;  // A current that tells the steps apart
  });

  ASSERT_EQ(voltages.size(), static_cast<std::size_t>(kSteps));
  double voltage = -0.2;
  double start = firstStart;
  std::size_t point = 0;
  for (int step = 0; step < kSteps; ++step, voltage += 0.01) {
    SCOPED_TRACE(step);
    EXPECT_EQ(voltages[step], voltage);
    EXPECT_EQ(record.Progress[step], 10 * step);
    EXPECT_EQ(starts[step], start);
    if (c.Accepting.count(step)) {
      ASSERT_LT(point, record.Points.size());
      EXPECT_EQ(record.Points[point].Voltage, voltage);
      EXPECT_EQ(record.Points[point].Current, 1e-3 * step);
      start = 1e-3 * step;
      ++point;
    }
  }
  EXPECT_EQ(record.Points.size(), c.Accepting.size());
  EXPECT_TRUE(record.RangeErrorsAfterPoints.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WalkVoltagesCase,
    testing::Values(TWalkCase{"no_step_accepts", {}},
                    TWalkCase{"first_and_last_steps_accept", {0, kSteps - 1}},
                    TWalkCase{"steps_without_a_point_keep_the_start", {3, 4, 90, 150}},
                    TWalkCase{"steps_around_zero_volt", {19, 20, 21}}),
    [](const testing::TestParamInfo<TWalkCase>& info) { return info.param.Name; });

// The grid made at compile time is the one run-time arithmetic gives: the same repeated double
// additions, and progress values whose extended-precision product and truncation come out the
// same at run time (the voltages pass through a volatile, so that nothing is folded).
TEST(VoltageGrid, IsTheRunTimeAccumulationWithItsProgressValues) {
  volatile double step = 0.01;
  double voltage = -0.2;
  std::size_t steps = 0;
  for (; voltage < 1.6; voltage += step, ++steps) {
    ASSERT_LT(steps, kVoltageGrid.size());
    volatile double stored = voltage;
    const int progress =
        static_cast<int>((static_cast<long double>(stored) - (-0.2)) * 1000);
    EXPECT_EQ(kVoltageGrid[steps].Voltage, voltage) << steps;
    EXPECT_EQ(kVoltageGrid[steps].Progress, progress) << steps;
    EXPECT_EQ(kVoltageGrid[steps].Progress, 10 * static_cast<int>(steps)) << steps;
  }
  EXPECT_EQ(steps, kVoltageGrid.size());
  EXPECT_EQ(steps, static_cast<std::size_t>(kSteps));
}

// The range error reaches the listener the first time it is met and never again, after the points
// reported before it.
TEST(RangeErrorReport, ReportsTheFirstRangeErrorOnly) {
  TSweepRecord record;
  TSweepRecorder recorder(record);
  TRangeErrorReport report(recorder);
  recorder.OnPoint({0.1, 0.002});
  report();
  recorder.OnPoint({0.2, 0.003});
  report();
  report();
  EXPECT_EQ(record.RangeErrorsAfterPoints, std::vector<std::size_t>{1});
}

}  // namespace
}  // namespace ketrano
