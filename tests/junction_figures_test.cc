// The figures from the junction's voltage against the quad solution (quad_cell.h) and against
// the figures by TOMS 748, which they match to within a few units in the last place.
#include "core/junction_figures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "core/exact_figures.h"
#include "core/parameters.h"
#include "tests/quad_cell.h"
#include "tests/support/figure_cases.h"
#include "tests/support/random_cells.h"

namespace ketrano {
namespace {

using testing_support::kFiguresCases;
using testing_support::QuadFigures;
using testing_support::TFiguresCase;
using testing_support::TQuad;
using testing_support::TQuadFigures;

constexpr double kInf = std::numeric_limits<double>::infinity();

std::optional<TExactFigures> JunctionFiguresOf(const TCellParameters& cell) {
  return JunctionFigures(TExactCurve(CircuitOf(cell)), kStandardPowerDensity * cell.S);
}

// Each of the nine against the quad solution, to 2^-46 relative (the largest error seen is
// 2^-48, on the random cells below): the roots are the iteration's to a unit or two in their
// last place, and ln Io's rounding, |ln Io| units of 2^-53, moves the figures less than that.
void ExpectMatchesQuad(const std::string& name, const TCellParameters& cell,
                       const TExactFigures& f) {
  const TQuadFigures quad = QuadFigures(cell);
  const struct {
    const char* Figure;
    double Value;
    TQuad Reference;
  } rows[] = {
      {"Voc", f.Voc, quad.Voc},
      {"Isc", f.Isc, quad.Isc},
      {"Pmax", f.Pmax, quad.Pmax},
      {"FF", f.FF, quad.Pmax / (quad.Voc * quad.Isc)},
      {"eta", f.Eta, quad.Pmax * 100 / (TQuad(kStandardPowerDensity) * cell.S)},
      {"Vmp", f.Vmp, quad.Vmp},
      {"Imp", f.Imp, quad.Imp},
      {"Roc", f.Roc, quad.Roc},
      {"Rsc", f.Rsc, quad.Rsc},
  };
  for (const auto& row : rows) {
    EXPECT_LE(std::fabs(static_cast<double>((row.Value - row.Reference) / row.Reference)),
              0x1p-46)
        << name << " " << row.Figure << ": " << row.Value << " against "
        << static_cast<double>(row.Reference);
  }
}

class JunctionFiguresCase : public testing::TestWithParam<TFiguresCase> {};

TEST_P(JunctionFiguresCase, MatchTheQuadSolution) {
  const std::optional<TExactFigures> figures = JunctionFiguresOf(GetParam().Cell);
  ASSERT_TRUE(figures.has_value());
  ExpectMatchesQuad(GetParam().Name, GetParam().Cell, *figures);
}

INSTANTIATE_TEST_SUITE_P(Cells, JunctionFiguresCase, testing::ValuesIn(kFiguresCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Cells drawn across many decades, among them saturation currents above the photocurrent and
// series resistances of 10^4 ohm, all of which the window's rules accept.
TEST(JunctionFigures, WideCellsMatchTheQuadSolution) {
  std::mt19937_64 random(41);
  using testing_support::LogUniform;
  constexpr int kCells = 80;
  for (int i = 0; i < kCells; ++i) {
    TCellParameters cell;
    cell.S = LogUniform(random, 1e-4, 1e4);
    cell.Jo = LogUniform(random, 1e-30, 1e-3);
    cell.Jph = LogUniform(random, 1e-6, 10);
    cell.Rs = i % 5 == 0 ? 0 : LogUniform(random, 1e-8, 1e4);
    cell.Rsh = i % 7 == 0 ? kInf : LogUniform(random, 1e-2, 1e12);
    cell.n = testing_support::Uniform(random, 1, 2);
    cell.T = LogUniform(random, 10, 3000);
    ASSERT_FALSE(ValidateParameters(cell).has_value());
    const std::optional<TExactFigures> figures = JunctionFiguresOf(cell);
    ASSERT_TRUE(figures.has_value()) << "cell " << i;
    ExpectMatchesQuad("cell " + std::to_string(i), cell, *figures);
  }
}

// On wafer cells the two searches' figures differ by a few units in their last places: the
// seven by at most 2^-48 relative (the largest difference seen over 4*10^5 cells is 2.1e-15,
// FF's; Voc's 6.7e-16), the slopes by at most 2^-44 (TOMS 748's Roc takes Voc's error times
// Voc/a from the diode's exponential; the junction's forms it from rho exp(u_oc) = 1 + rho -
// gamma u_oc, which does not).
TEST(JunctionFigures, MatchTheBracketedSearchOnWaferCells) {
  std::mt19937_64 random(43);
  int identical = 0;
  constexpr int kCells = 20000;
  for (int i = 0; i < kCells; ++i) {
    const TCellParameters cell = testing_support::WaferCell(random);
    const TExactCurve curve(CircuitOf(cell));
    const std::optional<TExactFigures> junction =
        JunctionFigures(curve, kStandardPowerDensity * cell.S);
    const std::optional<TExactFigures> bracketed =
        ExactFiguresOf(curve, kStandardPowerDensity * cell.S);
    ASSERT_TRUE(junction.has_value() && bracketed.has_value()) << "cell " << i;
    const auto j = ExactOnlyFigureValues(*junction);
    const auto b = ExactOnlyFigureValues(*bracketed);
    identical += j[0] == b[0];
    for (std::size_t k = 0; k < j.size(); ++k) {
      const double bound = k < kExactFigures.size() ? 0x1p-48 : 0x1p-44;
      EXPECT_LE(std::fabs(j[k] - b[k]), bound * b[k])
          << "cell " << i << " " << FigureRow(kExactOnlyFigures[k]).Name;
    }
  }
  // Neither search is the other: their Voc agrees bit for bit in about a quarter of the cells.
  EXPECT_GT(identical, kCells / 10);
  EXPECT_LT(identical, kCells / 2);
}

// A cell that does not generate has no figures, nor one whose ratios leave the double range
// or whose figures lie below the normal range.
TEST(JunctionFigures, AbsentWithoutFiguresTheDoublesHold) {
  const struct {
    const char* Name;
    TCellParameters Cell;
  } cases[] = {
      {"dark", {4, 1e-12, 0, 0.5, 5000, 1.3, 298}},
      {"negative_Jph", {4, 1e-12, -0.01, 0.5, 5000, 1.3, 298}},
      {"no_diode", {4, 0, 0.035, 0.5, 5000, 1.3, 298}},
      {"temperature_not_a_number", {4, 1e-12, 0.035, 0.5, 5000, 1.3, std::nan("")}},
      // Io / Iph = 1e338 overflows.
      {"saturation_current_1e338_photocurrents", {4, 1e308, 1e-30, 0.5, 5000, 1.3, 298}},
      // Voc ~ 1e-301 V and Isc ~ 3e-301 A: Pmax lies far below the double range.
      {"shunt_shorts_the_cell", {4, 1e-12, 0.035, 0.5, 1e-300, 1.3, 298}},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(JunctionFiguresOf(c.Cell).has_value()) << c.Name;
  }
  EXPECT_TRUE(JunctionFiguresOf({4, 1e-12, 0.035, 0.5, 5000, 1.3, 298}).has_value());
}

}  // namespace
}  // namespace ketrano
