// The power-rating matrix: its pairs against pvlib's own listing, and a translated cell with
// figures at every one of them.
#include "core/rating_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "core/exact_figures.h"

namespace ketrano {
namespace {

// pvlib-python's fixture iec61853_conditions (tests/ivtools/sdm/test_pvsyst.py, BSD-3-Clause),
// as it writes it: irradiances [W/m^2] and temperatures [degrees C] side by side.
constexpr double kPvlibIrradiances[] = {100,  100,  200,  200,  400,  400,  400,  600,
                                        600,  600,  600,  800,  800,  800,  800,  1000,
                                        1000, 1000, 1000, 1100, 1100, 1100};
constexpr double kPvlibTemperatures[] = {15, 25, 15, 25, 15, 25, 50, 15, 25, 50, 75,
                                         15, 25, 50, 75, 15, 25, 50, 75, 25, 50, 75};

TEST(RatingGrid, IsTheStandardsMatrix) {
  static_assert(std::size(kPvlibIrradiances) == std::size(kPvlibTemperatures));
  std::set<std::pair<double, double>> pvlib, ours;
  for (std::size_t i = 0; i < std::size(kPvlibIrradiances); ++i) {
    pvlib.insert({kPvlibIrradiances[i], kPvlibTemperatures[i]});
  }
  for (const TRatingPoint& p : kRatingGrid) ours.insert({p.Irradiance, p.Celsius});
  EXPECT_EQ(ours.size(), kRatingGrid.size()) << "a pair appears twice";
  EXPECT_EQ(ours, pvlib);
}

// 25 degrees C is 298.15 K as pvlib converts it (the double nearest 298.15), and the grid holds
// the standard test conditions.
TEST(RatingGrid, HoldsTheStandardTestConditionsInKelvin) {
  const auto standard = std::find_if(kRatingGrid.begin(), kRatingGrid.end(), [](const auto& p) {
    const TConditions c = ConditionsOf(p);
    return c.Irradiance == kStandardTestConditions.Irradiance &&
           c.Temperature == kStandardTestConditions.Temperature;
  });
  EXPECT_NE(standard, kRatingGrid.end());
  EXPECT_EQ(kStandardTestConditions.Temperature, 298.15);
  EXPECT_EQ(ConditionsOf({600, 75}).Temperature, 348.15);
  EXPECT_EQ(ConditionsOf({600, 15}).Temperature, 288.15);
}

// A silicon cell rated at the standard conditions has a cell and its figures at every point;
// its power rises with the irradiance and falls with the temperature.
TEST(RatingGrid, EveryPointGivesFigures) {
  const TCellParameters reference = {4, 1e-12, 0.035, 0.5, 5000, 1.3, 298.15};
  const TDeSotoCoefficients coefficients = {AlphaFromPercent(0.05, reference.Jph)};
  std::vector<std::pair<TRatingPoint, double>> powers;
  for (const TRatingPoint& p : kRatingGrid) {
    const TTranslation t = TranslateCell(reference, coefficients, ConditionsOf(p));
    ASSERT_TRUE(t.Cell.has_value()) << p.Irradiance << " W/m^2, " << p.Celsius << " C";
    const std::optional<TExactFigures> f = ExactFigures(*t.Cell);
    ASSERT_TRUE(f.has_value()) << p.Irradiance << " W/m^2, " << p.Celsius << " C";
    powers.push_back({p, f->Pmax});
  }
  for (const auto& [a, pa] : powers) {
    for (const auto& [b, pb] : powers) {
      if (a.Celsius == b.Celsius && a.Irradiance < b.Irradiance) {
        EXPECT_LT(pa, pb) << a.Celsius << " C: " << a.Irradiance << " and " << b.Irradiance;
      }
      if (a.Irradiance == b.Irradiance && a.Celsius < b.Celsius) {
        EXPECT_GT(pa, pb) << a.Irradiance << " W/m^2: " << a.Celsius << " and " << b.Celsius;
      }
    }
  }
}

}  // namespace
}  // namespace ketrano
