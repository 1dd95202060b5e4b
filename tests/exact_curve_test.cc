// The exact current and its derivatives against a quad-precision bisection of the implicit
// equation (quad_cell.h), and against the sweep that searches the same equation.
#include "core/exact_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/cell_model.h"
#include "core/exact_model.h"
#include "core/fit_scale.h"
#include "core/sweep.h"
#include "tests/exact_model_checks.h"
#include "tests/quad_cell.h"
#include "tests/support/reference_table.h"
#include "tests/support/default_cell.h"
#include "tests/support/sweep_recorder.h"

namespace ketrano {
namespace {

using testing_support::QuadCellOf;
using testing_support::QuadCurrent;
using testing_support::TQuad;
using testing_support::TQuadCell;

constexpr double kInf = std::numeric_limits<double>::infinity();

struct TCurveCase {
  const char* Name;
  TCellParameters Cell;
  std::vector<double> Voltages;  // V
};

// `count` voltages evenly from `from` to `to` [V].
std::vector<double> Voltages(double from, double to, int count) {
  std::vector<double> voltages;
  for (int i = 0; i < count; ++i) voltages.push_back(from + (to - from) * i / (count - 1));
  return voltages;
}

const std::vector<double> kUsual = Voltages(-0.5, 1.6, 211);

// Cells across the range in practice and the edges of the solution's branches: Rs = 0 (explicit
// form), no shunt, a series resistance so small that z lies far below the normal range, and
// forward biases of tens of volts, where z = exp(ln z) would overflow and W0 is the Wright omega
// function. The dense lab-cell sweep crosses every branch boundary.
const TCurveCase kCurveCases[] = {
    {"organic_0_1cm2", {0.1, 1e-8, 0.015, 20, 5000, 1.9, 300}, kUsual},
    {"lab_4cm2", {4, 1e-12, 0.035, 0.5, 5000, 1.3, 298}, kUsual},
    {"industrial_100cm2", {100, 1e-12, 0.04, 0.005, 1000, 1.2, 300}, kUsual},
    {"wafer_243cm2", {243, 1e-12, 0.04, 0.005, 1000, 1.2, 300}, kUsual},
    {"default_cell", {0.5, 1e-13, 0.01, 10, 50000, 1, 300}, kUsual},
    {"no_series_resistance", {4, 1e-12, 0.035, 0, 5000, 1.3, 298}, kUsual},
    {"no_shunt", {4, 1e-12, 0.035, 0.5, kInf, 1.3, 298}, kUsual},
    {"tiny_series_resistance", {4, 1e-12, 0.035, 1e-200, 5000, 1.3, 298}, kUsual},
    {"dark_cell", {4, 1e-12, 0, 0.5, 5000, 1.3, 298}, kUsual},
    {"lab_4cm2_up_to_40V", {4, 1e-12, 0.035, 0.5, 5000, 1.3, 298}, Voltages(-1, 40, 2000)},
    {"wafer_up_to_1000V", {243, 1e-12, 0.04, 0.005, 1000, 1.2, 300}, Voltages(1, 1000, 300)},
    // Io = 1e-320 A, below the normal range: without series resistance the diode's current is
    // formed from ln Io; it exceeds Iph from 7 V on.
    {"subnormal_saturation_current", {1e-200, 1e-120, 0.01, 0, kInf, 1, 300},
     Voltages(-0.5, 8, 171)},
    // Io/a, the diode's conductance at 0 V, is 1e4 times the shunt's: near I = -Iph the two closed
    // forms of the voltage at a current both cancel.
    {"diode_outconducts_shunt", {0.5, 1e-5, 0.01, 10, 50000, 1, 300}, kUsual},
};

class ExactCurve : public testing::TestWithParam<TCurveCase> {};

// The current's error stays within 2^-44 (about 5.7e-14) of the magnitudes it is formed from,
// |I| + (|G V| + Io + Iph)/D: the solution adds B = (G V - Io - Iph)/D to the diode's branch, and
// the exponent (ln z, or V/a for Rs = 0) carries an absolute rounding error of a few units of
// its own magnitude, which reaches the diode's current divided by 1 + W0(z). The largest error
// seen over these cases is 29 units of 2^-52 (Rs = 0 at 1.6 V, where V/a is 48).
TEST_P(ExactCurve, CurrentMatchesQuadBisection) {
  const TCurveCase& c = GetParam();
  const TExactCurve curve(CircuitOf(c.Cell));
  const TQuadCell quad = QuadCellOf(c.Cell);
  for (const double v : c.Voltages) {
    const TQuad reference = QuadCurrent(quad, v);
    const double scale = static_cast<double>(fabsq(reference) +
                                             (fabsq(quad.G * v) + quad.Io + quad.Iph) /
                                                 (1 + quad.Rs * quad.G));
    const double current = curve.Current(v);
    EXPECT_LE(std::fabs(static_cast<double>(current - reference)), 0x1p-44 * scale)
        << "V = " << v << ": " << current << " against " << static_cast<double>(reference);
  }
}

// dI/dp against central differences of the quad solution, with steps of 1e-9 of each
// quantity's scale. The differences' truncation error (step^2 of the third derivative) is far
// below the tolerance, 2^-44 of the derivative's natural scale (the sum of the magnitudes it is
// formed from, see TExactCurve; all pass at 2^-48); their rounding, up to 2^-112 |I| / step, is
// added to it, which matters only where a slope is tiny (dI/dn in deep reverse bias).
TEST_P(ExactCurve, SlopesMatchQuadDifferences) {
  const TCurveCase& c = GetParam();
  const TCircuit circuit = CircuitOf(c.Cell);
  const TExactCurve curve(circuit);
  const TQuadCell quad = QuadCellOf(c.Cell);
  for (std::size_t k = 0; k < c.Voltages.size(); k += 7) {
    const double v = c.Voltages[k];
    const TCurrentSlopes slopes = curve.CurrentAndSlopes(v);
    const TQuad current = QuadCurrent(quad, v);
    const TQuad drop = v - quad.Rs * current;
    const TQuad gd = quad.Io * expq(drop / quad.A) / quad.A;
    const TQuad den = 1 + quad.Rs * (quad.G + gd);
    const TQuad dropScale = (fabsq(TQuad(v)) + quad.Rs * fabsq(current)) / den;
    // Each varied quantity: the quad cell it makes, its step, and the derivative's scale.
    struct TVaried {
      const char* Name;
      double Slope;
      TQuad Step;
      TQuad Scale;
      TQuadCell (*Vary)(TQuadCell, TQuad);
      bool VariesVoltage;
    };
    const TVaried varied[] = {
        {"V", slopes.Voltage, 1e-9, (quad.G + gd) / den, [](TQuadCell q, TQuad) { return q; },
         true},
        {"ln Io", slopes.LogIo, 1e-9, (quad.Io * expq(drop / quad.A) + quad.Io) / den,
         [](TQuadCell q, TQuad h) {
           q.Io *= expq(h);
           return q;
         },
         false},
        {"Iph", slopes.Iph, 1e-9 * fmaxq(quad.Iph, 1e-3), 1 / den,
         [](TQuadCell q, TQuad h) {
           q.Iph += h;
           return q;
         },
         false},
        {"G", slopes.G, 1e-9 * fmaxq(quad.G, 1e-6), dropScale,
         [](TQuadCell q, TQuad h) {
           q.G += h;
           return q;
         },
         false},
        {"n", slopes.n, 1e-9, gd * dropScale / circuit.n,
         [](TQuadCell q, TQuad h) {
           q.A *= 1 + h;  // a is proportional to n; the step is relative
           return q;
         },
         false},
    };
    for (const TVaried& x : varied) {
      const TQuad h = x.Step;
      const TQuad up = x.VariesVoltage ? QuadCurrent(quad, v + h) : QuadCurrent(x.Vary(quad, h), v);
      const TQuad down =
          x.VariesVoltage ? QuadCurrent(quad, v - h) : QuadCurrent(x.Vary(quad, -h), v);
      TQuad difference = (up - down) / (2 * h);
      TQuad rounding = fabsq(current) * TQuad(0x1p-112) / h;
      if (std::string(x.Name) == "n") {  // from d/d(ln n) to d/dn
        difference /= circuit.n;
        rounding /= circuit.n;
      }
      EXPECT_LE(std::fabs(static_cast<double>(x.Slope - difference)),
                static_cast<double>(TQuad(0x1p-44) * (x.Scale + fabsq(difference)) + rounding))
          << x.Name << " at V = " << v << ": " << x.Slope << " against "
          << static_cast<double>(difference);
    }
    if (quad.Rs > TQuad(1e-12)) {
      // Rs is varied relatively; below 1e-12 ohm its effect lies beneath a quad's resolution.
      const TQuad h = 1e-9;
      TQuadCell up = quad, down = quad;
      up.Rs *= 1 + h;
      down.Rs *= 1 - h;
      const TQuad difference = (QuadCurrent(up, v) - QuadCurrent(down, v)) / (2 * h * quad.Rs);
      const TQuad scale = (fabsq(current) + quad.Iph + quad.Io + fabsq(quad.G * v)) *
                          (quad.G + gd) / den;
      const TQuad rounding = fabsq(current) * TQuad(0x1p-112) / (h * quad.Rs);
      EXPECT_LE(std::fabs(static_cast<double>(slopes.Rs - difference)),
                static_cast<double>(TQuad(0x1p-44) * (scale + fabsq(difference)) + rounding))
          << "Rs at V = " << v << ": " << slopes.Rs << " against "
          << static_cast<double>(difference);
    }
    EXPECT_EQ(slopes.Current, curve.Current(v)) << "V = " << v;
  }
}

// The slopes by the model's variables (kVariables) are those of the curve built from the cell's
// scaled values with that very row moved: central differences with a step of 1e-5 of each
// variable, whose truncation stays below 1e-4 of the slope. Their rounding is added: the
// current's own error bound (the first test here, 2^-44 of its magnitudes) over the step. A
// variable at its bound 0 (Rs = 0, no shunt) has one side only; the other cells cover its row.
TEST_P(ExactCurve, SlopesByVariableAreThoseOfTheirRows) {
  const TCurveCase& c = GetParam();
  const TScaledValues cell = ScaledValues(TParameterValues(c.Cell));
  const TCircuit circuit = CircuitOf(cell);
  const TExactCurve curve(cell);
  for (std::size_t k = 0; k < c.Voltages.size(); k += 7) {
    const double v = c.Voltages[k];
    const auto slopes = curve.Slopes(v);
    EXPECT_EQ(slopes.Current, curve.Current(v)) << "V = " << v;
    const double magnitudes =
        std::fabs(slopes.Current) + (std::fabs(circuit.G * v) + std::exp(circuit.LogIo) +
                                     std::fabs(circuit.Iph)) / (1 + circuit.Rs * circuit.G);
    for (std::size_t j = 0; j < TExactCurve::kVariables.size(); ++j) {
      const TParameterId id = TExactCurve::kVariables[j];
      if (cell[id] == 0) continue;
      const double h = 1e-5 * std::fabs(cell[id]);
      TScaledValues up = cell, down = cell;
      up[id] += h;
      down[id] -= h;
      const double difference =
          (TExactCurve(up).Current(v) - TExactCurve(down).Current(v)) / (2 * h);
      const double rounding = 0x1p-43 * magnitudes / h;
      EXPECT_LE(std::fabs(slopes.Variables[j] - difference),
                1e-4 * std::fabs(difference) + rounding)
          << ParameterRow(id).Symbol << " at V = " << v << ": " << slopes.Variables[j]
          << " against " << difference;
    }
  }
}

TEST_P(ExactCurve, ConductanceAloneIsTheSlopeByVoltage) {
  const TCurveCase& c = GetParam();
  testing_support::ExpectConductanceIsTheSlopeByVoltage(TExactCurve(CircuitOf(c.Cell)),
                                                        c.Voltages);
}

TEST_P(ExactCurve, OpenCircuitBracketHoldsVoc) {
  const TCurveCase& c = GetParam();
  testing_support::ExpectOpenCircuitBracketHoldsVoc(TExactCurve(CircuitOf(c.Cell)),
                                                    QuadCellOf(c.Cell), c.Cell.Jph > 0);
}

INSTANTIATE_TEST_SUITE_P(Cells, ExactCurve, testing::ValuesIn(kCurveCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The exact curve solves the sweep's own equation: every point the sweep accepts lies within
// its tolerance band of 5e-8 A of the exact current (the residual rises with slope >= 1 in I).
TEST(ExactCurve, SweepPointsLieOnTheExactCurve) {
  for (const TCellParameters& cell :
       {testing_support::DefaultCell(), TCellParameters{0.5, 1e-12, 0.02, 1, 2000, 1.5, 320}}) {
    const testing_support::TSweepRecord record = testing_support::Record(
        [](const TCellParameters& p, TSweepListener& l) { RunSweep(p, l); }, cell);
    ASSERT_GT(record.Points.size(), 50u);
    const TExactCurve curve(CircuitOf(cell));
    for (const TIVPoint& point : record.Points) {
      EXPECT_LE(std::fabs(point.Current - curve.Current(point.Voltage)), 5e-8 * (1 + 1e-6))
          << "V = " << point.Voltage;
    }
  }
}

// No bracket where the cell cannot generate: no photocurrent, no diode (ln Io = -inf), or a
// temperature that is not a number.
TEST(ExactCurve, OpenCircuitBracketIsAbsentWithoutPower) {
  struct TNoPower {
    const char* Name;
    TCellParameters Cell;
  };
  const TNoPower cases[] = {
      {"negative_photocurrent", {4, 1e-12, -0.035, 0.5, 5000, 1.3, 298}},
      {"no_diode", {4, 0, 0.035, 0.5, 5000, 1.3, 298}},
      {"temperature_not_a_number", {4, 1e-12, 0.035, 0.5, 5000, 1.3, std::nan("")}},
  };
  for (const TNoPower& c : cases) {
    EXPECT_FALSE(TExactCurve(CircuitOf(c.Cell)).OpenCircuitBracket().has_value()) << c.Name;
  }
}

// Without series resistance, exp(V/a) overflows near V/a = 709.78 while Io exp(V/a) may not:
// the current stays finite up to where Io exp(V/a) itself leaves the double range. Its relative
// error is that of the exponent V/a, a few units of |V/a| in the last place.
TEST(ExactCurve, CurrentBeyondTheOverflowOfTheExponential) {
  const TCellParameters cell = {4, 1e-12, 0.035, 0, 5000, 1.3, 20};  // a = 2.24 mV
  const TExactCurve curve(CircuitOf(cell));
  const TQuadCell quad = QuadCellOf(cell);
  int beyond = 0;
  for (const double v : Voltages(1.55, 1.645, 96)) {
    const double exponent = v / curve.ThermalVoltage();
    beyond += exponent > 709.8;
    const double reference = static_cast<double>(QuadCurrent(quad, v));
    EXPECT_LE(std::fabs(curve.Current(v) - reference),
              (4 + 2 * exponent) * 0x1p-52 * std::fabs(reference))
        << "V = " << v << ", V/a = " << exponent;
  }
  EXPECT_GT(beyond, 40);
}

// Every point of a generator-written table (tests/data/make_exact_references.py): 48 random
// cells, half of them wafer cells and half across many decades (Rs = 0 and no shunt among
// them), at random voltages from -5 V to 5 V, against mpmath at 60 digits. The current is within
// 1e-13 of max(|I|, Iph) (the largest error seen is 1.8e-14, where V/a reaches 230 and the
// exponent's rounding, |V/a| units in its last place, dominates).
TEST(ExactCurve, CurrentMatchesStoredReferences) {
  const testing_support::TReferenceTable table(KETRANO_TEST_DATA_DIR "/exact_curve_points.csv");
  ASSERT_GE(table.Size(), 1000u);
  for (std::size_t row = 0; row < table.Size(); ++row) {
    const TCellParameters cell = table.Cell(row);
    const double v = table.Number(row, "V");
    const double reference = table.Number(row, "I");
    const double current = TExactCurve(CircuitOf(cell)).Current(v);
    EXPECT_LE(std::fabs(current - reference),
              1e-13 * std::max(std::fabs(reference), cell.Jph * cell.S))
        << "row " << row + 2 << ": " << current << " against " << reference;
  }
}

// The voltage at the current I of a voltage V is V again, to within 1e-12 max(1, |V|) plus what
// the current's own error moves it by: |dV/dI| times its distance from the reference and a unit
// in its last place, wherever that error moves V by less than a, the scale of the diode's
// exponential (beyond it, on the flat parts of the curve, a current a unit apart may lie volts
// away). Everywhere, the current at that voltage is I again, to within the current's own error
// bound (2^-44 of the magnitudes it is formed from, as above).
// Without a shunt, where the curve flattens towards -(Iph + Io) in reverse bias, a current
// within its error of -(Iph + Io) has no voltage (NaN) or -inf.
void ExpectVoltageInverts(const TExactCurve& curve, double v, double reference,
                          const std::string& label) {
  const double current = curve.Current(v);
  const double slope = 1 / curve.CurrentAndConductance(v).Conductance;  // dV/dI [ohm]
  const double currentError = std::fabs(current - reference) +
                              (std::nextafter(std::fabs(current), kInf) - std::fabs(current));
  const double back = curve.Voltage(current);
  const TCircuit& c = curve.Circuit();
  if (!std::isfinite(back) && c.G == 0) {
    EXPECT_TRUE(std::isnan(back) || back == -kInf) << label;
    EXPECT_LE(current + c.Iph + std::exp(c.LogIo), 2 * currentError) << label;
    return;
  }
  if (slope * currentError < curve.ThermalVoltage()) {
    EXPECT_LE(std::fabs(back - v), 1e-12 * std::max(1.0, std::fabs(v)) + slope * currentError)
        << label << " at I = " << current;
  }
  const double magnitudes = std::fabs(current) + (std::fabs(c.G * back) + std::exp(c.LogIo) +
                                                   c.Iph) / (1 + c.Rs * c.G);
  EXPECT_LE(std::fabs(curve.Current(back) - current), 0x1p-44 * magnitudes)
      << label << " at I = " << current << ", V(I) = " << back;
}

// At every point of the stored references.
TEST(ExactCurve, VoltageInvertsCurrentAtStoredReferences) {
  const testing_support::TReferenceTable table(KETRANO_TEST_DATA_DIR "/exact_curve_points.csv");
  ASSERT_GE(table.Size(), 1000u);
  for (std::size_t row = 0; row < table.Size(); ++row) {
    ExpectVoltageInverts(TExactCurve(CircuitOf(table.Cell(row))), table.Number(row, "V"),
                         table.Number(row, "I"), "row " + std::to_string(row + 2));
  }
}

// At each voltage of the cases, from far in reverse bias (currents below -Iph) to a thousand
// volts forward, the quad curve's current as the reference.
TEST_P(ExactCurve, VoltageInvertsCurrent) {
  const TCurveCase& c = GetParam();
  const TExactCurve curve(CircuitOf(c.Cell));
  const TQuadCell quad = QuadCellOf(c.Cell);
  for (const double v : c.Voltages) {
    const double reference = static_cast<double>(QuadCurrent(quad, v));
    if (!std::isfinite(reference)) continue;
    ExpectVoltageInverts(curve, v, reference, "V = " + std::to_string(v));
  }
}

// Where the diode conducts as a plain resistor (the extreme cells of the stored figures), the
// voltage's two closed forms both cancel and the junction's equation is solved instead: the
// voltages at the reference currents of open circuit, short circuit and the maximum power
// point are those points' voltages, to 1e-12 of Voc.
TEST(ExactCurve, VoltageAtTheFiguresOfExtremeCells) {
  const testing_support::TReferenceTable table(KETRANO_TEST_DATA_DIR "/extreme_figures.csv");
  ASSERT_GE(table.Size(), 10u);
  for (std::size_t row = 0; row < table.Size(); ++row) {
    const TExactCurve curve(CircuitOf(table.Cell(row)));
    const double voc = table.Number(row, "Voc");
    const std::string& name = table.Text(row, "cell");
    EXPECT_NEAR(curve.Voltage(0), voc, 1e-12 * voc) << name;
    EXPECT_NEAR(curve.Voltage(-table.Number(row, "Isc")), 0, 1e-12 * voc) << name;
    EXPECT_NEAR(curve.Voltage(-table.Number(row, "Imp")), table.Number(row, "Vmp"), 1e-12 * voc)
        << name;
  }
}

// Without a shunt the current tends to -(Iph + Io) as the voltage falls without bound: no
// voltage carries a current below it. With one, every current has its voltage.
TEST(ExactCurve, VoltageExistsWhereTheCurrentDoes) {
  // Io = 4e-6 A, so that a current 4e-12 A above -(Iph + Io) is a double apart from it.
  const TCellParameters noShunt = {4, 1e-6, 0.035, 0.5, kInf, 1.3, 298};
  const TExactCurve curve(CircuitOf(noShunt));
  const double iph = noShunt.Jph * noShunt.S, io = noShunt.Jo * noShunt.S;
  EXPECT_TRUE(std::isnan(curve.Voltage(-(iph + 2 * io))));
  EXPECT_TRUE(std::isnan(curve.Voltage(-1)));
  // 1e-6 Io above the floor the junction lies at a ln(1e-6), 0.46 V below 0.
  const double nearFloor = -(iph + io * (1 - 1e-6));
  const double v = curve.Voltage(nearFloor);
  EXPECT_LT(v, -0.4);
  EXPECT_NEAR(curve.Current(v), nearFloor, 1e-15);
  const TExactCurve shunted(CircuitOf(TCellParameters{4, 1e-12, 0.035, 0.5, 5000, 1.3, 298}));
  for (const double current : {-1e3, -1.0, -0.14, 0.0, 1.0, 1e3}) {
    const double v = shunted.Voltage(current);
    EXPECT_TRUE(std::isfinite(v)) << "I = " << current;
    EXPECT_NEAR(shunted.Current(v), current, 1e-12 * std::max(1.0, std::fabs(current)))
        << "I = " << current;
  }
}

// The curve at many points is the single-point call at each; spans of different sizes are
// refused before anything is written.
TEST(ExactCurve, PointsAtOnceAreThePointsOneByOne) {
  const TExactCurve curve(CircuitOf(TCellParameters{4, 1e-12, 0.035, 0.5, 5000, 1.3, 298}));
  const std::vector<double> voltages = Voltages(-2, 2, 101);
  std::vector<double> currents(voltages.size()), back(voltages.size());
  ExactCurrents(curve, voltages, currents);
  ExactVoltages(curve, currents, back);
  for (std::size_t k = 0; k < voltages.size(); ++k) {
    EXPECT_EQ(currents[k], curve.Current(voltages[k])) << k;
    EXPECT_EQ(back[k], curve.Voltage(currents[k])) << k;
  }
  std::vector<double> shorter(3, -7.0);
  EXPECT_THROW(ExactCurrents(curve, voltages, shorter), std::invalid_argument);
  EXPECT_THROW(ExactVoltages(curve, currents, shorter), std::invalid_argument);
  EXPECT_EQ(shorter, std::vector<double>(3, -7.0));
}

TEST(WrightOmega, SolvesItsEquationInQuadPrecision) {
  for (const double x : {1.0, 1.5, 10.0, 700.0, 709.0, 1e3, 1e6, 1e15, 1e300}) {
    const double w = WrightOmega(x);
    const TQuad residual = TQuad(w) + logq(TQuad(w)) - x;
    // The double next to w changes w + ln w by (1 + 1/w) ulp(w); within two such steps.
    const double step = (1 + 1 / w) * (std::nextafter(w, kInf) - w);
    EXPECT_LE(std::fabs(static_cast<double>(residual)), 2 * step) << "x = " << x << ", w = " << w;
  }
}

}  // namespace
}  // namespace ketrano
