/*
 * Translates one reference cell to each point of a grid and collects its figures, its eta relative
 * to the standard conditions, and three temperature coefficients. The text entry converts the
 * cell, then the coefficients, and hands the values to RatingMatrixOf; a text that fails ends the
 * report before any point is made. A refused translation stays with its own point, and the rest of
 * the grid goes on. The slopes call the translation afresh at shifted temperatures and take
 * nothing from the grid's points.
 */
#include "report/rating_matrix.h"

#include <algorithm>

#include "core/rating_grid.h"
#include "core/text_to_float.h"

namespace ketrano {

namespace {

// The five-point difference's offsets, in steps of kTemperatureStep, and their weights over 12 h.
constexpr std::array<std::pair<double, double>, 4> kStencil = {
    {{-2, 1}, {-1, -8}, {1, 8}, {2, -1}}};

// Empty both when the translation gives no cell and when the cell has no exact figures, so
// TemperatureSlope has one case to test.
std::optional<double> FigureAt(const TCellParameters& reference,
                               const TDeSotoCoefficients& coefficients, const TConditions& at,
                               TFigureId figure) {
  const TTranslation translation = TranslateCell(reference, coefficients, at);
  if (!translation.Cell) return std::nullopt;
  const std::optional<TExactFigures> figures =
      ExactFigures(*translation.Cell, PowerDensityOf(at.Irradiance));
  if (!figures) return std::nullopt;
  return (*figures).*ExactFigureMember(figure);
}

}  // namespace

std::vector<TConditions> RatingGridConditions() {
  std::vector<TConditions> grid;
  for (const TRatingPoint& point : kRatingGrid) grid.push_back(ConditionsOf(point));
  return grid;
}

std::optional<double> TemperatureSlope(const TCellParameters& reference,
                                       const TDeSotoCoefficients& coefficients,
                                       const TConditions& at, TFigureId figure) {
  double sum = 0;
  // Around 298.15 K the samples lie at 297.15, 297.65, 298.65 and 299.15 K. The weights sum to
  // zero, so a constant F gives 0; for F = T the sum is (-2 + 8 + 8 - 2) * 0.5 = 6, and 6 / (12 *
  // 0.5) = 1.
  for (const auto& [offset, weight] : kStencil) {
    const TConditions shifted{at.Irradiance, at.Temperature + offset * kTemperatureStep};
    const std::optional<double> value = FigureAt(reference, coefficients, shifted, figure);
    // The weights cancel only as a full set, so one missing sample leaves no slope at all.
    if (!value) return std::nullopt;
    sum += weight * *value;
  }
  return sum / (12 * kTemperatureStep);
}

TMatrixReport RatingMatrixOf(const TCellParameters& reference,
                             const TCoefficientValues& coefficients,
                             const std::vector<TConditions>& grid) {
  TMatrixReport report;
  report.Reference = reference;
  report.Coefficients = coefficients;
  report.NoAlpha = !coefficients.AlphaGiven;
  // Computed apart from the grid and before the loop: each point's relative eta divides by it,
  // even when the grid lacks the standard conditions.
  report.Standard = TranslateValues(reference, coefficients, kCoefficientConditions).Exact;
  for (const TConditions& conditions : grid) {
    TTranslationReport translated = TranslateValues(reference, coefficients, conditions);
    TMatrixPoint point{conditions, translated.Cell, translated.Exact, std::nullopt,
                       std::move(translated.Error)};
    if (point.Exact && report.Standard) point.RelativeEta = point.Exact->Eta / report.Standard->Eta;
    report.Points.push_back(std::move(point));
  }
  for (std::size_t i = 0; i < kCoefficientFigures.size(); ++i) {
    const TFigureId figure = kCoefficientFigures[i];
    TTemperatureCoefficient& out = report.TemperatureCoefficients[i];
    out.Figure = figure;
    out.PerKelvin =
        TemperatureSlope(reference, coefficients.Coefficients, kCoefficientConditions, figure);
    // `.*` binds tighter than `/`, so the divisor is the figure itself: a Voc slope of -0.002 V/K
    // at 0.6 V gives about -0.33 %/K.
    if (out.PerKelvin && report.Standard) {
      out.PercentPerKelvin = 100 * *out.PerKelvin / (*report.Standard).*ExactFigureMember(figure);
    }
  }
  return report;
}

TMatrixReport RatingMatrix(const TParameterTexts& cell, const TCoefficientTexts& coefficients,
                           const std::vector<TConditions>& grid,
                           const TDecimalSeparator& separator) {
  TMatrixReport report;
  TCellParameters reference;
  if (auto error = ConvertCell(cell, separator, reference)) {
    report.Error = std::move(error);
    return report;
  }
  TCoefficientValues values;
  // Needs the cell converted first, because it takes the reference's Jph. When it fails, the
  // report still carries the cell.
  if (auto error = ConvertCoefficients(coefficients, separator, reference.Jph, values)) {
    report.Reference = reference;
    report.Error = std::move(error);
    return report;
  }
  return RatingMatrixOf(reference, values, grid);
}

TGridParse ParseGrid(std::string_view text) {
  TGridParse out;
  // Drops the pairs already read, so an error never comes with part of a grid.
  const auto refuse = [&out](std::string_view pair) {
    out.Grid.clear();
    std::string message = "wants G:T pairs, G in W/m^2 and T in K, separated by commas, not '";
    message.append(pair).append("'");
    out.Error = std::move(message);
    return out;
  };
  const TDecimalSeparator separator;
  // `<=` lets an empty text and the empty piece after a trailing comma through the loop once,
  // where the missing colon refuses them. Without a further comma, end is the text's size and
  // start moves one past it, which ends the loop.
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find(',', start), text.size());
    const std::string_view pair = text.substr(start, end - start);
    const std::size_t colon = pair.find(':');
    if (colon == std::string_view::npos) return refuse(pair);
    const TConversion g = TryTextToFloat(std::string(pair.substr(0, colon)), separator);
    const TConversion t = TryTextToFloat(std::string(pair.substr(colon + 1)), separator);
    if (g.Status != TConversionStatus::Ok || t.Status != TConversionStatus::Ok) {
      return refuse(pair);
    }
    out.Grid.push_back({g.Value, t.Value});
    start = end + 1;
  }
  return out;
}

}  // namespace ketrano
