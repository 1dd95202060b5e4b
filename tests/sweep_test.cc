#include "core/sweep.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/cell_equation.h"
#include "tests/support/default_cell.h"
#include "tests/support/plain_sweep.h"
#include "tests/support/sweep_recorder.h"

namespace ketrano {
namespace {

using testing_support::DefaultCell;
using testing_support::Record;
using testing_support::RunPlainSweep;
using testing_support::TSweepCounters;
using testing_support::TSweepRecord;

const auto kPlain = [](const TCellParameters& p, TSweepListener& l) { RunPlainSweep(p, l); };

TCellParameters Changed(void (*change)(TCellParameters&)) {
  TCellParameters p = DefaultCell();
  change(p);
  return p;
}

// Index of the voltage step a point belongs to: the grid is -0.2 + k * 0.01 to within rounding.
int StepOf(double voltage) { return static_cast<int>(std::lround((voltage + 0.2) / 0.01)); }

bool HasPointAtStep(const TSweepRecord& record, int step) {
  for (const TIVPoint& p : record.Points) {
    if (StepOf(p.Voltage) == step) return true;
  }
  return false;
}

// The current solving the one-diode equation at `voltage`, found by bisection in long double
// from the closed-form model, independently of the stepping search.
long double ExactCurrent(const TCellParameters& p, double voltage) {
  const long double q = 1.602e-19L, k = 1.381e-23L;
  auto f = [&](long double i) {
    const long double drop = voltage - p.Rs * i;
    return i - (p.Jo * p.S * (std::exp(drop * q / (p.n * p.T * k)) - 1) + drop / p.Rsh -
                p.Jph * p.S);
  };
  long double lo = -1, hi = 1;  // f is increasing; the default cell's solutions lie inside
  for (int iteration = 0; iteration < 200; ++iteration) {
    const long double mid = (lo + hi) / 2;
    (f(mid) < 0 ? lo : hi) = mid;
  }
  return lo;
}

TEST(PlainSweep, DefaultCell) {
  TSweepCounters counters;
  TSweepRecord record;
  testing_support::TSweepRecorder recorder(record);
  RunPlainSweep(DefaultCell(), recorder, &counters);

  ASSERT_EQ(record.Progress.size(), 180u);
  for (std::size_t k = 0; k < record.Progress.size(); ++k) {
    EXPECT_EQ(record.Progress[k], static_cast<int>(10 * k)) << "step " << k;
  }
  ASSERT_EQ(record.Points.size(), 99u);
  EXPECT_EQ(record.Points.front().Voltage, -0.2);
  EXPECT_NEAR(record.Points.front().Current, -5.0e-3, 0.01e-3);
  EXPECT_EQ(StepOf(record.Points.back().Voltage), 98);  // 0.78 V
  EXPECT_NEAR(record.Points.back().Current, 9.7e-3, 0.05e-3);
  for (int step = 99; step < 180; ++step) {
    EXPECT_FALSE(HasPointAtStep(record, step)) << step;  // solutions above 0.01 A
  }
  for (std::size_t i = 1; i < record.Points.size(); ++i) {
    EXPECT_GT(record.Points[i].Voltage, record.Points[i - 1].Voltage);
    EXPECT_GE(record.Points[i].Current, record.Points[i - 1].Current);
  }
  // dr/dI >= 1 here, so |r| <= 5e-8 puts an accepted current within 5e-8 A of the solution
  // (plus the rounding of the residual, far below that).
  for (const TIVPoint& point : record.Points) {
    EXPECT_NEAR(point.Current, static_cast<double>(ExactCurrent(DefaultCell(), point.Voltage)),
                5.1e-8)
        << point.Voltage;
  }
  EXPECT_TRUE(record.RangeErrorsAfterPoints.empty());
  // About 1.5 million evaluations for the climb and 2.4 million for the steps without a point.
  EXPECT_GT(counters.Evaluations, 3'700'000u);
  EXPECT_LT(counters.Evaluations, 3'900'000u);
}

TEST(PlainSweep, VoltageGridCrossesZeroBetweenSteps20And21) {
  double voltage = kFirstVoltage;
  int steps = 0;
  for (; voltage < kVoltageLimit; voltage += kVoltageStep) {
    if (steps == 19) {
      EXPECT_LT(voltage, 0);
    }
    if (steps == 20) {
      EXPECT_GT(voltage, 0);
      EXPECT_LT(voltage, 1e-16);
    }
    ++steps;
  }
  EXPECT_EQ(steps, 180);
}

TEST(PlainSweep, SmallShuntStartsAboveTheStartCurrent) {
  const TSweepRecord record = Record(kPlain, Changed([](TCellParameters& p) { p.Rsh = 100; }));
  ASSERT_FALSE(record.Points.empty());
  EXPECT_EQ(StepOf(record.Points.front().Voltage), 14);  // -0.06 V
}

TEST(PlainSweep, SteepStepsAreSteppedOver) {
  const TSweepRecord record = Record(kPlain, Changed([](TCellParameters& p) {
                                       p.S = 1;
                                       p.Jph = 0.03;
                                     }));
  for (int step : {93, 95, 97, 99}) EXPECT_TRUE(HasPointAtStep(record, step)) << step;
  for (int step : {94, 96, 98}) EXPECT_FALSE(HasPointAtStep(record, step)) << step;
}

TEST(PlainSweep, HugeShuntAcceptsTheSameCurrentAtConsecutiveVoltages) {
  const TSweepRecord record = Record(kPlain, Changed([](TCellParameters& p) { p.Rsh = 1e12; }));
  bool repeated = false;
  for (std::size_t i = 1; i < record.Points.size(); ++i) {
    repeated |= record.Points[i].Current == record.Points[i - 1].Current;
  }
  EXPECT_TRUE(repeated);
}

TEST(PlainSweep, ColdCellReportsRangeErrorOnceAndGoesOn) {
  const TSweepRecord record = Record(kPlain, Changed([](TCellParameters& p) { p.T = 10; }));
  EXPECT_EQ(record.Points.size(), 21u);
  EXPECT_EQ(record.RangeErrorsAfterPoints.size(), 1u);
  EXPECT_FALSE(record.Fault.has_value());
  EXPECT_EQ(record.Progress.size(), 180u);
}

TEST(PlainSweep, ZeroSaturationMeetingRangeErrorIsInvalidOperation) {
  const TSweepRecord record = Record(kPlain, Changed([](TCellParameters& p) {
                                       p.T = 10;
                                       p.Jo = 0;
                                     }));
  ASSERT_EQ(record.Fault, TFaultKind::InvalidOp);
  ASSERT_EQ(record.RangeErrorsAfterPoints.size(), 1u);
  // The report comes first, then the fault ends the sweep; the points before it stay.
  EXPECT_EQ(record.RangeErrorsAfterPoints[0], record.Points.size());
  EXPECT_GT(record.Points.size(), 0u);
  EXPECT_LT(record.Progress.size(), 180u);
}

TEST(PlainSweep, StartCurrentAtTheLimitRunsNoSearch) {
  TSweepCounters counters;
  TSweepRecord record;
  testing_support::TSweepRecorder recorder(record);
  // Jph*S + 0.0001 = -0.01: the first candidate is already at the current limit.
  RunPlainSweep(Changed([](TCellParameters& p) { p.Jph = -0.0202; }), recorder, &counters);
  EXPECT_EQ(record.Progress.size(), 180u);
  EXPECT_TRUE(record.Points.empty());
  EXPECT_EQ(counters.Evaluations, 0u);
}

// At |I| >= 2^27 A adding 1e-8 leaves I unchanged; the search must end instead of spinning.
TEST(PlainSweep, stalled_search_at_huge_current) {
  TSweepCounters counters;
  TSweepRecord record;
  testing_support::TSweepRecorder recorder(record);
  RunPlainSweep(Changed([](TCellParameters& p) {
                  p.Jph = 1e9;
                  p.S = 1;
                }),
                recorder, &counters);
  EXPECT_EQ(record.Progress.size(), 180u);
  EXPECT_TRUE(record.Points.empty());
  EXPECT_EQ(counters.Evaluations, 180u);  // one candidate per step, then the stall ends it
}

struct TFaultCase {
  const char* Name;
  TCellParameters Parameters;
  TFaultKind Kind;
  std::size_t ProgressBeforeFault;
};

class SweepFault : public testing::TestWithParam<TFaultCase> {};

TEST_P(SweepFault, EndsTheSweepWithTheFault) {
  const TFaultCase& c = GetParam();
  const TSweepRecord record = Record(kPlain, c.Parameters);
  ASSERT_TRUE(record.Fault.has_value());
  EXPECT_EQ(*record.Fault, c.Kind);
  EXPECT_EQ(record.FaultAfterProgress, c.ProgressBeforeFault);
  EXPECT_TRUE(record.Points.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SweepFault,
    testing::Values(
        // (V - Rs*I) / Rsh leaves the double range at the very first candidate.
        TFaultCase{"tiny_shunt", Changed([](TCellParameters& p) { p.Rsh = 1e-320; }),
                   TFaultKind::Overflow, 1},
        // n*T*k is tiny but not zero in extended precision, so x overflows rather than divides
        // by zero.
        TFaultCase{"tiny_temperature", Changed([](TCellParameters& p) { p.T = 1e-320; }),
                   TFaultKind::Overflow, 1},
        TFaultCase{"huge_series_resistance", Changed([](TCellParameters& p) {
                     p.Rs = 1e308;
                     p.T = 1;
                   }),
                   TFaultKind::Overflow, 1},
        // The first start current itself exceeds the double range: no step begins.
        TFaultCase{"huge_photocurrent", Changed([](TCellParameters& p) {
                     p.Jph = 1e308;
                     p.S = 10;
                   }),
                   TFaultKind::Overflow, 0}),
    [](const testing::TestParamInfo<TFaultCase>& info) { return info.param.Name; });

TEST(Sweep, RunSweepMatchesThePlainSearchOnTheDefaultCell) {
  const TSweepRecord plain = Record(kPlain, DefaultCell());
  const TSweepRecord fast =
      Record([](const TCellParameters& p, TSweepListener& l) { RunSweep(p, l); }, DefaultCell());
  EXPECT_EQ(fast.Progress, plain.Progress);
  ASSERT_EQ(fast.Points.size(), plain.Points.size());
  for (std::size_t i = 0; i < plain.Points.size(); ++i) {
    EXPECT_EQ(fast.Points[i].Voltage, plain.Points[i].Voltage);
    EXPECT_EQ(fast.Points[i].Current, plain.Points[i].Current);
  }
}

// A listener that declines the progress values hears none, and everything else as before: the
// same points, range errors and work limit, in the same order.
TEST(Sweep, WithoutProgressValuesTellsEverythingElseTheSame) {
  const struct {
    const char* Name;
    TCellParameters Cell;
    std::size_t Points, RangeErrors;  // as the plain search's tests above find them
  } cases[] = {{"default", DefaultCell(), 99, 0},
               {"range_error", Changed([](TCellParameters& p) { p.T = 10; }), 21, 1},
               {"no_point", Changed([](TCellParameters& p) { p.Jph = -0.0202; }), 0, 0}};
  for (const auto& [name, cell, points, rangeErrors] : cases) {
    SCOPED_TRACE(name);
    TSweepRecord with;
    TSweepRecord without;
    testing_support::TSweepRecorder withProgress(with);
    testing_support::TSweepRecorder withoutProgress(without, false);
    RunSweep(cell, withProgress);
    RunSweep(cell, withoutProgress);
    EXPECT_EQ(with.Progress.size(), 180u);
    EXPECT_EQ(with.Points.size(), points);
    EXPECT_EQ(with.RangeErrorsAfterPoints.size(), rangeErrors);
    EXPECT_TRUE(without.Progress.empty());
    ASSERT_EQ(without.Points.size(), with.Points.size());
    for (std::size_t i = 0; i < with.Points.size(); ++i) {
      EXPECT_EQ(without.Points[i].Voltage, with.Points[i].Voltage);
      EXPECT_EQ(without.Points[i].Current, with.Points[i].Current);
    }
    EXPECT_EQ(without.RangeErrorsAfterPoints, with.RangeErrorsAfterPoints);
    EXPECT_EQ(without.WorkLimitAfterPoints, with.WorkLimitAfterPoints);
  }
}

}  // namespace
}  // namespace ketrano
