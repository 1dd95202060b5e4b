#pragma once
// A cell's power matrix as data, the road of ketrano-cli --matrix and Python's matrix: the cell
// (at its T and the reference irradiance) translated to every point of a grid of irradiances G
// and temperatures T (the IEC 61853-1 grid of core/rating_grid.h unless another is given), each
// point's exact figures with eta referred to its G, eta relative to that at the standard test
// conditions, and the temperature coefficients of Isc, Voc and Pmax there.
//
// The coefficients are dF/dT of the translated cell's exact figure F at 1000 W/m^2 and 298.15 K,
// by the five-point central difference
//   F'(T) = (F(T - 2h) - 8 F(T - h) + 8 F(T + h) - F(T + 2h)) / (12 h),   h = 0.5 K,
// whose error is h^4 F^(5) / 30 plus the figures' rounding times 1.5 / h. The figures are exact
// to a few units in the last place, and vary with T on the scale of T itself (Voc is nearly
// linear in T, Isc linear, Pmax near both), so that F^(5) / F' is near 1/T^4 ~ 1e-10 K^-4: both
// errors lie near 1e-12 of F' (tests/rating_matrix_test.cc holds them to 1e-9 of an independent
// oracle). An analytic derivative would need the slope of every figure by every parameter of the
// model; the difference needs the figures alone, on every model the exact road has.
// In %/K: 100 F' / F at that point.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cell_model.h"
#include "core/desoto_translation.h"
#include "core/exact_figures.h"
#include "core/figure_table.h"
#include "report/report_error.h"
#include "report/translation_report.h"

namespace ketrano {

// The conditions of the temperature coefficients and of the relative efficiency.
inline constexpr TConditions kCoefficientConditions = kStandardTestConditions;
// The step h of the five-point difference [K].
inline constexpr double kTemperatureStep = 0.5;

// The figures whose temperature coefficients the matrix gives, in this order.
inline constexpr std::array<TFigureId, 3> kCoefficientFigures = {TFigureId::Isc, TFigureId::Voc,
                                                                 TFigureId::Pmax};

// The IEC 61853-1 grid (kRatingGrid), T in kelvin, in its order.
std::vector<TConditions> RatingGridConditions();

struct TMatrixPoint {
  TConditions Conditions;
  std::optional<TCellParameters> Cell;  // the translated cell
  // Its exact figures, eta referred to the point's G on S; absent where it does not generate.
  std::optional<TExactFigures> Exact;
  std::optional<double> RelativeEta;  // eta over eta at kCoefficientConditions [1]
  std::optional<TReportError> Error;  // the translation's refusal, if any
};

struct TTemperatureCoefficient {
  TFigureId Figure = TFigureId::Isc;
  std::optional<double> PerKelvin;         // dF/dT in the figure's unit per K
  std::optional<double> PercentPerKelvin;  // 100 (dF/dT) / F [%/K]
};

struct TMatrixReport {
  std::optional<TCellParameters> Reference;
  std::optional<TCoefficientValues> Coefficients;
  std::vector<TMatrixPoint> Points;  // in the grid's order
  // The figures at kCoefficientConditions; absent where the cell does not generate there.
  std::optional<TExactFigures> Standard;
  // In the order of kCoefficientFigures; a value is absent where a figure of the difference is.
  std::array<TTemperatureCoefficient, kCoefficientFigures.size()> TemperatureCoefficients;
  std::optional<TReportError> Error;  // of the cell's or the coefficients' texts
  // alpha was not given (kNoAlphaNote): the grid's temperatures leave Jph as it is.
  bool NoAlpha = false;
};

// dF/dT [unit of F per K] at `at` by the five-point difference; absent where the translation or
// the figures are at one of its points.
std::optional<double> TemperatureSlope(const TCellParameters& reference,
                                       const TDeSotoCoefficients& coefficients,
                                       const TConditions& at, TFigureId figure);

// The matrix of a converted cell and coefficients on `grid`.
TMatrixReport RatingMatrixOf(const TCellParameters& reference,
                             const TCoefficientValues& coefficients,
                             const std::vector<TConditions>& grid);

// The matrix of the cell's and the coefficients' texts (ConvertCell, ConvertCoefficients); never
// throws for bad input: the first failure of the texts goes into Error, with no points.
TMatrixReport RatingMatrix(const TParameterTexts& cell, const TCoefficientTexts& coefficients,
                           const std::vector<TConditions>& grid,
                           const TDecimalSeparator& separator = {});

// A grid as ketrano-cli's --grid writes it: "G1:T1,G2:T2,...", G [W/m^2] and T [K] each a text
// the fields read ("." as separator), at least one pair; or the message of the first pair that
// is not one ("--grid wants G:T pairs ...", naming it).
struct TGridParse {
  std::vector<TConditions> Grid;
  std::optional<std::string> Error;
};
TGridParse ParseGrid(std::string_view text);

}  // namespace ketrano
