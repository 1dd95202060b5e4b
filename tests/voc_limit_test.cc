// Why a run has no Voc point: TVocLimitWatch fed by real sweeps.

#include "core/voc_limit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/sweep.h"

namespace ketrano {
namespace {

// Passes a sweep's output to the watch, and keeps the voltage of each step.
class TWatching final : public TSweepListener {
 public:
  explicit TWatching(TVocLimitWatch& watch) : Watch_(watch) {}
  void OnProgress(int) override {
    Watch_.OnProgress();
    ++Steps;
  }
  void OnPoint(const TIVPoint& point) override {
    Watch_.OnPoint(point);
    Points.push_back(point);
  }
  void OnMathError(std::string_view, std::string_view) override {}
  void OnWorkLimit() override { Watch_.OnWorkLimit(); }
  int Steps = 0;
  std::vector<TIVPoint> Points;

 private:
  TVocLimitWatch& Watch_;
};

// The one-diode residual I - (Jo S (exp(q (V - Rs I) / (n k T)) - 1) + (V - Rs I) / Rsh - Jph S),
// written here at extended precision from the model, apart from the core's evaluation.
long double Residual(const TCellParameters& p, long double v, long double i) {
  const long double q = 1.602e-19L;
  const long double k = 1.381e-23L;
  const long double vd = v - p.Rs * i;
  return i - (p.Jo * p.S * std::expm1(vd * q / (p.n * p.T * k)) + vd / p.Rsh - p.Jph * p.S);
}

struct TRow {
  const char* Name;
  TCellParameters Cell;  // S, Jo, Jph, Rs, Rsh, n, T
  bool Expected;
};

class VocLimitWatchTest : public ::testing::TestWithParam<TRow> {};

TEST_P(VocLimitWatchTest, TellsWhetherTheSearchesRanUpToTheCurrentLimit) {
  const TRow& row = GetParam();
  TVocLimitWatch watch(row.Cell);
  TWatching listener(watch);
  RunSweep(row.Cell, listener);
  EXPECT_EQ(watch.VocStoppedAtCurrentLimit(), row.Expected);
  ASSERT_EQ(listener.Steps, 180);
  bool positive = false;
  for (const TIVPoint& point : listener.Points) positive = positive || point.Current > 0;
  if (row.Expected) {
    EXPECT_FALSE(positive) << "no Voc point";
    // Every later search ended at the limit because no candidate below it could be accepted:
    // the residual, which rises with I, is still below the tolerance band at the limit at the
    // last voltage of the grid.
    EXPECT_LT(Residual(row.Cell, 1.59L, 0.01L), -5e-8L);
  }
}

constexpr TCellParameters kDefault{0.5, 1e-13, 0.01, 10, 50000, 1, 300};

TCellParameters With(TCellParameters cell, double TCellParameters::*member, double value) {
  cell.*member = value;
  return cell;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, VocLimitWatchTest,
    ::testing::Values(
        // The current jumps from about -0.1 A past +0.01 A within one step near open circuit.
        TRow{"wafer_243_square_centimetres", {243, 1e-12, 0.04, 0.005, 1000, 1.2, 300}, true},
        TRow{"lab_cell_4_square_centimetres", {4, 1e-12, 0.035, 0.5, 5000, 1.3, 298}, true},
        // 35 mA in 1 cm^2 still rises through 0 < I < 0.01 A on the grid (Voc 0.7 V).
        TRow{"one_square_centimetre_at_35_milliamperes", {1, 1e-13, 0.035, 10, 50000, 1, 300}, false},
        TRow{"industrial_100_square_centimetres", {100, 1e-12, 0.04, 0.005, 1000, 1.2, 300}, true},
        TRow{"default_cell_has_its_voc", kDefault, false},
        TRow{"dark_cell_has_its_voc", With(kDefault, &TCellParameters::Jph, 0), false},
        // Voc lies beyond 1.6 V: every step accepts a point, all below zero.
        TRow{"sweep_ends_before_open_circuit", With(kDefault, &TCellParameters::Jo, 1e-60), false},
        // -(Jph S + 0.0001) >= 0.01: no search runs at all.
        TRow{"start_above_the_limit", With(kDefault, &TCellParameters::Jph, -0.0202), false},
        // 1e-8 is below half an ulp of the start, 1e9 A: every search ends at once.
        TRow{"stalled_search", With(With(kDefault, &TCellParameters::Jph, 1e9),
                                    &TCellParameters::S, 1), false},
        // No bound tells candidates apart; the work limit ends every search.
        TRow{"work_limit", With(With(With(kDefault, &TCellParameters::Jo, -1e289),
                                     &TCellParameters::Rs, 1e259), &TCellParameters::T, 1e275),
             false}),
    [](const ::testing::TestParamInfo<TRow>& info) { return std::string(info.param.Name); });

// A watch fed by hand: the last step decides, and any positive point rules the case out.
TEST(VocLimitWatch, TheLastStepDecidesAndAPositivePointRulesItOut) {
  struct TEvent {
    bool Step;         // a step's progress, or else a point with this current
    double Current;    // A
  };
  struct TCase {
    const char* Name;
    std::vector<TEvent> Events;
    bool Expected;
  };
  const std::vector<TCase> cases = {
      {"last_step_without_a_point", {{true, 0}, {false, -0.004}, {true, 0}}, true},
      {"last_step_with_a_point", {{true, 0}, {false, -0.004}, {true, 0}, {false, -0.003}}, false},
      {"failed_steps_then_a_point", {{true, 0}, {true, 0}, {false, -0.004}}, false},
      {"positive_point_then_failures", {{true, 0}, {false, 0.001}, {true, 0}, {true, 0}}, false},
      {"no_step_at_all", {}, false},
  };
  for (const TCase& c : cases) {
    TVocLimitWatch watch(kDefault);
    for (const TEvent& e : c.Events) {
      if (e.Step) {
        watch.OnProgress();
      } else {
        watch.OnPoint({0.5, e.Current});
      }
    }
    EXPECT_EQ(watch.VocStoppedAtCurrentLimit(), c.Expected) << c.Name;
  }
}

}  // namespace
}  // namespace ketrano
