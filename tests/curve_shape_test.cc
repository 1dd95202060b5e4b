/*
 * Checks the judgements made on a measured curve from the shape of its points alone: whether the
 * current rises or falls, whether the columns are swapped, whether the cell was dark, whether the
 * open circuit is reached, and where the voltage turns back. The sign tests build on each other:
 * RankCorrelation gives a number, TellsSign decides whether it is strong enough, and SignTrend may
 * replace it when it is not. Most curves are computed from known cells and then swapped, negated
 * or disturbed, so the right answer is known beforehand.
 */
#include "formats/curve_shape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tests/support/counted_ranks.h"
#include "tests/support/curve_text.h"

namespace ketrano {
namespace {

using testing_support::CurveOf;
using testing_support::kDarkCell;
using testing_support::kLightCell;
using testing_support::Steps;

// Random points on few whole voltages and rounded currents give many ties; the slope cycles
// through -1, 0 and 1. The reference comes from a separate ranking in the test support.
TEST(CurveShape, RankCorrelationIsSpearmansWithTiesAtTheirMeanRank) {
  std::mt19937_64 random(7);
  std::uniform_int_distribution<int> small(0, 9);  // many ties
  std::normal_distribution<double> noise(0, 3);
  int compared = 0;
  for (int trial = 0; trial < 200; ++trial) {
    const std::size_t n = 2 + trial % 40;
    std::vector<TIVPoint> points;
    for (std::size_t k = 0; k < n; ++k) {
      const double voltage = small(random);
      points.push_back({voltage, std::round(voltage * (trial % 3 - 1) + noise(random))});
    }
    const double reference = testing_support::CountedRankCorrelation(points);
    EXPECT_NEAR(RankCorrelation(points), reference, 1e-12) << "trial " << trial;
    compared += reference != 0;
  }
  // Guards against an empty comparison: most trials must have a reference other than 0.
  EXPECT_GT(compared, 150);
  // Only ranks count: the jump from 2 to 30 still gives exactly 1. The next points come unsorted;
  // in voltage order their currents are 31, 2, 1.5, 1, hence -1.
  EXPECT_EQ(RankCorrelation({{0, 1}, {1, 2}, {2, 30}, {3, 31}}), 1);
  EXPECT_EQ(RankCorrelation({{3, 1}, {1, 2}, {2, 1.5}, {0, 31}}), -1);
}

TEST(CurveShape, ACorrelationTellsASignWhenLargeOrSignificant) {
  struct TRow {
    double Correlation;
    std::size_t Points;
    bool Tells;
  };
  // The rows fit two ways to tell a sign: a size of at least 0.5, or size times sqrt(points - 1)
  // of at least 3. So 0.3 of 101 points passes (0.3 * 10 = 3), while 0.3 of 100 gives 2.98 and
  // 0.0999 of 901 gives 2.997.
  const std::vector<TRow> rows = {
      {1, 5, true},    {-0.5, 5, true},    {0.49, 5, false},  {-0.49, 30, false},
      {0.3, 101, true}, {-0.3, 100, false}, {0.1, 901, true}, {0.0999, 901, false},
      {0, 1000000, false},
  };
  for (const TRow& row : rows) {
    EXPECT_EQ(TellsSign(row.Correlation, row.Points), row.Tells)
        << row.Correlation << " of " << row.Points;
  }
}

// Where the ranks tell no sign, the current's ends may: a noisy plateau with a steep end (8
// points up to Voc, Ketrano's convention) rises; a flat noisy curve, or ends that contradict the
// ranks, tell nothing.
TEST(CurveShape, TheCurrentsEndsTellASignTheRanksDoNot) {
  const std::vector<TIVPoint> plateau = {
      {-0.0300, -0.045690}, {0.0122, -0.045660}, {0.0299, -0.045718}, {0.0482, -0.045695},
      {0.0975, -0.045673}, {0.1630, -0.045723}, {0.4413, -0.017530}, {0.5116, 0.050839}};
  // The premise of the case: the plateau's noise brings the rank correlation down to about 0.38,
  // too weak for 8 points. Without this check the next line could pass without the ends being
  // used.
  ASSERT_FALSE(TellsSign(RankCorrelation(plateau), plateau.size()));
  EXPECT_EQ(SignTrend(plateau), kMinRankCorrelation);
  std::vector<TIVPoint> generator = plateau;
  for (TIVPoint& p : generator) p.Current = -p.Current;
  EXPECT_EQ(SignTrend(generator), -kMinRankCorrelation);
  const std::vector<TIVPoint> flat = {{0, 1}, {0.1, -1}, {0.2, 2}, {0.3, -2}, {0.4, 1.5},
                                      {0.5, 0.8}};
  // When the ends do not help, the weak rank correlation comes back unchanged, here about -0.03.
  EXPECT_EQ(SignTrend(flat), RankCorrelation(flat));
  EXPECT_FALSE(TellsSign(SignTrend(flat), flat.size()));
  std::vector<TIVPoint> contradicting = plateau;
  contradicting.back().Current = -0.0458;  // the ends now fall a little, the ranks still rise
  EXPECT_FALSE(TellsSign(SignTrend(contradicting), contradicting.size()));
}

std::vector<TIVPoint> Swapped(std::vector<TIVPoint> points) {
  for (TIVPoint& p : points) std::swap(p.Voltage, p.Current);
  return points;
}

// Together with Swapped this turns (V, I) into (-I, -V). Swapping a rising convex curve makes it
// concave, and negating both axes makes it convex again, so that row expects a diode's bend.
std::vector<TIVPoint> Negated(std::vector<TIVPoint> points) {
  for (TIVPoint& p : points) p.Current = -p.Current;
  return points;
}

const std::vector<TIVPoint> kLight = CurveOf(kLightCell, Steps(-0.2, 0.7, 19));
const std::vector<TIVPoint> kDark = CurveOf(kDarkCell, Steps(-0.2, 0.7, 19));

TEST(CurveShape, TheBendTellsSwappedColumns) {
  struct TRow {
    const char* Name;
    std::vector<TIVPoint> Points;  // Ketrano's convention, rising
    TBend Bend;
  };
  // A cell in reverse breakdown below -5 V: concave there, convex beyond 0 V.
  std::vector<TIVPoint> breakdown;
  for (const double v : Steps(-8, 0.7, 30)) {
    // The added term is about -1 A at -8 V, -0.05 A at -5 V and only -0.0003 A at 0 V, so the
    // diode's part keeps its shape.
    breakdown.push_back({v, CurveOf(kLightCell, {v})[0].Current - 0.05 * std::exp(-(v + 5))});
  }
  const std::vector<TRow> rows = {
      {"a_light_cell", kLight, TBend::Diode},
      {"a_dark_cell", kDark, TBend::Diode},
      {"stopping_before_voc", CurveOf(kLightCell, Steps(-0.2, 0.55, 16)), TBend::Diode},
      {"a_module", CurveOf({243, 1e-12, 0.04, 0.18, 720, 43.2, 298}, Steps(0, 27, 28)),
       TBend::Diode},
      {"a_light_cell_swapped", Swapped(kLight), TBend::Swapped},
      {"a_dark_cell_swapped", Swapped(kDark), TBend::Swapped},
      // The generator's convention swapped, in Ketrano's again: a diode's bend.
      {"a_light_cell_in_the_generators_convention_swapped", Negated(Swapped(Negated(kLight))),
       TBend::Diode},
      {"a_straight_line", {{0, -1}, {1, 0}, {2, 1}, {3, 2}, {4, 3}}, TBend::Unclear},
      {"a_breakdown_and_a_diode", breakdown, TBend::Unclear},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    // The bend is judged on rising curves only, so a row that does not rise is a mistake in the
    // table and stops the test.
    ASSERT_GT(RankCorrelation(row.Points), 0.9) << "rising";
    EXPECT_EQ(BendOf(row.Points), row.Bend) << "bow " << Bow(row.Points);
  }
  EXPECT_EQ(Bow({{0, 0}, {1, 1}, {1, 3}, {0, 2}}), 0) << "two voltages: no bend";
}

TEST(CurveShape, ADarkCurveDeliversNoPowerAndHasNoCurrentAtZeroVolts) {
  // Changes only points whose voltage equals the given one exactly; without such a point the curve
  // comes back as it was.
  const auto with = [](std::vector<TIVPoint> points, double voltage, double current) {
    for (TIVPoint& p : points) {
      if (p.Voltage == voltage) p.Current = current;
    }
    return points;
  };
  struct TRow {
    const char* Name;
    std::vector<TIVPoint> Points;
    bool Dark;
  };
  // Its photocurrent is about 35 µA, some ten thousand times the 3 nA offset that must still pass
  // as dark.
  const TCellParameters dimLight = {1, 1e-10, 3.5e-5, 0.5, 1000, 1.3, 300};  // 1/1000 sun
  const std::vector<TRow> rows = {
      {"a_light_cell", kLight, false},
      {"at_a_thousandth_of_a_sun", CurveOf(dimLight, Steps(-0.2, 0.7, 19)), false},
      {"light_in_reverse_bias_only", CurveOf(kLightCell, Steps(-1, 0, 11)), false},
      {"light_stopping_before_voc", CurveOf(kLightCell, Steps(0.1, 0.5, 9)), false},
      {"light_with_0_A_at_0_V", with(kLight, 0, 0), false},
      {"dark", kDark, true},
      {"dark_with_a_few_nA_at_0_V", with(kDark, 0, 3e-9), true},
      {"dark_with_minus_a_few_nA_at_0_V", with(kDark, 0, -3e-9), true},
      {"dark_noisy", testing_support::WithNoise(kDark, 2e-9), true},
      {"dark_forward_only", CurveOf(kDarkCell, Steps(0, 0.7, 15)), true},
      {"dark_without_0_V", CurveOf(kDarkCell, Steps(0.1, 0.7, 13)), true},
      {"dark_in_reverse_bias_only", CurveOf(kDarkCell, Steps(-1, -0.1, 10)), true},
      {"no_current_at_all", {{0, 0}, {1, 0}, {2, 0}}, false},
  };
  for (const TRow& row : rows) {
    EXPECT_EQ(IsDark(row.Points), row.Dark) << row.Name;
  }
}

TEST(CurveShape, TheOpenCircuitIsWhereTheCurrentTurnsNonNegativeInVoltageOrder) {
  EXPECT_TRUE(ReachesOpenCircuit(kLight));
  EXPECT_TRUE(ReachesOpenCircuit({{0.6, 0.01}, {0, -0.03}, {0.5, -0.01}}));
  // A current of -0.0 counts as non-negative, so a curve that ends exactly at 0 A reaches the open
  // circuit.
  EXPECT_TRUE(ReachesOpenCircuit({{0, -0.03}, {0.5, -0.0}}));
  EXPECT_FALSE(ReachesOpenCircuit(CurveOf(kLightCell, Steps(-0.2, 0.55, 16))));
  // In voltage order the currents are 0.03, 0.01, -0.01: a change of sign the wrong way does not
  // count.
  EXPECT_FALSE(ReachesOpenCircuit({{0.6, -0.01}, {0, 0.03}, {0.5, 0.01}}));
  // -0 V and 0 V are one voltage, their points in the given order.
  EXPECT_TRUE(ReachesOpenCircuit({{0.5, -0.01}, {0.0, -0.03}, {-0.0, 0.01}}));
  // In voltage order the currents are 0.01, -0.03, -0.01, which never turn non-negative after a
  // negative one. Above, the two points at 0 V come the other way round and give -0.03, 0.01. A
  // sort that is not stable could mix up the two cases.
  EXPECT_FALSE(ReachesOpenCircuit({{0.5, -0.01}, {-0.0, 0.01}, {0.0, -0.03}}));
}

TEST(CurveShape, ScansOfAVoltageThatTurnsBack) {
  const auto up = Steps(0, 0.6, 7), down = Steps(0.6, 0, 7);
  const auto joined = [](std::vector<std::vector<double>> parts) {
    std::vector<double> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  struct TRow {
    const char* Name;
    std::vector<double> Voltages;
    // Each scan is the index of its first point and whether its voltage rises; a sweep in one
    // direction gives an empty list. In the three-scan row the parts hold 7, 6 and 6 points, so
    // the scans start at 0, 7 and 13.
    std::vector<TScan> Scans;
  };
  const std::vector<TRow> rows = {
      {"one_way", up, {}},
      {"forward_then_reverse", joined({up, Steps(0.5, 0, 6)}), {{0, true}, {7, false}}},
      // The farthest voltage measured again begins the next scan.
      {"the_turning_voltage_twice", joined({up, down}), {{0, true}, {7, false}}},
      {"reverse_then_forward", joined({down, Steps(0.1, 0.6, 6)}), {{0, false}, {7, true}}},
      {"three_scans", joined({up, Steps(0.5, 0, 6), Steps(0.1, 0.6, 6)}),
       {{0, true}, {7, false}, {13, true}}},
      {"jitter_is_no_turn", {0, 0.1, 0.2, 0.15, 0.3, 0.4, 0.35, 0.5, 0.6, 0.55}, {}},
      {"a_turn_within_a_tenth_of_the_span", joined({up, {0.55, 0.545, 0.56, 0.57, 0.58}}), {}},
      {"a_second_scan_too_short", joined({up, {0.5, 0.4, 0.3, 0.2}}), {}},
      {"a_second_scan_of_too_few_voltages", joined({up, {0.4, 0.4, 0.3, 0.3, 0.3}}), {}},
      {"one_voltage", {0.1, 0.1, 0.1, 0.1, 0.1, 0.1}, {}},
      // A voltage logged 100 times too large is a wild point, not a turn: the points after it
      // rise as before.
      {"one_wild_voltage", joined({{0, 0.1, 0.2, 30, 0.3}, Steps(0.35, 0.6, 6)}), {}},
      {"one_wild_voltage_below_the_first", joined({{-0.1, -0.08, -0.06, -0.04, -3.6},
                                                   Steps(0, 0.6, 7)}), {}},
  };
  for (const TRow& row : rows) {
    // The rows fit 5 as the fewest points of a scan and 3 as its fewest distinct voltages: four
    // points after the turn are too few, and so are five points on two voltages.
    EXPECT_EQ(Scans(row.Voltages, 5, 3), row.Scans) << row.Name;
  }
}

TEST(CurveShape, DistinctValues) {
  EXPECT_EQ(DistinctCount({}), 0u);
  EXPECT_EQ(DistinctCount({0.3, 0.1, 0.3, 0.2, 0.1}), 3u);
  EXPECT_EQ(DistinctCount({0.0, -0.0, 1.0}), 2u);
}

}  // namespace
}  // namespace ketrano
