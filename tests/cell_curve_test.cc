// The exact road of a cell given by every row: a cell's own figures where it has no second diode,
// modules as their cells scaled, pvlib's 40-digit module curves, and the two-diode figures
// against an independent solution in quad precision (quad_cell.h).
#include "core/cell_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/quad_cell.h"
#include "tests/support/module_values.h"
#include "tests/support/reference_table.h"

namespace ketrano {
namespace {

using testing_support::ModuleValues;
using testing_support::QuadCellFigures;
using testing_support::QuadCellOf;
using testing_support::TQuad;
using testing_support::TQuadFigures;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

const TCellParameters kLab = {4, 1e-12, 0.035, 0.5, 5000, 1.3, 298};
const TCellParameters kSilicon = {1, 1e-12, 0.035, 0.8, 5000, 1, 300};
const TCellParameters kWafer = {156.25, 5e-13, 0.036, 0.004, 30, 1, 298.15};

// Without a second diode a single cell's rows give the very doubles of its seven: the window's,
// the command line's and Python's figures do not move.
TEST(CellCurve, CellRowsGiveTheCellsOwnFigures) {
  const TCellParameters cells[] = {{0.5, 1e-13, 0.01, 10, 50000, 1, 300},
                                   kLab,
                                   {100, 1e-12, 0.04, 0.005, 1000, 1.2, 300},
                                   {4, 1e-12, 0.035, 0, 5000, 1.3, 298},
                                   {4, 1e-12, 0.035, 0.5, kInf, 1.3, 298}};
  for (const TCellParameters& cell : cells) {
    const TParameterValues values(cell);
    const TCellCurve curve(values);
    EXPECT_FALSE(curve.HasSecondDiode());
    const TExactCurve own(CircuitOf(cell));
    for (double v = -0.5; v < 1.6; v += 0.05) {
      EXPECT_EQ(curve.Current(v), own.Current(v)) << "V = " << v;
    }
    const std::optional<TExactFigures> figures = ExactFigures(values);
    const std::optional<TExactFigures> ownFigures = ExactFigures(cell);
    ASSERT_TRUE(figures && ownFigures);
    EXPECT_EQ(ExactFigureValues(*figures), ExactFigureValues(*ownFigures));
  }
}

// A module of Ns x Np identical cells carries Np times a cell's current at 1/Ns of its voltage,
// the cell's Rs and Rsh being Np/Ns of the module's: for both models, within 2^-42 of the
// magnitudes involved (the scaled voltages and voltage scales are rounded once more).
TEST(CellCurve, ModuleIsItsCellScaled) {
  struct TShape {
    double Ns, Np;
  };
  const TShape shapes[] = {{36, 1}, {72, 1}, {60, 2}, {1, 4}, {144, 3}};
  for (const double j02 : {0.0, 1e-8}) {
    for (const TShape& shape : shapes) {
      TCellParameters module = kSilicon;
      module.Rs = 0.3;  // ohm, the module's
      module.Rsh = 900;
      const TParameterValues moduleValues = ModuleValues(module, j02, 2, shape.Ns, shape.Np);
      TCellParameters cell = module;
      cell.Rs = module.Rs * shape.Np / shape.Ns;
      cell.Rsh = module.Rsh * shape.Np / shape.Ns;
      const TCellCurve moduleCurve(moduleValues);
      const TCellCurve cellCurve(ModuleValues(cell, j02, 2));
      EXPECT_EQ(moduleCurve.HasSecondDiode(), j02 > 0);
      const double iph = shape.Np * cell.Jph * cell.S;
      for (double v = -0.3; v < 1.2; v += 0.01) {
        const double current = moduleCurve.Current(v * shape.Ns);
        const double scaled = shape.Np * cellCurve.Current(v);
        EXPECT_LE(std::fabs(current - scaled), 0x1p-42 * (std::fabs(scaled) + iph))
            << "J02 " << j02 << ", " << shape.Ns << " x " << shape.Np << " at " << v * shape.Ns
            << " V: " << current << " against " << scaled;
      }
    }
  }
}

// pvlib's precise module curves (72 and 140 cells in series, 40-digit references): Voc, Isc and
// Pmax within 1e-9 relative, Vmp and Imp within 1e-6 (the maximum's flat top leaves its place
// to the square root of the power's precision), and the current at every stored point within
// 1e-12 of Isc (the points hold about 16 digits).
TEST(CellCurvePvlib, PreciseModuleCurves) {
  const testing_support::TReferenceTable modules(KETRANO_TEST_DATA_DIR
                                                 "/pvlib_precise_modules.csv");
  const testing_support::TReferenceTable points(KETRANO_TEST_DATA_DIR "/pvlib_precise_points.csv");
  ASSERT_EQ(modules.Rows().size(), 6u);
  std::map<std::string, TParameterValues> byCurve;
  for (const testing_support::TReferenceRow& row : modules.Rows()) {
    const TParameterValues values =
        ModuleValues({row.Number("S"), row.Number("Jo"), row.Number("Jph"), row.Number("Rs"),
                      row.Number("Rsh"), row.Number("n_ketrano"), row.Number("T")},
                     0, 2, row.Number("Ns"), row.Number("Np"));
    byCurve.emplace(row.Text("curve"), values);
    const std::optional<TExactFigures> figures = ExactFigures(values);
    ASSERT_TRUE(figures.has_value()) << row.Text("curve");
    const struct {
      const char* Name;
      double Value;
      const char* Column;
      double Tolerance;
    } compared[] = {{"Voc", figures->Voc, "v_oc", 1e-9},
                    {"Isc", figures->Isc, "i_sc", 1e-9},
                    {"Pmax", figures->Pmax, "p_mp", 1e-9},
                    {"Vmp", figures->Vmp, "v_mp", 1e-6},
                    {"Imp", figures->Imp, "i_mp", 1e-6}};
    for (const auto& c : compared) {
      const double reference = row.Number(c.Column);
      EXPECT_LE(std::fabs(c.Value - reference), c.Tolerance * reference)
          << row.Text("curve") << " " << c.Name << ": " << c.Value << " against " << reference;
    }
    // Eta over the module's cells, S Ns Np, under 0.1 W/cm^2.
    EXPECT_DOUBLE_EQ(
        figures->Eta,
        figures->Pmax * 100 / (0.1 * row.Number("S") * row.Number("Ns") * row.Number("Np")));
  }
  ASSERT_EQ(points.Rows().size(), 72u);
  for (const testing_support::TReferenceRow& row : points.Rows()) {
    const TParameterValues& values = byCurve.at(row.Text("curve"));
    const double isc = ExactFigures(values)->Isc;
    const double v = row.Number("voltage_V"), reference = row.Number("current_A");
    EXPECT_LE(std::fabs(TCellCurve(values).Current(v) - reference), 1e-12 * isc)
        << row.Text("curve") << " at " << v << " V";
  }
}

struct TFiguresCase {
  const char* Name;
  TParameterValues Cell;
};

const TFiguresCase kTwoDiodeFigures[] = {
    {"silicon_1cm2", ModuleValues(kSilicon, 1e-8, 2)},
    {"rtc_france_optimum",
     ModuleValues({1, 8.666e-8, 0.7608, 0.03803, 58.36, 1.372, 306.15}, 2.164e-6, 2)},
    {"wafer_156cm2", ModuleValues(kWafer, 5e-8, 2)},
    {"module_36x2", ModuleValues({100, 1e-12, 0.034, 0.4, 400, 1, 298.15}, 3e-8, 1.8, 36, 2)},
    {"second_diode_rules", ModuleValues({4, 1e-14, 0.035, 0.5, 5000, 1, 298}, 1e-5, 2)},
    {"no_series_resistance", ModuleValues({1, 1e-12, 0.035, 0, 5000, 1, 300}, 1e-8, 2)},
};

// Failures name the case, not its bytes.
void PrintTo(const TFiguresCase& c, std::ostream* out) { *out << c.Name; }

class CellCurveTwoDiodeFigures : public testing::TestWithParam<TFiguresCase> {};

// Every figure within 2^-40 relative of the quad solution; eta over S Ns Np.
TEST_P(CellCurveTwoDiodeFigures, MatchTheQuadSolution) {
  const TParameterValues& values = GetParam().Cell;
  EXPECT_TRUE(TCellCurve(values).HasSecondDiode());
  const std::optional<TExactFigures> figures = ExactFigures(values);
  ASSERT_TRUE(figures.has_value());
  const TQuadFigures quad = QuadCellFigures(QuadCellOf(values));
  const TQuad light =
      TQuad(0.1) * values[TParameterId::S] * values[TParameterId::Ns] * values[TParameterId::Np];
  const struct {
    const char* Name;
    double Value;
    TQuad Reference;
  } compared[] = {{"Voc", figures->Voc, quad.Voc},
                  {"Isc", figures->Isc, quad.Isc},
                  {"Pmax", figures->Pmax, quad.Pmax},
                  {"Vmp", figures->Vmp, quad.Vmp},
                  {"Imp", figures->Imp, quad.Imp},
                  {"FF", figures->FF, quad.Pmax / (quad.Voc * quad.Isc)},
                  {"eta", figures->Eta, quad.Pmax * 100 / light}};
  for (const auto& c : compared) {
    EXPECT_LE(std::fabs(static_cast<double>((c.Value - c.Reference) / c.Reference)), 0x1p-40)
        << c.Name << ": " << c.Value << " against " << static_cast<double>(c.Reference);
  }
}

INSTANTIATE_TEST_SUITE_P(Cells, CellCurveTwoDiodeFigures, testing::ValuesIn(kTwoDiodeFigures),
                         [](const auto& info) { return std::string(info.param.Name); });

// Rows outside the models, or a module that does not generate, have no figures; n2 counts only
// where there is a second diode.
TEST(CellCurveFigures, AbsentOutsideTheModels) {
  const struct {
    const char* Name;
    TParameterId Row;
    double Value;
    bool Present;
  } cases[] = {
      {"no_cells_in_series", TParameterId::Ns, 0, false},
      {"infinite_cells_in_series", TParameterId::Ns, kInf, false},
      {"no_strings", TParameterId::Np, 0, false},
      {"strings_not_a_number", TParameterId::Np, kNaN, false},
      {"negative_J02", TParameterId::J02, -1e-9, false},
      {"infinite_J02", TParameterId::J02, kInf, false},
      {"J02_not_a_number", TParameterId::J02, kNaN, false},
      {"dark", TParameterId::Jph, 0, false},
      {"zero_n2_without_second_diode", TParameterId::n2, 0, true},
  };
  for (const auto& c : cases) {
    TParameterValues values(kLab);
    values[c.Row] = c.Value;
    EXPECT_EQ(ExactFigures(values).has_value(), c.Present) << c.Name;
  }
  TParameterValues twoDiodes = ModuleValues(kLab, 1e-8, 2);
  EXPECT_TRUE(ExactFigures(twoDiodes).has_value());
  twoDiodes[TParameterId::n2] = 0;
  EXPECT_FALSE(ExactFigures(twoDiodes).has_value()) << "zero n2 with a second diode";
}

}  // namespace
}  // namespace ketrano

namespace ketrano {
namespace {

// The first row that breaks its rule, for the curve (which a dark cell has) and for the figures.
TEST(ExactRules, FirstBrokenRowForEachUse) {
  const struct {
    const char* Name;
    std::vector<std::pair<TParameterId, double>> Changes;
    std::optional<TParameterId> Curve, Figures;
  } cases[] = {
      {"lab_cell", {}, std::nullopt, std::nullopt},
      {"dark", {{TParameterId::Jph, 0}}, std::nullopt, TParameterId::Jph},
      {"negative_photocurrent", {{TParameterId::Jph, -0.01}}, std::nullopt, TParameterId::Jph},
      {"photocurrent_not_a_number", {{TParameterId::Jph, kNaN}}, TParameterId::Jph,
       TParameterId::Jph},
      {"no_shunt", {{TParameterId::Rsh, kInf}}, std::nullopt, std::nullopt},
      {"zero_shunt", {{TParameterId::Rsh, 0}}, TParameterId::Rsh, TParameterId::Rsh},
      {"no_series_resistance", {{TParameterId::Rs, 0}}, std::nullopt, std::nullopt},
      {"infinite_series_resistance", {{TParameterId::Rs, kInf}}, TParameterId::Rs,
       TParameterId::Rs},
      {"zero_n2_without_second_diode", {{TParameterId::n2, 0}}, std::nullopt, std::nullopt},
      {"zero_n2_with_second_diode", {{TParameterId::n2, 0}, {TParameterId::J02, 1e-9}},
       TParameterId::n2, TParameterId::n2},
      {"table_order", {{TParameterId::Np, 0}, {TParameterId::S, -1}}, TParameterId::S,
       TParameterId::S},
  };
  for (const auto& c : cases) {
    TParameterValues values(kLab);
    for (const auto& [row, value] : c.Changes) values[row] = value;
    EXPECT_EQ(BrokenExactRule(values, TExactUse::Curve), c.Curve) << c.Name;
    EXPECT_EQ(BrokenExactRule(values, TExactUse::Figures), c.Figures) << c.Name;
    EXPECT_EQ(ExactFigures(values).has_value(), !c.Figures.has_value()) << c.Name;
  }
}

}  // namespace
}  // namespace ketrano
