#include "report/exact_rows.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace ketrano {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The rows beyond the form's, set on a cell at its start values.
TParameterValues With(std::vector<std::pair<TParameterId, double>> rows) {
  TParameterValues values;
  for (const auto& [id, value] : rows) values[id] = value;
  return values;
}

struct TRowsCase {
  const char* Name;
  TParameterValues Values;
  bool OneCell;                        // IsOneCellWithOneDiode
  std::optional<std::string> Message;  // ValidateBeyondForm
};

void PrintTo(const TRowsCase& c, std::ostream* out) { *out << c.Name; }

class BeyondForm : public testing::TestWithParam<TRowsCase> {};

// Which rows leave one cell with one diode, and the first rule they break, in table order.
TEST_P(BeyondForm, OneCellAndRules) {
  EXPECT_EQ(IsOneCellWithOneDiode(GetParam().Values), GetParam().OneCell);
  EXPECT_EQ(ValidateBeyondForm(GetParam().Values), GetParam().Message);
}

using enum TParameterId;

INSTANTIATE_TEST_SUITE_P(
    Kept, BeyondForm,
    testing::Values(
        TRowsCase{"start_values", {}, true, std::nullopt},
        TRowsCase{"negative_zero_J02", With({{J02, -0.0}}), true, std::nullopt},
        // n2 matters only with a second diode.
        TRowsCase{"any_n2_without_second_diode", With({{n2, kNaN}}), true, std::nullopt},
        TRowsCase{"module", With({{Ns, 72}, {Np, 3}}), false, std::nullopt},
        TRowsCase{"second_diode", With({{J02, 1e-9}, {n2, 2.5}}), false, std::nullopt},
        TRowsCase{"strings_alone", With({{Np, 2}}), false, std::nullopt}),
    [](const testing::TestParamInfo<TRowsCase>& info) { return info.param.Name; });

INSTANTIATE_TEST_SUITE_P(
    Broken, BeyondForm,
    testing::Values(
        TRowsCase{"negative_J02", With({{J02, -1e-9}}), false, " J02 エラー　"},
        TRowsCase{"infinite_J02", With({{J02, kInf}}), false, " J02 エラー　"},
        TRowsCase{"nan_J02", With({{J02, kNaN}}), false, " J02 エラー　"},
        TRowsCase{"zero_n2_with_second_diode", With({{J02, 1e-9}, {n2, 0}}), false,
                  " n2 エラー　"},
        TRowsCase{"infinite_n2_with_second_diode", With({{J02, 1e-9}, {n2, kInf}}), false,
                  " n2 エラー　"},
        TRowsCase{"fraction_of_a_cell", With({{Ns, 2.5}}), false, " Ns エラー　"},
        TRowsCase{"no_cells", With({{Ns, 0}}), false, " Ns エラー　"},
        TRowsCase{"infinite_strings", With({{Np, kInf}}), false, " Np エラー　"},
        TRowsCase{"nan_strings", With({{Np, kNaN}}), false, " Np エラー　"},
        // The first in table order: J02 before n2 before Ns before Np.
        TRowsCase{"J02_before_the_counts", With({{J02, -1}, {Ns, 0}, {Np, 0}}), false,
                  " J02 エラー　"},
        TRowsCase{"Ns_before_Np", With({{Ns, 1.5}, {Np, 0}}), false, " Ns エラー　"}),
    [](const testing::TestParamInfo<TRowsCase>& info) { return info.param.Name; });

// Every row's start text with the separator, and the form's seven in the form's order.
TEST(RowTexts, StartTextsAndTheFormsSeven) {
  const TRowTexts texts = StartRowTexts(TDecimalSeparator(","));
  EXPECT_EQ(texts[static_cast<std::size_t>(Jph)], "0,01");
  EXPECT_EQ(texts[static_cast<std::size_t>(Ns)], "1");
  EXPECT_EQ(texts[static_cast<std::size_t>(n2)], "2");
  EXPECT_EQ(FormTexts(texts), StartTexts(TDecimalSeparator(",")));
  EXPECT_EQ(kBeyondFormParameters, (std::array<TParameterId, 5>{J02, n2, Ns, Np, G}));
}

// G [W/m^2] chooses eta's denominator alone: the sweep takes the start light only (its eta is at
// 0.1 W/cm^2), and G keeps its rule after the counts'.
TEST(Irradiance, SweepAndRule) {
  struct TCase {
    const char* Name;
    TParameterValues Values;
    bool Sweep;                          // TakesTheSweep
    std::optional<std::string> Message;  // ValidateBeyondForm
    double Density;                      // IncidentPowerDensity [W/cm^2]
  };
  const std::vector<TCase> cases = {
      {"start_light", {}, true, std::nullopt, 0.1},
      {"half_light", With({{G, 500}}), false, std::nullopt, 0.05},
      {"module_at_start_light", With({{Ns, 72}}), false, std::nullopt, 0.1},
      {"zero_light", With({{G, 0}}), false, " G エラー　", 0},
      {"negative_light", With({{G, -1000}}), false, " G エラー　", -0.1},
      {"infinite_light", With({{G, kInf}}), false, " G エラー　", kInf},
      {"counts_before_light", With({{Np, 0}, {G, 0}}), false, " Np エラー　", 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(TakesTheSweep(c.Values), c.Sweep);
    EXPECT_EQ(ValidateBeyondForm(c.Values), c.Message);
    EXPECT_EQ(IncidentPowerDensity(c.Values), c.Density);
  }
  EXPECT_FALSE(ValidateBeyondForm(With({{G, kNaN}})) == std::nullopt);
  // The start text is the light the sweep's eta is referred to, to the last bit.
  EXPECT_EQ(PowerDensityOf(StartValue(G)), kStandardPowerDensity);
}

}  // namespace
}  // namespace ketrano
