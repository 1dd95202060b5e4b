// The curves beside the accepted points in the window's exports: one column pair (and the fitted
// current) per curve, named by its curve when two or more stand beside the points.

#include "formats/curve_columns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/clipboard_text.h"
#include "formats/csv_text.h"

namespace ketrano {
namespace {

const std::vector<TIVPoint> kAccepted = {{0, -0.005}, {0.5, -0.004}};

std::vector<TCurveColumns> ThreeCurves() {
  return {{TCurveKind::Measured, "a,b.csv", {{0.1, -0.5}}, {-0.49}},
          {TCurveKind::Kept, "残した曲線 1: Rs = 0.5", {{0, -0.006}, {0.5, -0.0045}, {0.6, 0}}, {}},
          {TCurveKind::Family, "G = 200 W/m²", {{0, -0.001}}, {}}};
}

TEST(CurveColumns, CsvNamesEveryColumnByItsCurveAndQuotesANameWithAComma) {
  EXPECT_EQ(PointsCsv(kAccepted, ThreeCurves()),
            "voltage_V,current_A,power_W,"
            "\"measured_voltage_V (a,b.csv)\",\"measured_current_A (a,b.csv)\","
            "\"fitted_current_A (a,b.csv)\","
            "kept_voltage_V (残した曲線 1: Rs = 0.5),kept_current_A (残した曲線 1: Rs = 0.5),"
            "family_voltage_V (G = 200 W/m²),family_current_A (G = 200 W/m²)\n"
            "0,-0.005,-0,0.1,-0.5,-0.49,0,-0.006,0,-0.001\n"
            "0.5,-0.004,-0.002,,,,0.5,-0.0045,,\n"
            ",,,,,,0.6,0,,\n");
}

TEST(CurveColumns, TheClipboardNamesThemInJapaneseWithTheLocalesSeparator) {
  EXPECT_EQ(PointsClipboardText(kAccepted, TDecimalSeparator(","), ThreeCurves()),
            "電圧 [V]\t電流 [A]"
            "\t測定電圧 [V] (a,b.csv)\t測定電流 [A] (a,b.csv)\t合わせた電流 [A] (a,b.csv)"
            "\t残した曲線の電圧 [V] (残した曲線 1: Rs = 0.5)\t残した曲線の電流 [A] (残した曲線 1: Rs = 0.5)"
            "\t曲線群の電圧 [V] (G = 200 W/m²)\t曲線群の電流 [A] (G = 200 W/m²)\n"
            "0\t-0,005\t0,1\t-0,5\t-0,49\t0\t-0,006\t0\t-0,001\n"
            "0,5\t-0,004\t\t\t\t0,5\t-0,0045\t\t\n"
            "\t\t\t\t\t0,6\t0\t\t\n");
}

TEST(CurveColumns, OneCurveIsUnnamedAsTheMeasuredCurveOfOld) {
  const std::vector<TCurveColumns> one = {{TCurveKind::Kept, "残した曲線 1", {{0, -0.006}}, {}}};
  EXPECT_EQ(PointsCsv(kAccepted, one),
            "voltage_V,current_A,power_W,kept_voltage_V,kept_current_A\n"
            "0,-0.005,-0,0,-0.006\n"
            "0.5,-0.004,-0.002,,\n");
  // A measured curve as its own columns or as the curve of old: the same text.
  const TMeasuredColumns measured = {{{0.1, -0.5}, {0.3, 0.25}}, {-0.49, 0.26}};
  EXPECT_EQ(PointsCsv(kAccepted, CurveColumnsOf(measured)), PointsCsv(kAccepted, measured));
  EXPECT_EQ(PointsClipboardText(kAccepted, TDecimalSeparator("."), CurveColumnsOf(measured)),
            PointsClipboardText(kAccepted, TDecimalSeparator("."), measured));
  EXPECT_TRUE(CurveColumnsOf({}).empty());
  // No curve: the accepted points alone, as ketrano-cli's --csv writes them.
  EXPECT_EQ(PointsCsv(kAccepted, std::vector<TCurveColumns>{}), PointsCsv(kAccepted));
}

}  // namespace
}  // namespace ketrano
