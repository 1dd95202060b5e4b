// The texts the chart's menu puts on the clipboard.

#include "formats/clipboard_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ketrano {
namespace {

// Name becomes the test's suffix through the lambda at the instantiation, so within one table it
// must be unique and made of letters, digits and underscores. Expected is the whole clipboard
// text, tabs and last line break included.
struct TPointsRow {
  const char* Name;
  std::vector<TIVPoint> Points;
  TDecimalSeparator Separator;
  std::string Expected;
};

class PointsClipboardTextTest : public testing::TestWithParam<TPointsRow> {};

// The comparison covers the complete text, so the header and the break after the last line are
// checked too. With no points the header line alone remains.
TEST_P(PointsClipboardTextTest, IsTheHeaderThenOneTabbedLinePerPoint) {
  const TPointsRow& row = GetParam();
  EXPECT_EQ(PointsClipboardText(row.Points, row.Separator), row.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PointsClipboardTextTest,
    testing::Values(
        TPointsRow{"no_points", {}, ".", "電圧 [V]\t電流 [A]\n"},
        TPointsRow{"point_separator",
                   {{-0.2, -0.005003041}, {0.53, -0.0047396}},
                   ".",
                   "電圧 [V]\t電流 [A]\n-0.2\t-0.005003041\n0.53\t-0.0047396\n"},
        // The shortest text that reads back: 0.1 + 0.2 needs all seventeen digits.
        TPointsRow{"shortest_round_trip",
                   {{0.1 + 0.2, 1e-05}, {50000, -0.0}},
                   ".",
                   "電圧 [V]\t電流 [A]\n0.30000000000000004\t1e-05\n50000\t-0\n"},
        TPointsRow{"comma",
                   {{-0.2, -0.005003041}, {1.5e-05, 0.001}},
                   ",",
                   "電圧 [V]\t電流 [A]\n-0,2\t-0,005003041\n1,5e-05\t0,001\n"},
        TPointsRow{"two_byte_separator",
                   {{0.72, 0.0046}},
                   "\u066b",
                   "電圧 [V]\t電流 [A]\n0\u066b72\t0\u066b0046\n"}),
    [](const testing::TestParamInfo<TPointsRow>& info) { return info.param.Name; });

struct TMeasuredRow {
  const char* Name;
  std::vector<TIVPoint> Points;
  // Braces fill the measured points first and the fitted currents second. An empty second list
  // drops the fitted column from the header as well as from the lines.
  TMeasuredColumns Measured;
  std::string Expected;
};

class MeasuredClipboardTextTest : public testing::TestWithParam<TMeasuredRow> {};

// The text has as many lines as the longer side has points, and the shorter side is padded so that
// columns stay aligned. With one accepted and two measured points, the second line starts with two
// tabs for the missing voltage and current.
TEST_P(MeasuredClipboardTextTest, MeasuredColumnsStandBesideWithEmptyCellsPastTheShorterSide) {
  const TMeasuredRow& row = GetParam();
  EXPECT_EQ(PointsClipboardText(row.Points, TDecimalSeparator(","), row.Measured), row.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MeasuredClipboardTextTest,
    testing::Values(
        TMeasuredRow{"more_measured_than_accepted",
                     {{0, -0.005}},
                     {{{0.1, -0.5}, {0.25, 0.5}}, {}},
                     "電圧 [V]\t電流 [A]\t測定電圧 [V]\t測定電流 [A]\n"
                     "0\t-0,005\t0,1\t-0,5\n"
                     "\t\t0,25\t0,5\n"},
        TMeasuredRow{"fitted_and_fewer_measured",
                     {{0, -0.005}, {0.01, -0.004}},
                     {{{0.1, -0.5}}, {-0.49}},
                     "電圧 [V]\t電流 [A]\t測定電圧 [V]\t測定電流 [A]\t合わせた電流 [A]\n"
                     "0\t-0,005\t0,1\t-0,5\t-0,49\n"
                     "0,01\t-0,004\t\t\t\n"},
        TMeasuredRow{"measured_without_a_run",
                     {},
                     {{{0.1, -0.5}}, {-0.49}},
                     "電圧 [V]\t電流 [A]\t測定電圧 [V]\t測定電流 [A]\t合わせた電流 [A]\n"
                     "\t\t0,1\t-0,5\t-0,49\n"}),
    [](const testing::TestParamInfo<TMeasuredRow>& info) { return info.param.Name; });

// The seven texts are taken by position: Voc, Isc, Pmax, FF, η, Roc, Rsc. FF has no unit, yet its
// line keeps the second tab, so each line pastes as three cells.
TEST(ResultsClipboardText, IsNameTextUnitPerFieldWithTheFieldsTextsAsTheyAre) {
  // Texts as a comma locale's fields show them, and blanks of one space: nothing is reformatted.
  EXPECT_EQ(ResultsClipboardText({"0,66", "0,004999", "0,002512", " ", "5,0244", " ", "1E+20"}),
            "Voc\t0,66\tV\n"
            "Isc\t0,004999\tA\n"
            "Pmax\t0,002512\tW\n"
            "FF\t \t\n"
            "η\t5,0244\t%\n"
            "Roc\t \tΩ\n"
            "Rsc\t1E+20\tΩ\n");
}

}  // namespace
}  // namespace ketrano
