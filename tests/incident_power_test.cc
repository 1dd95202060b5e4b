// The incident power density is an input of every set of figures: η is referred to it, 0.1
// W/cm^2 unless told otherwise, and no other figure depends on it. Densities a power of two
// from the standard one give η exactly that factor apart: the doubles of 0.05, 0.1 and 0.2 are
// powers of two apart, and so are the products and quotients η is formed of, in double and in
// extended precision alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cell_model.h"
#include "core/exact_figures.h"
#include "core/measured_figures.h"
#include "core/physical_constants.h"

namespace ketrano {
namespace {

struct TDensityRow {
  const char* Name;
  double Density;    // W/cm^2
  double EtaFactor;  // η at this density over η at the standard one
};

const TDensityRow kDensityRows[] = {
    {"standard", kStandardPowerDensity, 1},
    {"half_sun", 0.05, 2},
    {"two_suns", 0.2, 0.5},
};

const TCellParameters kCell = {0.5, 1e-13, 0.01, 10, 50000, 1, 300};
// Points of a cell of 0.5 cm^2 with its maximum power at 0.4 V.
const std::vector<TIVPoint> kPoints = {
    {-0.1, -0.0052}, {0.2, -0.005}, {0.4, -0.0045}, {0.5, -0.002}, {0.6, 0.003}};

class IncidentPower : public testing::TestWithParam<TDensityRow> {};

TEST_P(IncidentPower, ScalesTheRunsEtaAlone) {
  const TDensityRow& row = GetParam();
  TCellResults standard(kCell), given(kCell, {}, row.Density);
  for (const TIVPoint& point : kPoints) {
    standard.Accept(point);
    given.Accept(point);
  }
  standard.Finish();
  given.Finish();
  for (const TResultKind kind : kResultOrder) {
    const double value = *given.Result(kind).Value;
    const double expected = *standard.Result(kind).Value;
    if (kind == TResultKind::Eta) {
      EXPECT_EQ(value, expected * row.EtaFactor);
    } else {
      EXPECT_EQ(value, expected) << ResultName(kind);
    }
  }
}

TEST_P(IncidentPower, ScalesTheExactEtaAlone) {
  const TDensityRow& row = GetParam();
  const TExactFigures standard = *ExactFigures(kCell);
  const TExactFigures given = *ExactFigures(kCell, row.Density);
  EXPECT_EQ(given.Eta, standard.Eta * row.EtaFactor);
  EXPECT_EQ(given.Voc, standard.Voc);
  EXPECT_EQ(given.Isc, standard.Isc);
  EXPECT_EQ(given.Pmax, standard.Pmax);
  EXPECT_EQ(given.FF, standard.FF);
}

TEST_P(IncidentPower, ScalesTheMeasuredEtaAlone) {
  const TDensityRow& row = GetParam();
  const TMeasuredFigures standard = MeasuredFigures(kPoints, kCell.S);
  const TMeasuredFigures given = MeasuredFigures(kPoints, kCell.S, row.Density);
  EXPECT_EQ(*given.Eta, *standard.Eta * row.EtaFactor);
  EXPECT_EQ(given.Voc, standard.Voc);
  EXPECT_EQ(given.Isc, standard.Isc);
  EXPECT_EQ(given.Pmax, standard.Pmax);
  EXPECT_EQ(given.FF, standard.FF);
}

INSTANTIATE_TEST_SUITE_P(Densities, IncidentPower, testing::ValuesIn(kDensityRows),
                         [](const auto& info) { return std::string(info.param.Name); });

// The standard density as the figures use it: η = Pmax * 100 / (0.1 W/cm^2 * S), Pmax = 0.4 V *
// 0.0045 A.
TEST(IncidentPower, StandardEtaOfThePoints) {
  EXPECT_DOUBLE_EQ(*MeasuredFigures(kPoints, kCell.S).Eta, 0.4 * 0.0045 * 100 / (0.1 * 0.5));
}

}  // namespace
}  // namespace ketrano
