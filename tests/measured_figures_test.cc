#include "core/measured_figures.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace ketrano {
namespace {

struct TFiguresCase {
  const char* Name;
  std::vector<TIVPoint> Points;
  double S;
  // Worked by hand from the points.
  std::optional<double> Voc, Isc, Pmax, Vmp, Imp;
};

class MeasuredFigures : public testing::TestWithParam<TFiguresCase> {};

TEST_P(MeasuredFigures, ReadOffThePoints) {
  const TFiguresCase& c = GetParam();
  const TMeasuredFigures f = ::ketrano::MeasuredFigures(c.Points, c.S);
  const auto expectFigure = [](const char* name, const std::optional<double>& value,
                               const std::optional<double>& expected) {
    ASSERT_EQ(value.has_value(), expected.has_value()) << name;
    if (expected) {
      EXPECT_DOUBLE_EQ(*value, *expected) << name;
    }
  };
  expectFigure("Voc", f.Voc, c.Voc);
  expectFigure("Isc", f.Isc, c.Isc);
  expectFigure("Pmax", f.Pmax, c.Pmax);
  expectFigure("Vmp", f.Vmp, c.Vmp);
  expectFigure("Imp", f.Imp, c.Imp);
  const std::optional<double> ff =
      c.Pmax && c.Voc && c.Isc ? std::optional<double>(*c.Pmax / (*c.Voc * *c.Isc)) : std::nullopt;
  expectFigure("FF", f.FF, ff);
  const std::optional<double> eta =
      c.Pmax ? std::optional<double>(*c.Pmax * 100 / (0.1 * c.S)) : std::nullopt;
  expectFigure("eta", f.Eta, eta);
}

INSTANTIATE_TEST_SUITE_P(
    Curves, MeasuredFigures,
    testing::Values(
        // Isc halfway between -1 and -0.9 A; Voc halfway between 0.3 V and 0.5 V; the largest
        // power 0.15 W at 0.3 V.
        TFiguresCase{"interpolated",
                     {{-0.1, -1.0}, {0.1, -0.9}, {0.3, -0.5}, {0.5, 0.5}},
                     2, 0.4, 0.95, 0.15, 0.3, 0.5},
        TFiguresCase{"in_any_order",
                     {{0.5, 0.5}, {0.1, -0.9}, {-0.1, -1.0}, {0.3, -0.5}},
                     2, 0.4, 0.95, 0.15, 0.3, 0.5},
        // Two points at 0 V: their mean. The crossing meets a current of exactly 0 at 0.5 V.
        TFiguresCase{"points_at_zero_volts",
                     {{0, -1.0}, {0, -0.8}, {0.2, -0.6}, {0.4, -0.5}, {0.5, 0}},
                     1, 0.5, 0.9, 0.2, 0.4, 0.5},
        // 0 V below the first point: no Isc and so no FF.
        TFiguresCase{"zero_volts_outside",
                     {{0.1, -0.9}, {0.3, -0.5}, {0.5, 0.5}},
                     1, 0.4, std::nullopt, 0.15, 0.3, 0.5},
        // The current never reaches 0: no Voc and no FF; Pmax from the last point.
        TFiguresCase{"no_crossing",
                     {{-0.1, -1.0}, {0.1, -0.9}, {0.3, -0.5}},
                     1, std::nullopt, 0.95, 0.15, 0.3, 0.5},
        // The first crossing counts; at one voltage twice, Voc is that voltage.
        TFiguresCase{"noisy_crossing",
                     {{0, -1.0}, {0.4, -0.2}, {0.4, 0.1}, {0.45, -0.05}, {0.5, 0.3}},
                     1, 0.4, 1.0, 0.08, 0.4, 0.2},
        // No point with V > 0 and I < 0: no Pmax, FF or eta.
        TFiguresCase{"no_generating_point",
                     {{-0.2, -1.0}, {0, -0.5}, {0.1, 0.2}},
                     1, 0.1 * 0.5 / 0.7, 0.5, std::nullopt, std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.Name); });

// Each figure by its id is its own member, and there is one exactly for the measured set.
TEST(MeasuredFigure, ByIdIsItsMemberForTheMeasuredSetAlone) {
  const TMeasuredFigures f{.Voc = 1, .Isc = 2, .Pmax = 3, .FF = 4, .Eta = 5, .Vmp = 6, .Imp = 7};
  const struct {
    TFigureId Id;
    std::optional<double> Value;
  } cases[] = {{TFigureId::Voc, 1}, {TFigureId::Isc, 2}, {TFigureId::Pmax, 3},
               {TFigureId::FF, 4},  {TFigureId::Eta, 5}, {TFigureId::Vmp, 6},
               {TFigureId::Imp, 7}, {TFigureId::Roc, std::nullopt},
               {TFigureId::Rsc, std::nullopt}};
  ASSERT_EQ(std::size(cases), kFigureCount);
  for (const auto& c : cases) {
    const TFigure& row = FigureRow(c.Id);
    EXPECT_EQ(MeasuredFigure(f, c.Id), c.Value) << row.Name;
    EXPECT_EQ(c.Value.has_value(), (row.Sets & kMeasuredFigure) != 0) << row.Name;
  }
}

}  // namespace
}  // namespace ketrano
