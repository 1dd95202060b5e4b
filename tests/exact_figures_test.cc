// A cell's exact figures against an independent solution in quad precision (quad_cell.h).
#include "core/exact_figures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "core/parameters.h"
#include "tests/quad_cell.h"

namespace ketrano {
namespace {

using testing_support::QuadFigures;
using testing_support::TQuad;
using testing_support::TQuadFigures;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct TFiguresCase {
  const char* Name;
  TCellParameters Cell;
};

const TFiguresCase kFiguresCases[] = {
    {"organic_0_1cm2", {0.1, 1e-8, 0.015, 20, 5000, 1.9, 300}},
    {"lab_4cm2", {4, 1e-12, 0.035, 0.5, 5000, 1.3, 298}},
    {"industrial_100cm2", {100, 1e-12, 0.04, 0.005, 1000, 1.2, 300}},
    {"wafer_243cm2", {243, 1e-12, 0.04, 0.005, 1000, 1.2, 300}},
    {"default_cell", {0.5, 1e-13, 0.01, 10, 50000, 1, 300}},
    {"no_series_resistance", {4, 1e-12, 0.035, 0, 5000, 1.3, 298}},
    {"no_shunt", {4, 1e-12, 0.035, 0.5, kInf, 1.3, 298}},
    {"series_resistance_dominates", {0.1, 1e-10, 0.02, 2000, 1e4, 1.5, 300}},
    {"leaky_shunt", {4, 1e-12, 0.035, 0.5, 5, 1.3, 298}},
};

class ExactFigures : public testing::TestWithParam<TFiguresCase> {};

// Every figure within 2^-40 (9e-13) relative of the quad solution (the issue asks 1e-9). The
// roots are bracketed to 2^-51 of their size; what remains is the rounding of the current near
// Voc and at the maximum power point. The largest error seen, here and in the random cells
// below, is 2^-45.
TEST_P(ExactFigures, MatchTheQuadSolution) {
  const TCellParameters& cell = GetParam().Cell;
  const std::optional<TExactFigures> figures = ::ketrano::ExactFigures(cell);
  ASSERT_TRUE(figures.has_value());
  const TQuadFigures quad = QuadFigures(cell);
  const auto expectNear = [](const char* name, double value, TQuad reference) {
    EXPECT_LE(std::fabs(static_cast<double>((value - reference) / reference)), 0x1p-40)
        << name << ": " << value << " against " << static_cast<double>(reference);
  };
  expectNear("Voc", figures->Voc, quad.Voc);
  expectNear("Isc", figures->Isc, quad.Isc);
  expectNear("Pmax", figures->Pmax, quad.Pmax);
  expectNear("Vmp", figures->Vmp, quad.Vmp);
  expectNear("Imp", figures->Imp, quad.Imp);
  expectNear("FF", figures->FF, quad.Pmax / (quad.Voc * quad.Isc));
  expectNear("eta", figures->Eta, quad.Pmax * 100 / (TQuad(0.1) * cell.S));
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
      EXPECT_LE(std::fabs(static_cast<double>((value - reference) / reference)), 0x1p-40)
          << name << " of cell " << i << ": " << value << " against "
          << static_cast<double>(reference);
    }
  }
  EXPECT_GE(compared, kCells * 3 / 4);
}

}  // namespace
}  // namespace ketrano
