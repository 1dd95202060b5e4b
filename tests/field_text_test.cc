#include "core/field_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "core/text_to_float.h"

namespace ketrano {
namespace {

bool SameDouble(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

std::string Shortest(double value) {
  char buffer[64];
  return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

TEST(FieldText, WritesTheShortestTextWithTheSeparator) {
  const struct {
    double Value;
    const char* Separator;
    const char* Text;
  } cases[] = {
      {0.5, ".", "0.5"},           {0.5, ",", "0,5"},
      {3.1068459e-07, ".", "3.1068459e-07"},
      {52.88978944, ",", "52,88978944"},
      {1e300, ".", "1e+300"},      {-0.0, ".", "-0"},
      {5e-324, ".", "5e-324"},     {0.1 + 0.2, ".", "0.30000000000000004"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FieldText(c.Value, c.Separator), c.Text) << c.Value;
  }
}

TEST(FieldText, NoTextForWhatNoFieldTakes) {
  EXPECT_FALSE(FieldText(std::numeric_limits<double>::infinity()).has_value());
  EXPECT_FALSE(FieldText(-std::numeric_limits<double>::infinity()).has_value());
  EXPECT_FALSE(FieldText(std::numeric_limits<double>::quiet_NaN()).has_value());
}

// Doubles of every magnitude and every pattern of bits read back, by the fields' own rules
// (text_to_float.h: extended precision first, then double), to exactly themselves, under "." and
// ",". Nearly all texts are the shortest form; a floor on how many keeps the comparison honest.
TEST(FieldText, EveryDoubleReadsBackExactly) {
  std::mt19937_64 random(5);
  constexpr int kCount = 200000;
  int shortest = 0;
  for (int i = 0; i < kCount; ++i) {
    double value = std::bit_cast<double>(random());
    if (!std::isfinite(value)) continue;
    for (const char* separator : {".", ","}) {
      const std::optional<std::string> text = FieldText(value, separator);
      ASSERT_TRUE(text.has_value());
      const TConversion back = TryTextToFloat(*text, separator);
      ASSERT_EQ(back.Status, TConversionStatus::Ok) << *text;
      ASSERT_TRUE(SameDouble(back.Value, value)) << *text << " reads back as " << back.Value;
    }
    if (*FieldText(value) == Shortest(value)) ++shortest;
  }
  EXPECT_GE(shortest, kCount * 9 / 10);
}

}  // namespace
}  // namespace ketrano
