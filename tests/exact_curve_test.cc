// The exact current and its derivatives against a quad-precision bisection of the implicit
// equation (quad_cell.h), and against the sweep that searches the same equation.
#include "core/exact_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/cell_model.h"
#include "core/exact_model.h"
#include "core/fit_scale.h"
#include "core/sweep.h"
#include "tests/exact_model_checks.h"
#include "tests/quad_cell.h"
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
