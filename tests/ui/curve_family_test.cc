// The family of exact curves of the form's cell at other irradiances or temperatures: the
// dialog's lists, the curves against the sweep and the physics, and every refusal's message.

#include "ui/curve_family.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/parameters.h"
#include "report/run_report.h"

namespace ketrano {
namespace {

// Runs the family's real calculation on a known cell, with no window or dialog. The splitting of a
// value list is checked alone first; then texts, a cell and a decimal separator go through
// MakeFamily, which returns one curve with a legend and points per value, or throws. DefaultCell
// supplies the cell, ExactSweepPoints the reference curve, and CrossingVoltage reduces a curve to
// its open-circuit voltage so that neighbours can be compared. ExactSweepPoints is itself held
// against the stepwise sweep of RunCell.
TEST(ValueListItems, SplitAtBlanksAndSemicolonsAndAtCommasUnlessTheyAreTheDecimalSeparator) {
  struct TRow {
    const char* Name;
    std::string Text;
    const char* Separator;
    std::vector<std::string> Expected;
  };
  // A comma splits only while it is not the decimal separator: "0,5; 1,25 2" gives three items
  // under ",", but "0,5,1" stays one. Repeated separators, as in "400 ;; 600", leave no empty item
  // between them.
  const std::vector<TRow> rows = {
      {"commas", "200, 400,600", ".", {"200", "400", "600"}},
      {"blanks_and_semicolons", " 200\t400 ;; 600 ", ".", {"200", "400", "600"}},
      {"comma_is_the_decimal_point", "0,5; 1,25 2", ",", {"0,5", "1,25", "2"}},
      {"comma_decimal_point_kept_whole", "0,5,1", ",", {"0,5,1"}},
      {"two_byte_separator", "0\u066b5, 1", "\u066b", {"0\u066b5", "1"}},
      {"empty", "  ", ".", {}},
  };
  for (const TRow& row : rows) {
    EXPECT_EQ(ValueListItems(row.Text, TDecimalSeparator(row.Separator)), row.Expected)
        << row.Name;
  }
}

// The texts are written and parsed with the same separator, so the result is plain numbers that
// also serve the test whose family texts use a comma.
TCellParameters DefaultCell() {
  return ParseParameters(StartTexts(TDecimalSeparator(".")), TDecimalSeparator("."));
}

// The sweep of the window, run here, is the independent reference for the exact points: the
// same voltages, and currents within the sweep's search resolution.
TEST(ExactSweepPoints, AreTheSweepsPointsWithoutItsSearch) {
  struct TRow {
    const char* Name;
    TParameterTexts Texts;
  };
  // Positions follow the form's fields: 0 is the area, 2 the photocurrent density and 3 the series
  // resistance. The other four keep their start texts.
  TParameterTexts wafer = StartTexts(TDecimalSeparator("."));
  wafer[0] = "243";
  wafer[2] = "0.04";
  wafer[3] = "0.005";
  const TParameterTexts steep = {"4", "1e-12", "0.035", "0.5", "5000", "1.3", "298"};
  const std::vector<TRow> rows = {
      {"default", StartTexts(TDecimalSeparator("."))}, {"wafer_243cm2", wafer}, {"steep_4cm2", steep}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    const std::vector<TIVPoint> swept = RunCell(row.Texts).Points;
    const std::vector<TIVPoint> exact =
        ExactSweepPoints(ParseParameters(row.Texts, TDecimalSeparator(".")));
    // Without this, two empty or very short curves would agree and the loop below would check next
    // to nothing.
    ASSERT_GT(swept.size(), 50u);
    // Near the current limit the search and the exact current may fall on either side of it.
    ASSERT_LE(std::max(swept.size(), exact.size()) - std::min(swept.size(), exact.size()), 1u);
    // Stops at the shorter curve, since the lengths may differ by one.
    for (std::size_t i = 0; i < std::min(swept.size(), exact.size()); ++i) {
      // Fatal, because currents taken at different voltages cannot be compared.
      ASSERT_EQ(exact[i].Voltage, swept[i].Voltage) << i;
      // The relative part matters for large cells: at 9 A the tolerance is 1e-6 + 9e-6 = 1e-5 A,
      // near zero current just 1e-6 A.
      EXPECT_NEAR(exact[i].Current, swept[i].Current, 1e-6 + 1e-6 * std::abs(swept[i].Current))
          << exact[i].Voltage;
      EXPECT_LT(exact[i].Current, 0.01) << "below the sweep's current limit";
    }
  }
}

// The open-circuit voltage of a curve's points: where the current crosses zero, interpolated.
double CrossingVoltage(const std::vector<TIVPoint>& points) {
  for (std::size_t i = 1; i < points.size(); ++i) {
    // A point exactly at zero counts as the end of the crossing. As the first current is below
    // zero and the second is not, their difference below is positive and never divides by zero.
    if (points[i - 1].Current < 0 && points[i].Current >= 0) {
      const TIVPoint& a = points[i - 1];
      const TIVPoint& b = points[i];
      // For (0.5 V, -0.003 A) and (0.52 V, 0.001 A) this gives 0.5 + 0.003 * 0.02 / 0.004 = 0.515
      // V.
      return a.Voltage - a.Current * (b.Voltage - a.Voltage) / (b.Current - a.Current);
    }
  }
  // NaN compares false with everything, so a curve that never crosses zero fails the callers'
  // EXPECT_GT and EXPECT_LT.
  return std::nan("");
}

TEST(MakeFamily, IrradiancesScaleThePhotocurrentAndRaiseVocAtTheCellsTemperature) {
  const TDecimalSeparator separator(".");
  const TFamilyTexts texts = StartFamilyTexts(separator);
  EXPECT_EQ(texts.Irradiances, "200, 400, 600, 800, 1000");
  const std::vector<TFamilyCurve> family = MakeFamily(DefaultCell(), texts, separator);
  ASSERT_EQ(family.size(), 5u);
  EXPECT_EQ(family[0].Legend, "G = 200 W/m²");
  EXPECT_EQ(family[4].Legend, "G = 1000 W/m²");
  // At 1000 W/m² and its own T the cell is the form's cell, bit for bit.
  const std::vector<TIVPoint> reference = ExactSweepPoints(DefaultCell());
  // Fatal, as the loop indexes both curves by the reference's length.
  ASSERT_EQ(family[4].Points.size(), reference.size());
  for (std::size_t i = 0; i < reference.size(); ++i) {
    EXPECT_EQ(family[4].Points[i].Current, reference[i].Current) << i;
  }
  const double fullCurrent = reference.front().Current;  // at -0.2 V: about -Jph S
  double lastVoc = 0;
  for (std::size_t i = 0; i < family.size(); ++i) {
    SCOPED_TRACE(family[i].Legend);
    // The curves come in the order of the list, so the index pairs each one with its irradiance.
    const double g = kStartIrradiances[i];
    EXPECT_EQ(family[i].Points.front().Voltage, -0.2);
    // 200 W/m² must give 0.2 of the full current. The margin of 0.01 leaves room for the part of
    // the current at -0.2 V that is not photocurrent.
    EXPECT_NEAR(family[i].Points.front().Current / fullCurrent, g / 1000, 0.01);
    const double voc = CrossingVoltage(family[i].Points);
    EXPECT_GT(voc, lastVoc) << "Voc rises with the light";
    lastVoc = voc;
  }
}

TEST(MakeFamily, TemperaturesLowerVocAndRaiseThePhotocurrentByAlpha) {
  const TDecimalSeparator separator(".");
  TFamilyTexts texts = StartFamilyTexts(separator);
  // The start texts select irradiance but already hold a temperature list and α, so switching the
  // variable is enough.
  texts.Variable = TFamilyVariable::Temperature;
  const std::vector<TFamilyCurve> family = MakeFamily(DefaultCell(), texts, separator);
  ASSERT_EQ(family.size(), kStartTemperatures.size());
  EXPECT_EQ(family[1].Legend, "T = 300 K");
  const double referenceCurrent = ExactSweepPoints(DefaultCell()).front().Current;
  // Starts above the voltage of a single cell, so the first curve passes and each later one is
  // held against its predecessor.
  double lastVoc = 10;
  for (std::size_t i = 0; i < family.size(); ++i) {
    SCOPED_TRACE(family[i].Legend);
    const double t = kStartTemperatures[i];
    // 0.05 %/K of Jph: at 350 K the photocurrent is 2.5 % above the reference's.
    EXPECT_NEAR(family[i].Points.front().Current / referenceCurrent,
                1 + kStartAlphaPercent / 100 * (t - 300), 1e-3);
    const double voc = CrossingVoltage(family[i].Points);
    EXPECT_LT(voc, lastVoc) << "Voc falls with the temperature";
    lastVoc = voc;
  }
}

TEST(MakeFamily, RefusesWithTheReasonInJapanese) {
  const TDecimalSeparator separator(".");
  struct TRow {
    const char* Name;
    TFamilyVariable Variable;
    std::string List;
    std::string Alpha;
    std::string Message;
  };
  // A text that is no number is quoted alone in its message; a number refused as a condition is
  // named with its variable and unit.
  const std::vector<TRow> rows = {
      {"no_irradiance", TFamilyVariable::Irradiance, " ", "0.05", "照度が一つもありません"},
      {"no_temperature", TFamilyVariable::Temperature, "", "0.05", "温度が一つもありません"},
      {"nine_irradiances", TFamilyVariable::Irradiance, "1 2 3 4 5 6 7 8 9", "0.05",
       "曲線群は 8 本までです (照度が 9 個あります)"},
      // As a run's field says it.
      {"not_a_number", TFamilyVariable::Irradiance, "200, abc", "0.05",
       "'abc' は浮動小数点数ではありません"},
      {"alpha_not_a_number", TFamilyVariable::Temperature, "300", "x",
       "'x' は浮動小数点数ではありません"},
      {"zero_irradiance", TFamilyVariable::Irradiance, "200, 0", "0.05",
       "G = 0 W/m²: 照度 G は正の有限な値でなければなりません"},
      {"negative_temperature", TFamilyVariable::Temperature, "-5", "0.05",
       "T = -5 K: 温度 T は正の有限な値でなければなりません"},
      // So cold that Jo underflows to 0.
      {"jo_underflows", TFamilyVariable::Temperature, "1e-300", "0.05",
       "T = 1e-300 K: この条件での Jo が数の範囲を外れます"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    // Fresh texts for each row, so that a bad list or α does not leak into the next one.
    TFamilyTexts texts = StartFamilyTexts(separator);
    texts.Variable = row.Variable;
    (row.Variable == TFamilyVariable::Irradiance ? texts.Irradiances : texts.Temperatures) =
        row.List;
    texts.Alpha = row.Alpha;
    try {
      MakeFamily(DefaultCell(), texts, separator);
      // Reached only if nothing was thrown. An exception of another type is not caught here and
      // fails the test.
      ADD_FAILURE() << "made";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(error.what(), row.Message);
    }
  }
  // α is not read for irradiances, at the cell's own T.
  TFamilyTexts texts = StartFamilyTexts(separator);
  texts.Alpha = "x";
  EXPECT_EQ(MakeFamily(DefaultCell(), texts, separator).size(), 5u);
}

TEST(StartFamilyTexts, AreWrittenWithTheDecimalSeparatorAndReadBack) {
  const TDecimalSeparator comma(",");
  const TFamilyTexts texts = StartFamilyTexts(comma);
  // With a decimal comma the items are joined by semicolons; "200, 400" would be split at the
  // blank alone and leave "200," as an item.
  EXPECT_EQ(texts.Irradiances, "200; 400; 600; 800; 1000");
  EXPECT_EQ(texts.Temperatures, "275; 300; 325; 350");
  EXPECT_EQ(texts.Alpha, "0,05");
  TFamilyTexts temperatures = texts;
  temperatures.Variable = TFamilyVariable::Temperature;
  const std::vector<TFamilyCurve> family = MakeFamily(DefaultCell(), temperatures, comma);
  ASSERT_EQ(family.size(), 4u);
  EXPECT_EQ(family[0].Legend, "T = 275 K");
}

}  // namespace
}  // namespace ketrano
