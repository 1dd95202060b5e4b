// A message box's width, text column and height without a display.

#include "ui/box_geometry.h"

#include <gtest/gtest.h>

#include <vector>

namespace ketrano {
namespace {

// Pins the arithmetic that sizes a message box, using plain integers in place of fonts and a
// screen. CaptionRoom gives the width a caption needs, BoxWidths turns measured widths into a text
// column and a box, and BoxHeights decides the message row and whether it scrolls. The width and
// height rows are filled by position, so their values must keep the field order of the measure
// structs. Their Name becomes the test's name and has to stay unique within its table.
TEST(CaptionRoom, IsTheCaptionAndFiveTitleBarSquaresOfOneAndAHalfLines) {
  struct TRow { const char* Name; int Caption; int Line; int Expected; };
  const std::vector<TRow> rows = {
      {"program_name", 50, 14, 50 + 5 * 21},
      {"odd_line_rounds_down", 50, 15, 50 + 5 * 22},
      {"empty_caption", 0, 12, 5 * 18},
  };
  for (const TRow& row : rows) EXPECT_EQ(CaptionRoom(row.Caption, row.Line), row.Expected) << row.Name;
}

struct TWidthRow {
  const char* Name;
  TBoxMeasures Measures;  // text, text frame, button row, caption, screen
  TBoxWidths Expected;    // text column, box
};

class BoxWidthsTest : public ::testing::TestWithParam<TWidthRow> {};

TEST_P(BoxWidthsTest, FitTheTextTheButtonAndTheCaptionOnTheScreen) {
  const TWidthRow& row = GetParam();
  const TBoxWidths widths = BoxWidths(row.Measures);
  EXPECT_EQ(widths.Text, row.Expected.Text);
  EXPECT_EQ(widths.Box, row.Expected.Box);
}

// The column is capped at half the screen and the frame is added outside it: a 2100 px text on
// 1280 px gets 640, and the box 640 + 40 = 680. A wider button row or caption widens the box
// alone, up to the screen. A 150 px frame on a 200 px screen leaves 200 - 150 = 50 for the column,
// less than the half of 100.
INSTANTIATE_TEST_SUITE_P(
    Rows, BoxWidthsTest,
    ::testing::Values(
        TWidthRow{"text_decides", {300, 40, 100, 150, 1280}, {300, 340}},
        TWidthRow{"caption_decides_for_a_short_text", {45, 40, 100, 155, 1280}, {45, 155}},
        TWidthRow{"button_decides", {20, 40, 100, 90, 1280}, {20, 100}},
        TWidthRow{"long_text_wraps_at_half_the_screen", {2100, 40, 100, 150, 1280}, {640, 680}},
        TWidthRow{"half_of_an_odd_screen_rounds_down", {2100, 0, 100, 150, 1025}, {512, 512}},
        TWidthRow{"caption_wider_than_the_screen", {45, 40, 100, 3000, 1280}, {45, 1280}},
        TWidthRow{"frame_wider_than_half_a_tiny_screen", {500, 150, 100, 150, 200}, {50, 200}},
        TWidthRow{"no_screen_still_leaves_a_column", {500, 40, 100, 150, 0}, {1, 1}}),
    [](const ::testing::TestParamInfo<TWidthRow>& info) { return std::string(info.param.Name); });

struct THeightRow {
  const char* Name;
  TBoxHeightMeasures Measures;  // message, line, rest, frame, screen
  TBoxHeights Expected;         // message row, box, scrolls
};

class BoxHeightsTest : public ::testing::TestWithParam<THeightRow> {};

TEST_P(BoxHeightsTest, KeepTheFramedBoxOnTheScreenAndScrollTheRest) {
  const THeightRow& row = GetParam();
  // A 60 px screen leaves 60 - 30 - 50 = -20 px, so the message row falls back to one 14 px line
  // and the box to 14 + 50 = 64. A 10 px message is lower than that line and keeps its height
  // without scrolling.
  const TBoxHeights heights = BoxHeights(row.Measures);
  EXPECT_EQ(heights.Message, row.Expected.Message);
  EXPECT_EQ(heights.Box, row.Expected.Box);
  EXPECT_EQ(heights.Scrolls, row.Expected.Scrolls);
}

// A 768 px screen with a 30 px frame and 50 px of margins and button leaves 688 px of message.
INSTANTIATE_TEST_SUITE_P(
    Rows, BoxHeightsTest,
    ::testing::Values(
        THeightRow{"short_message", {40, 14, 50, 30, 768}, {40, 90, false}},
        THeightRow{"message_that_just_fits", {688, 14, 50, 30, 768}, {688, 738, false}},
        THeightRow{"one_pixel_too_tall_scrolls", {689, 14, 50, 30, 768}, {688, 738, true}},
        // Five thousand characters in S at 1024 x 768: 1254 px of box before.
        THeightRow{"five_thousand_characters", {1204, 14, 50, 30, 768}, {688, 738, true}},
        THeightRow{"frame_not_known_yet", {1204, 14, 50, 0, 768}, {718, 768, true}},
        THeightRow{"screen_lower_than_the_rest_keeps_a_line", {300, 14, 50, 30, 60}, {14, 64, true}},
        THeightRow{"message_below_a_line_is_shown_whole", {10, 14, 50, 30, 60}, {10, 60, false}}),
    [](const ::testing::TestParamInfo<THeightRow>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace ketrano
