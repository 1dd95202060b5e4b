/*
 * Checks the parameter table against what is built on it: a cell's values, the start values, the
 * symbols and the ranges open to a fit. The tests that compare with a cell walk kParameters and
 * pass over rows whose Member is null, since those have no place in TCellParameters. The ranges
 * and their texts are compared with numbers written out here instead, so a limit changed in the
 * table has to be changed here as well.
 */
#include "core/parameter_table.h"

#include <gtest/gtest.h>

#include <limits>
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
  // Lookup by name catches what the round trip below cannot: were the members of Rs and Rsh
  // swapped in the table, the cell would still come back whole, but Rs would read 5e4 here instead
  // of 4.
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
    // Covers the rows that no cell holds too; the comparison with the parsed cell reaches only
    // those with a member. Both are exact, since the same text read twice must give the same
    // double.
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
      // The cast matters where char is signed: a byte such as 0xCE would be -50 there and pass as
      // below 0x80.
      EXPECT_TRUE(static_cast<unsigned char>(c) < 0x80) << p.Symbol;
    }
  }
}

constexpr double kInf = std::numeric_limits<double>::infinity();
// A NaN compares false with both ends of a range, so a check that only looked for values below or
// above them would let it in.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct TRangeCase {
  // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
  // and underscores.
  const char* Name;
  TParameterId Id;
  double Value;
  bool InRange;
};

// The ends of every range belong to it; beyond them, and a NaN, do not.
const TRangeCase kRangeCases[] = {
    {"S_smallest", TParameterId::S, 1e-6, true},
    {"S_below", TParameterId::S, 9.99e-7, false},
    {"S_largest", TParameterId::S, 1e6, true},
    {"S_above", TParameterId::S, 1.0000001e6, false},
    {"S_subnormal", TParameterId::S, 1e-310, false},
    {"T_smallest", TParameterId::T, 1, true},
    {"T_subnormal", TParameterId::T, 4.9e-324, false},
    {"T_largest", TParameterId::T, 1000, true},
    {"T_above", TParameterId::T, 1000.5, false},
    {"Jo_smallest", TParameterId::Jo, 1e-300, true},
    {"Jo_below", TParameterId::Jo, 1e-301, false},
    {"Jo_zero", TParameterId::Jo, 0, false},
    {"Jo_largest", TParameterId::Jo, 1, true},
    {"Jo_infinite", TParameterId::Jo, kInf, false},
    {"Jph_zero", TParameterId::Jph, 0, true},
    {"Jph_negative", TParameterId::Jph, -1e-300, false},
    {"Jph_largest", TParameterId::Jph, 1e4, true},
    {"Jph_huge", TParameterId::Jph, 1e300, false},
    {"Rs_zero", TParameterId::Rs, 0, true},
    {"Rs_negative", TParameterId::Rs, -1e-300, false},
    {"Rs_largest", TParameterId::Rs, 1e9, true},
    {"Rs_infinite", TParameterId::Rs, kInf, false},
    {"Rsh_infinite", TParameterId::Rsh, kInf, true},
    {"Rsh_smallest", TParameterId::Rsh, 1e-6, true},
    {"Rsh_subnormal", TParameterId::Rsh, 4.9e-324, false},
    {"Rsh_zero", TParameterId::Rsh, 0, false},
    {"Rsh_negative", TParameterId::Rsh, -5, false},
    {"n_smallest", TParameterId::n, 0.01, true},
    {"n_below", TParameterId::n, 0.0099, false},
    {"n_largest", TParameterId::n, 100, true},
    {"n_huge", TParameterId::n, 1e308, false},
    {"J02_smallest", TParameterId::J02, 1e-300, true},
    {"J02_zero", TParameterId::J02, 0, false},
    {"n2_largest", TParameterId::n2, 100, true},
    {"n2_above", TParameterId::n2, 100.5, false},
    {"Ns_one", TParameterId::Ns, 1, true},
    {"Ns_half", TParameterId::Ns, 0.5, false},
    {"Np_largest", TParameterId::Np, 1e6, true},
    {"Np_above", TParameterId::Np, 2e6, false},
    {"Jo_not_a_number", TParameterId::Jo, kNaN, false},
    {"Rsh_not_a_number", TParameterId::Rsh, kNaN, false},
    {"T_not_a_number", TParameterId::T, kNaN, false},
};

// Holds no state; it only ties the case type to the TEST_P below.
class FitRange : public testing::TestWithParam<TRangeCase> {};

TEST_P(FitRange, HoldsItsEnds) {
  const TRangeCase& c = GetParam();
  EXPECT_EQ(InFitRange(ParameterRow(c.Id), c.Value), c.InRange)
      << FitRangeText(ParameterRow(c.Id));
}

// The naming function replaces GoogleTest's running numbers, so a failure reads
// Rows/FitRange.HoldsItsEnds/S_below.
INSTANTIATE_TEST_SUITE_P(Rows, FitRange, testing::ValuesIn(kRangeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The texts the fit's messages give, for every row: the numbers as written by hand here.
TEST(FitRangeText, StatesTheNumbers) {
  // A row without a unit ends after its second number, and an open upper end reads infinity. The
  // form of the numbers is fixed too: 1e4 appears as 10000, while 1e6 keeps its exponent.
  const std::pair<TParameterId, const char*> cases[] = {
      {TParameterId::S, "S from 1e-6 to 1e6 cm^2"},
      {TParameterId::Jo, "Jo from 1e-300 to 1 A/cm^2"},
      {TParameterId::Jph, "Jph from 0 to 10000 A/cm^2"},
      {TParameterId::Rs, "Rs from 0 to 1e9 ohm"},
      {TParameterId::Rsh, "Rsh from 1e-6 to infinity ohm"},
      {TParameterId::n, "n from 0.01 to 100"},
      {TParameterId::T, "T from 1 to 1000 K"},
      {TParameterId::J02, "J02 from 1e-300 to 1 A/cm^2"},
      {TParameterId::n2, "n2 from 0.01 to 100"},
      {TParameterId::Ns, "Ns from 1 to 1e6"},
      {TParameterId::Np, "Np from 1 to 1e6"},
      {TParameterId::G, "G from 0 to infinity W/m^2"},
  };
  // A row added to the table stops the build here until its text is listed.
  static_assert(std::size(cases) == kParameterCount);
  for (const auto& [id, text] : cases) EXPECT_EQ(FitRangeText(ParameterRow(id)), text);
}

}  // namespace
}  // namespace ketrano
