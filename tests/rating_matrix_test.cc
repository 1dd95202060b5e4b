// The power matrix: a cell translated to every point of a grid, against pvlib's translation and
// single-diode figures stored in tests/data/desoto_pvlib.csv; the temperature coefficients
// against the analytic slopes of a cell whose Isc and Voc have closed forms, and against a fine
// difference of our own; the texts' refusals and the grid's text.

#include "report/rating_matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/rating_grid.h"
#include "tests/support/reference_table.h"

namespace ketrano {
namespace {

using testing_support::TReferenceRow;
using testing_support::TReferenceTable;

constexpr double kInf = std::numeric_limits<double>::infinity();

TCoefficientValues CoefficientsOf(const TReferenceRow& row) {
  TCoefficientValues values;
  values.Coefficients = {row.Number("alpha"), row.Number("Eg_ref"), row.Number("dEgdT"),
                         row.Number("G_ref")};
  values.AlphaGiven = true;
  return values;
}

// Every point of the IEC 61853-1 grid for pvlib's 20 reference cells (at 298.15 K and
// 1000 W/m^2): Voc, Isc and Pmax within 1e-9 of pvlib's, Vmp and Imp within 1e-6 (the flat top of
// the power leaves the maximum's place to the square root of the precision), and eta equal to
// pvlib's Pmax / (G S) to 1e-9, since the same light refers both.
TEST(RatingMatrix, GridAgainstPvlib) {
  const TReferenceTable table(KETRANO_TEST_DATA_DIR "/desoto_pvlib.csv");
  std::size_t compared = 0;
  for (std::size_t first = 0; first < table.Rows().size(); first += 28) {
    const TReferenceRow& head = table.Rows()[first];
    const TCellParameters reference{head.Number("S"),   head.Number("Jo"),  head.Number("Jph"),
                                    head.Number("Rs"),  head.Number("Rsh"), head.Number("n"),
                                    head.Number("T_ref")};
    const TMatrixReport matrix =
        RatingMatrixOf(reference, CoefficientsOf(head), RatingGridConditions());
    ASSERT_EQ(matrix.Points.size(), kRatingGrid.size());
    for (const TMatrixPoint& point : matrix.Points) {
      for (std::size_t r = first; r < first + 28 && r < table.Rows().size(); ++r) {
        const TReferenceRow& row = table.Rows()[r];
        if (row.Number("G") != point.Conditions.Irradiance ||
            row.Number("T") != point.Conditions.Temperature) {
          continue;
        }
        SCOPED_TRACE(std::to_string(first) + " at " + row.Text("G") + ", " + row.Text("T"));
        ASSERT_TRUE(point.Exact.has_value());
        const TExactFigures& f = *point.Exact;
        EXPECT_NEAR(f.Voc, row.Number("Voc"), 1e-9 * row.Number("Voc"));
        EXPECT_NEAR(f.Isc, row.Number("Isc"), 1e-9 * row.Number("Isc"));
        EXPECT_NEAR(f.Pmax, row.Number("Pmax"), 1e-9 * row.Number("Pmax"));
        EXPECT_NEAR(f.Vmp, row.Number("Vmp"), 1e-6 * row.Number("Vmp"));
        EXPECT_NEAR(f.Imp, row.Number("Imp"), 1e-6 * row.Number("Imp"));
        // [%]: W over (W/m^2 * 1e-4 m^2/cm^2 * cm^2).
        const double eta = 100 * row.Number("Pmax") / (row.Number("G") * 1e-4 * row.Number("S"));
        EXPECT_NEAR(f.Eta, eta, 1e-9 * eta);
        ++compared;
      }
    }
    // eta relative to the standard test conditions' eta, which is exactly 1 there.
    for (const TMatrixPoint& point : matrix.Points) {
      if (point.Conditions.Irradiance == 1000 && point.Conditions.Temperature == 298.15) {
        EXPECT_EQ(point.RelativeEta, 1.0);
      }
    }
  }
  EXPECT_EQ(compared, 20 * kRatingGrid.size()) << "every cell at every point of the grid";
}

// A cell without Rs and shunt at the reference light: Isc = Jph S, linear in T, and
// Voc = n k T/q ln(Jph/Jo + 1), both slopes known in closed form. The five-point difference
// holds them to 1e-9 (its error lies near 1e-12 of the slope: rating_matrix.h); Pmax, which has
// no closed form, to a central difference of h = 0.01 K (error h^2 F''' / 6, near 1e-8).
TEST(RatingMatrix, TemperatureCoefficients) {
  const TCellParameters reference{4, 1e-12, 0.035, 0, kInf, 1.2, 310};
  TCoefficientValues coefficients;
  coefficients.Coefficients.Alpha = 2e-5;
  coefficients.AlphaGiven = true;
  const TMatrixReport matrix = RatingMatrixOf(reference, coefficients, RatingGridConditions());
  ASSERT_TRUE(matrix.Standard.has_value());
  const double t = kCoefficientConditions.Temperature, tRef = reference.T;
  const double kq = kBoltzmannConstant / kElementaryCharge;  // [eV/K]
  const TDeSotoCoefficients& c = coefficients.Coefficients;
  const double jph = reference.Jph + c.Alpha * (t - tRef);
  const double jo = TranslateCell(reference, c, kCoefficientConditions).Cell->Jo;
  const double vt = reference.n * kq * t;
  const double x = jph / jo;
  const double dLnJo = 3 / t + c.BandGap * (1 - c.BandGapSlope * tRef) / (kq * t * t);
  const double dVoc =
      vt / t * std::log1p(x) + vt * x / (1 + x) * (c.Alpha / jph - dLnJo);
  const double dIsc = c.Alpha * reference.S;
  const auto& coefficient = [&](TFigureId id) -> const TTemperatureCoefficient& {
    for (const TTemperatureCoefficient& k : matrix.TemperatureCoefficients) {
      if (k.Figure == id) return k;
    }
    ADD_FAILURE() << "no coefficient";
    return matrix.TemperatureCoefficients[0];
  };
  ASSERT_TRUE(coefficient(TFigureId::Isc).PerKelvin && coefficient(TFigureId::Voc).PerKelvin);
  EXPECT_NEAR(*coefficient(TFigureId::Isc).PerKelvin, dIsc, 1e-9 * dIsc);
  EXPECT_NEAR(*coefficient(TFigureId::Voc).PerKelvin, dVoc, 1e-9 * std::fabs(dVoc));
  EXPECT_LT(dVoc, 0) << "Voc falls with T";
  constexpr double h = 0.01;  // K
  const auto pmax = [&](double temperature) {
    const TConditions at{kReferenceIrradiance, temperature};
    return ExactFigures(*TranslateCell(reference, c, at).Cell)->Pmax;
  };
  const double dPmax = (pmax(t + h) - pmax(t - h)) / (2 * h);
  ASSERT_TRUE(coefficient(TFigureId::Pmax).PerKelvin);
  EXPECT_NEAR(*coefficient(TFigureId::Pmax).PerKelvin, dPmax, 1e-7 * std::fabs(dPmax));
  for (const TTemperatureCoefficient& k : matrix.TemperatureCoefficients) {
    ASSERT_TRUE(k.PercentPerKelvin.has_value());
    EXPECT_DOUBLE_EQ(*k.PercentPerKelvin,
                     100 * *k.PerKelvin / (*matrix.Standard).*ExactFigureMember(k.Figure));
  }
  EXPECT_FALSE(matrix.NoAlpha);
}

// The texts: the cell's first failure, then the coefficients'; none reaches the grid.
TEST(RatingMatrix, TextsRefused) {
  const TParameterTexts cell = StartTexts(TDecimalSeparator());
  TParameterTexts badCell = cell;
  badCell[3] = "-1";  // Rs
  TCoefficientTexts both;
  both[static_cast<std::size_t>(TCoefficient::Alpha)] = "1e-5";
  both[static_cast<std::size_t>(TCoefficient::AlphaPercent)] = "0.05";
  TCoefficientTexts noNumber;
  noNumber[static_cast<std::size_t>(TCoefficient::BandGap)] = "silicon";
  const struct {
    const char* Name;
    TParameterTexts Cell;
    TCoefficientTexts Coefficients;
    TErrorKind Kind;
    std::string Line;
  } cases[] = {
      {"cell_rule", badCell, {}, TErrorKind::Validation, " Rs エラー　"},
      {"both_alphas", cell, both, TErrorKind::Validation,
       "alpha and alpha_percent cannot both be given"},
      {"band_gap_no_number", cell, noNumber, TErrorKind::Conversion,
       "Eg: 'silicon' は浮動小数点数ではありません"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TMatrixReport matrix = RatingMatrix(c.Cell, c.Coefficients, RatingGridConditions());
    ASSERT_TRUE(matrix.Error.has_value());
    EXPECT_EQ(matrix.Error->Kind, c.Kind);
    EXPECT_EQ(ErrorLine(*matrix.Error), c.Line);
    EXPECT_TRUE(matrix.Points.empty());
  }
  // Without alpha the matrix says so; alpha in %/K is of the cell's own Jph.
  EXPECT_TRUE(RatingMatrix(cell, {}, RatingGridConditions()).NoAlpha);
  TCoefficientTexts percent;
  percent[static_cast<std::size_t>(TCoefficient::AlphaPercent)] = "0.05";
  const TMatrixReport withPercent = RatingMatrix(cell, percent, RatingGridConditions());
  ASSERT_TRUE(withPercent.Coefficients.has_value());
  EXPECT_DOUBLE_EQ(withPercent.Coefficients->Coefficients.Alpha, 0.05 / 100 * 0.01);
  EXPECT_FALSE(withPercent.NoAlpha);
}

// A point the translation refuses keeps its place, with the refusal and no figures.
TEST(RatingMatrix, RefusedPointKeepsItsPlace) {
  const TMatrixReport matrix = RatingMatrix(StartTexts(TDecimalSeparator()), {},
                                            {{1000, 298.15}, {-5, 298.15}, {500, 320}});
  ASSERT_FALSE(matrix.Error.has_value());
  ASSERT_EQ(matrix.Points.size(), 3u);
  EXPECT_TRUE(matrix.Points[0].Exact && matrix.Points[2].Exact);
  ASSERT_TRUE(matrix.Points[1].Error.has_value());
  EXPECT_EQ(matrix.Points[1].Error->Message, RefusalMessage(TTranslationRefusal::Irradiance));
  EXPECT_FALSE(matrix.Points[1].Exact.has_value());
}

TEST(RatingMatrix, GridText) {
  const TGridParse two = ParseGrid("1000:298.15,200:323.15");
  ASSERT_FALSE(two.Error.has_value());
  ASSERT_EQ(two.Grid.size(), 2u);
  EXPECT_EQ(two.Grid[1].Irradiance, 200);
  EXPECT_EQ(two.Grid[1].Temperature, 323.15);
  for (const char* bad : {"", "1000", "1000:", "1000:298,", "a:298", "1000:298;200:300"}) {
    SCOPED_TRACE(bad);
    const TGridParse parsed = ParseGrid(bad);
    EXPECT_TRUE(parsed.Error.has_value());
    EXPECT_TRUE(parsed.Grid.empty());
  }
  EXPECT_EQ(*ParseGrid("1000:298,x").Error,
            "wants G:T pairs, G in W/m^2 and T in K, separated by commas, not 'x'");
}

}  // namespace
}  // namespace ketrano
