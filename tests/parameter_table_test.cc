#include "core/parameter_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/parameters.h"
#include "core/text_to_float.h"

namespace ketrano {
namespace {

// Each row's member is its own: a cell of seven distinct values goes to the rows and back whole.
TEST(ParameterTable, CellGoesToItsRowsAndBack) {
  const TCellParameters cell{1.5, 2e-13, 0.03, 4, 5e4, 1.6, 307};
  const TParameterValues values(cell);
  EXPECT_EQ(values[TParameterId::S], 1.5);
  EXPECT_EQ(values[TParameterId::Jo], 2e-13);
  EXPECT_EQ(values[TParameterId::Jph], 0.03);
  EXPECT_EQ(values[TParameterId::Rs], 4);
  EXPECT_EQ(values[TParameterId::Rsh], 5e4);
  EXPECT_EQ(values[TParameterId::n], 1.6);
  EXPECT_EQ(values[TParameterId::T], 307);
  const TCellParameters back = values.Cell();
  for (const TParameter& p : kParameters) {
    if (p.Member != nullptr) {
      EXPECT_EQ(back.*p.Member, cell.*p.Member) << p.Symbol;
    }
  }
}

// The start values are the window's start texts as its fields read them.
TEST(ParameterTable, StartValuesAreTheStartTextsRead) {
  const TParameterValues start;
  const TCellParameters parsed =
      ParseParameters(StartTexts(TDecimalSeparator()), TDecimalSeparator());
  for (const TParameter& p : kParameters) {
    EXPECT_EQ(start[p.Id], TextToFloat(p.StartText, TDecimalSeparator())) << p.Symbol;
    if (p.Member != nullptr) {
      EXPECT_EQ(start[p.Id], parsed.*p.Member) << p.Symbol;
    }
  }
  EXPECT_EQ(TParameterValues(parsed), start);
}

TEST(ParameterTable, SymbolsAreDistinctAndAscii) {
  std::set<std::string_view> seen;
  for (const TParameter& p : kParameters) {
    EXPECT_TRUE(seen.insert(p.Symbol).second) << p.Symbol;
    for (const char c : std::string(p.Symbol) + std::string(p.AsciiUnit)) {
      EXPECT_TRUE(static_cast<unsigned char>(c) < 0x80) << p.Symbol;
    }
  }
}

}  // namespace
}  // namespace ketrano
