// A cell's exact figures against an independent solution in quad precision (quad_cell.h).
#include "core/exact_figures.h"

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "core/parameters.h"
#include "tests/quad_cell.h"
#include "tests/support/figure_cases.h"
#include "tests/support/random_cells.h"
#include "tests/support/reference_table.h"

namespace ketrano {
namespace {

using testing_support::QuadFigures;
using testing_support::TQuad;
using testing_support::TQuadFigures;
using testing_support::kFiguresCases;
using testing_support::TFiguresCase;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class ExactFigures : public testing::TestWithParam<TFiguresCase> {};

// Every figure within 2^-47 (7.1e-15) relative of the quad solution, the slopes within 2^-40
// (9e-13). The roots are found in the junction's voltage, where the current and the voltage are
// explicit; what remains is their rounding near Voc and at the maximum power point (the largest
// error seen, here and in the random cells below, is 1.6e-15, Pmax's). Roc carries Voc's error
// times Voc/a, the exponent's sensitivity.
TEST_P(ExactFigures, MatchTheQuadSolution) {
  const TCellParameters& cell = GetParam().Cell;
  const std::optional<TExactFigures> figures = ::ketrano::ExactFigures(cell);
  ASSERT_TRUE(figures.has_value());
  const TQuadFigures quad = QuadFigures(cell);
  const auto expectNear = [](const char* name, double value, TQuad reference,
                             double tolerance = 0x1p-47) {
    EXPECT_LE(std::fabs(static_cast<double>((value - reference) / reference)), tolerance)
        << name << ": " << value << " against " << static_cast<double>(reference);
  };
  expectNear("Voc", figures->Voc, quad.Voc);
  expectNear("Isc", figures->Isc, quad.Isc);
  expectNear("Pmax", figures->Pmax, quad.Pmax);
  expectNear("Vmp", figures->Vmp, quad.Vmp);
  expectNear("Imp", figures->Imp, quad.Imp);
  expectNear("FF", figures->FF, quad.Pmax / (quad.Voc * quad.Isc));
  expectNear("eta", figures->Eta, quad.Pmax * 100 / (TQuad(0.1) * cell.S));
  expectNear("Roc", figures->Roc, quad.Roc, 0x1p-40);
  expectNear("Rsc", figures->Rsc, quad.Rsc, 0x1p-40);
}

INSTANTIATE_TEST_SUITE_P(Cells, ExactFigures, testing::ValuesIn(kFiguresCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A cell that does not generate, or whose parameters lie outside the model, has no figures.
TEST(ExactFiguresAbsent, ForCellsThatDoNotGenerate) {
  const TCellParameters lab = {4, 1e-12, 0.035, 0.5, 5000, 1.3, 298};
  const struct {
    const char* Name;
    double TCellParameters::*Member;
    double Value;
  } cases[] = {
      {"dark", &TCellParameters::Jph, 0},        {"negative_Jph", &TCellParameters::Jph, -0.01},
      {"no_diode", &TCellParameters::Jo, 0},     {"negative_Jo", &TCellParameters::Jo, -1e-12},
      {"no_area", &TCellParameters::S, 0},       {"NaN_area", &TCellParameters::S, kNaN},
      {"negative_Rs", &TCellParameters::Rs, -1}, {"infinite_Rs", &TCellParameters::Rs, kInf},
      {"no_shunt_resistance", &TCellParameters::Rsh, 0},
      {"zero_ideality", &TCellParameters::n, 0}, {"infinite_T", &TCellParameters::T, kInf},
      {"infinite_Jph", &TCellParameters::Jph, kInf},
      // Voc ~ 1e-301 V and Isc ~ 3e-301 A: Pmax lies far below the double range.
      {"shunt_shorts_the_cell", &TCellParameters::Rsh, 1e-300},
  };
  for (const auto& c : cases) {
    TCellParameters cell = lab;
    cell.*c.Member = c.Value;
    EXPECT_FALSE(::ketrano::ExactFigures(cell).has_value()) << c.Name;
  }
  EXPECT_TRUE(::ketrano::ExactFigures(lab).has_value());
}

// Cells drawn across many decades, every one that the window's rules accept: each has figures
// that describe a power quadrant (0 < Vmp < Voc, 0 < Imp <= Isc, FF <= 1) and match the quad
// solution. A floor on how many had figures keeps the comparison from passing empty.
TEST(ExactFiguresRandom, WideCellsMatchTheQuadSolution) {
  std::mt19937_64 random(17);
  const auto logUniform = [&](double lo, double hi) {
    return std::exp(std::uniform_real_distribution<double>(std::log(lo), std::log(hi))(random));
  };
  int compared = 0;
  constexpr int kCells = 60;
  for (int i = 0; i < kCells; ++i) {
    TCellParameters cell;
    cell.S = logUniform(1e-4, 1e4);
    cell.Jo = logUniform(1e-30, 1e-3);
    cell.Jph = logUniform(1e-6, 10);
    cell.Rs = i % 5 == 0 ? 0 : logUniform(1e-8, 1e4);
    cell.Rsh = logUniform(1e-2, 1e12);
    cell.n = std::uniform_real_distribution<double>(1, 2)(random);
    cell.T = logUniform(10, 3000);
    ASSERT_FALSE(ValidateParameters(cell).has_value());
    const auto figures = ::ketrano::ExactFigures(cell);
    if (!figures) continue;
    ++compared;
    EXPECT_LT(figures->Vmp, figures->Voc);
    EXPECT_LE(figures->Imp, figures->Isc);
    EXPECT_LE(figures->FF, 1);
    const TQuadFigures quad = QuadFigures(cell);
    for (const auto& [name, value, reference] :
         {std::tuple{"Voc", figures->Voc, quad.Voc}, std::tuple{"Isc", figures->Isc, quad.Isc},
          std::tuple{"Pmax", figures->Pmax, quad.Pmax}}) {
      EXPECT_LE(std::fabs(static_cast<double>((value - reference) / reference)), 0x1p-47)
          << name << " of cell " << i << ": " << value << " against "
          << static_cast<double>(reference);
    }
  }
  EXPECT_GE(compared, kCells * 3 / 4);
}

// Cells far outside the usual ranges, each with figures that are normal doubles (stored
// references at 500 digits, tests/data/make_exact_references.py): a saturation current of
// 1e100 A/cm^2, whose diode acts as a plain resistor, a photocurrent of 1e-30 A/cm^2, 1e300 K,
// areas of 1e-30 and 1e30 cm^2, ... Each figure within 2^-40 relative: the saturation current
// enters as ln Io, whose rounding (|ln Io| units of 2^-53, 230 for 1e100 A/cm^2) moves the
// figures of a diode that acts as a resistor by as much relative. A slope beyond the double range
// is +inf.
TEST(ExactFiguresExtreme, MatchStoredReferences) {
  const testing_support::TReferenceTable table(KETRANO_TEST_DATA_DIR "/extreme_figures.csv");
  ASSERT_GE(table.Size(), 10u);
  for (std::size_t row = 0; row < table.Size(); ++row) {
    const std::string& name = table.Text(row, "cell");
    const std::optional<TExactFigures> figures = ::ketrano::ExactFigures(table.Cell(row));
    ASSERT_TRUE(figures.has_value()) << name;
    const auto values = ExactOnlyFigureValues(*figures);
    for (std::size_t i = 0; i < kExactOnlyFigures.size(); ++i) {
      const std::string column(FigureRow(kExactOnlyFigures[i]).Name);
      const double reference = table.Number(row, column);
      if (reference > DBL_MAX) {
        EXPECT_EQ(values[i], kInf) << name << " " << column;
        continue;
      }
      EXPECT_LE(std::fabs(values[i] - reference), 0x1p-40 * reference)
          << name << " " << column << ": " << values[i] << " against " << reference;
    }
  }
}

// The figures the outputs print (by the junction's voltage) are nearer the quad solution than
// those of TOMS 748 on the current by Lambert W, which leaves up to 1.2e-13 of Pmax on laboratory
// cells with a large Rs: within 2^-47 for wafer cells and laboratory cells over wider ranges (Rs
// up to 50 ohm, Rsh down to 10 ohm).
TEST(ExactFiguresRealistic, MatchTheQuadSolution) {
  std::mt19937_64 random(29);
  for (int i = 0; i < 100; ++i) {
    const TCellParameters cell = i % 2 == 0 ? testing_support::WaferCell(random)
                                            : testing_support::RealisticCell(random);
    const std::optional<TExactFigures> figures = ::ketrano::ExactFigures(cell);
    ASSERT_TRUE(figures.has_value()) << "cell " << i;
    const TQuadFigures quad = QuadFigures(cell);
    for (const auto& [name, value, reference] :
         {std::tuple{"Voc", figures->Voc, quad.Voc}, std::tuple{"Isc", figures->Isc, quad.Isc},
          std::tuple{"Pmax", figures->Pmax, quad.Pmax}, std::tuple{"Vmp", figures->Vmp, quad.Vmp},
          std::tuple{"Imp", figures->Imp, quad.Imp}}) {
      EXPECT_LE(std::fabs(static_cast<double>((value - reference) / reference)), 0x1p-47)
          << name << " of cell " << i << ": " << value << " against "
          << static_cast<double>(reference);
    }
  }
}

// Each figure of the list comes from its own member.
TEST(ExactFigureValues, FollowTheirLists) {
  const TExactFigures f{1, 2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_EQ(ExactFigureValues(f), (std::array<double, 7>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(ExactOnlyFigureValues(f), (std::array<double, 9>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

}  // namespace
}  // namespace ketrano
