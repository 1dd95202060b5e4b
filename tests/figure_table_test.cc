#include "core/figure_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace ketrano {
namespace {

// Outputs that programs read name each figure once, in ASCII.
TEST(FigureTable, NamesAreDistinctAndAscii) {
  std::set<std::string_view> seen;
  for (const TFigure& f : kFigures) {
    EXPECT_TRUE(seen.insert(f.Name).second) << f.Name;
    for (const char c : std::string(f.Name) + std::string(f.AsciiUnit)) {
      EXPECT_TRUE(static_cast<unsigned char>(c) < 0x80) << f.Name;
    }
  }
}

// The run's figures are its seven results in TResultKind's order, then the maximum power point.
TEST(FigureTable, RunFiguresAreTheResultsThenThePowerPoint) {
  ASSERT_EQ(kRunFigures.size(), kResultCount + 2);
  for (std::size_t i = 0; i < kResultCount; ++i) {
    EXPECT_EQ(FigureRow(static_cast<TResultKind>(i)).Id, kRunFigures[i]);
  }
  EXPECT_EQ(kRunFigures[kResultCount], TFigureId::Vmp);
  EXPECT_EQ(kRunFigures[kResultCount + 1], TFigureId::Imp);
}

// The exact figures printed beside a run keep their seven and their order; where the exact figures
// stand alone, the exact curve's slope resistances follow them.
TEST(FigureTable, ExactOnlyFiguresAreTheExactOnesThenTheSlopes) {
  using enum TFigureId;
  const std::vector<TFigureId> exact(kExactFigures.begin(), kExactFigures.end());
  EXPECT_EQ(exact, (std::vector<TFigureId>{Voc, Isc, Pmax, FF, Eta, Vmp, Imp}));
  const std::vector<TFigureId> exactOnly(kExactOnlyFigures.begin(), kExactOnlyFigures.end());
  EXPECT_EQ(exactOnly, (std::vector<TFigureId>{Voc, Isc, Pmax, FF, Eta, Vmp, Imp, Roc, Rsc}));
}

}  // namespace
}  // namespace ketrano
