// The two-diode current and its derivatives against a quad-precision bisection of the implicit
// equation (quad_cell.h), and against 40-digit currents of random modules made by mpmath
// (tests/data/two_diode_currents.csv).
#include "core/two_diode_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "core/fit_scale.h"
#include "tests/exact_model_checks.h"
#include "tests/quad_cell.h"
#include "tests/support/module_values.h"
#include "tests/support/reference_table.h"

namespace ketrano {
namespace {

using testing_support::ModuleValues;
using testing_support::QuadCellOf;
using testing_support::QuadCurrent;
using testing_support::TQuad;
using testing_support::TQuadCell;

constexpr double kInf = std::numeric_limits<double>::infinity();

TTwoDiodeCurve CurveOf(const TParameterValues& values) {
  return TTwoDiodeCurve(ScaledValues(values));
}

// `count` voltages evenly from `from` to `to` [V].
std::vector<double> Voltages(double from, double to, int count) {
  std::vector<double> voltages;
  for (int i = 0; i < count; ++i) voltages.push_back(from + (to - from) * i / (count - 1));
  return voltages;
}

const std::vector<double> kUsual = Voltages(-0.5, 1.6, 211);

struct TCurveCase {
  const char* Name;
  TParameterValues Cell;
  std::vector<double> Voltages;  // V
};

// Cells and modules where both diodes matter, the fits' optima of the RTC France cell (n2 held
// at 2, and freed to 7.2), and the edges of the search: no series resistance (the explicit form),
// one so small that the junction voltage is the terminal voltage to the last bit, no shunt, no
// light, no second diode, a second diode that rules, and forward biases far beyond Voc.
const TCurveCase kCurveCases[] = {
    {"silicon_1cm2", ModuleValues({1, 1e-12, 0.035, 0.8, 5000, 1, 300}, 1e-8, 2), kUsual},
    {"rtc_france_optimum",
     ModuleValues({1, 8.666e-8, 0.7608, 0.03803, 58.36, 1.372, 306.15}, 2.164e-6, 2), kUsual},
    {"rtc_france_n2_freed",
     ModuleValues({1, 2.175e-7, 0.761, 0.0375, 86.56, 1.4427, 306.15}, 6.07e-4, 7.17), kUsual},
    {"wafer_156cm2", ModuleValues({156.25, 5e-13, 0.036, 0.004, 30, 1, 298.15}, 5e-8, 2), kUsual},
    {"module_36x2", ModuleValues({100, 1e-12, 0.034, 0.4, 400, 1, 298.15}, 3e-8, 1.8, 36, 2),
     Voltages(-18, 57.6, 211)},
    {"dark_cell", ModuleValues({4, 1e-12, 0, 0.05, 1e4, 1, 300}, 2e-8, 2), kUsual},
    {"no_series_resistance", ModuleValues({1, 1e-12, 0.035, 0, 5000, 1, 300}, 1e-8, 2), kUsual},
    {"tiny_series_resistance", ModuleValues({1, 1e-12, 0.035, 1e-200, 5000, 1, 300}, 1e-8, 2),
     kUsual},
    {"no_shunt", ModuleValues({1, 1e-12, 0.035, 0.8, kInf, 1, 300}, 1e-8, 2), kUsual},
    {"no_second_diode", ModuleValues({4, 1e-12, 0.035, 0.5, 5000, 1.3, 298}, 0, 2), kUsual},
    {"second_diode_rules", ModuleValues({4, 1e-14, 0.035, 0.5, 5000, 1, 298}, 1e-5, 2), kUsual},
    {"silicon_up_to_40V", ModuleValues({1, 1e-12, 0.035, 0.8, 5000, 1, 300}, 1e-8, 2),
     Voltages(-1, 40, 500)},
    {"wafer_from_minus_1000V_to_1000V",
     ModuleValues({156.25, 5e-13, 0.036, 0.004, 30, 1, 298.15}, 5e-8, 2),
     Voltages(-1000, 1000, 401)},
};

// Failures name the case, not its bytes.
void PrintTo(const TCurveCase& c, std::ostream* out) { *out << c.Name; }

class TwoDiodeCurve : public testing::TestWithParam<TCurveCase> {};

// The bound on the current's error [A]: four units of 2^-52 of the magnitudes it is formed from,
// |I| + (|G V| + Io1 + Io2 + Iph)/D, and of each exponential's argument |ln Io_i| + |Vd/a_i|
// times that diode's current over 1 + Rs g. The junction voltage is found to a few units of its
// own rounding and the current formed the way that amplifies neither (two_diode_curve.h); what
// remains is the rounding of the sums and of the exponentials' arguments, which reaches the
// current unless the series resistance takes it (Rs g large). The largest error seen, here and in
// the random cells below, is 1.1 units.
double ErrorBound(const TQuadCell& q, double v, TQuad current) {
  const TQuad drop = v - q.Rs * current;
  TQuad exponentials = 0;
  TQuad g = q.G;
  for (const auto& [io, a] : {std::pair{q.Io, q.A}, std::pair{q.Io2, q.A2}}) {
    if (io == 0) continue;
    const TQuad e = io * expq(drop / a);
    exponentials += (fabsq(logq(io)) + fabsq(drop / a)) * e;
    g += e / a;
  }
  const TQuad magnitudes =
      fabsq(current) + (fabsq(q.G * v) + q.Io + q.Io2 + q.Iph) / (1 + q.Rs * q.G);
  return static_cast<double>(TQuad(0x1p-50) * (magnitudes + exponentials / (1 + q.Rs * g)));
}

TEST_P(TwoDiodeCurve, CurrentMatchesQuadBisection) {
  const TCurveCase& c = GetParam();
  const TTwoDiodeCurve curve = CurveOf(c.Cell);
  const TQuadCell quad = QuadCellOf(c.Cell);
  for (const double v : c.Voltages) {
    const TQuad reference = QuadCurrent(quad, v);
    const double current = curve.Current(v);
    EXPECT_LE(std::fabs(static_cast<double>(current - reference)), ErrorBound(quad, v, reference))
        << "V = " << v << ": " << current << " against " << static_cast<double>(reference);
  }
}

// dI/dp against central differences of the quad solution, each quantity stepped by 1e-9 of its
// scale, whose truncation error (the step squared) lies far below the tolerance: 2^-42 of the
// derivative's natural scale, the sum of the magnitudes it is formed from, d/dp of the branch
// current over 1 + Rs g with every term taken positive. The differences' rounding, 2^-112 |I| over
// the step, is added; it matters only where a slope is tiny.
TEST_P(TwoDiodeCurve, SlopesMatchQuadDifferences) {
  const TCurveCase& c = GetParam();
  const TTwoDiodeCurve curve = CurveOf(c.Cell);
  const TQuadCell quad = QuadCellOf(c.Cell);
  const double n1 = c.Cell[TParameterId::n], n2 = c.Cell[TParameterId::n2];
  for (std::size_t k = 0; k < c.Voltages.size(); k += 7) {
    const double v = c.Voltages[k];
    const auto slopes = curve.Slopes(v);
    EXPECT_EQ(slopes.Current, curve.Current(v)) << "V = " << v;
    const TQuad current = QuadCurrent(quad, v);
    const TQuad drop = v - quad.Rs * current;
    const TQuad e1 = quad.Io * expq(drop / quad.A), e2 = quad.Io2 * expq(drop / quad.A2);
    const TQuad g = quad.G + e1 / quad.A + e2 / quad.A2;
    const TQuad den = 1 + quad.Rs * g;
    const TQuad dropScale = (fabsq(TQuad(v)) + quad.Rs * fabsq(current)) / den;
    using TVary = std::function<TQuadCell(TQuadCell, TQuad)>;
    struct TVaried {
      const char* Name;
      double Slope;   // the model's, by its variable
      TQuad Step;     // of the quad quantity Vary changes
      TQuad PerStep;  // d(variable)/d(quad quantity)
      TQuad Scale;
      TVary Vary;  // null: the voltage
    };
    const TVaried varied[] = {
        {"V", slopes.Voltage, 1e-9, 1, g / den, nullptr},
        {"ln Io1", slopes.Variables[0], 1e-9, 1, (e1 + quad.Io) / den,
         [](TQuadCell q, TQuad h) {
           q.Io *= expq(h);
           return q;
         }},
        {"Iph", slopes.Variables[1], 1e-9 * fmaxq(quad.Iph, 1e-3), 1, 1 / den,
         [](TQuadCell q, TQuad h) {
           q.Iph += h;
           return q;
         }},
        {"Rs", slopes.Variables[2], 1e-9 * fmaxq(quad.Rs, 1e-3), 1,
         (fabsq(current) + quad.Iph + quad.Io + quad.Io2) * g / den,
         [](TQuadCell q, TQuad h) {
           q.Rs += h;
           return q;
         }},
        {"G", slopes.Variables[3], 1e-9 * fmaxq(quad.G, 1e-6), 1, dropScale,
         [](TQuadCell q, TQuad h) {
           q.G += h;
           return q;
         }},
        // a1 = n1 (Ns k T / q): a relative step of a1 is one of n1.
        {"n1", slopes.Variables[4], 1e-9, 1 / TQuad(n1), e1 / quad.A * dropScale / n1,
         [](TQuadCell q, TQuad h) {
           q.A *= 1 + h;
           return q;
         }},
        {"ln Io2", slopes.Variables[5], 1e-9, 1, (e2 + quad.Io2) / den,
         [](TQuadCell q, TQuad h) {
           q.Io2 *= expq(h);
           return q;
         }},
        {"n2", slopes.Variables[6], 1e-9, 1 / TQuad(n2), e2 / quad.A2 * dropScale / n2,
         [](TQuadCell q, TQuad h) {
           q.A2 *= 1 + h;
           return q;
         }},
    };
    for (const TVaried& x : varied) {
      if (std::string(x.Name) == "Rs" && quad.Rs < TQuad(1e-12)) continue;  // below quad's reach
      const TQuad h = x.Step;
      const TQuad up = x.Vary ? QuadCurrent(x.Vary(quad, h), v) : QuadCurrent(quad, v + h);
      const TQuad down = x.Vary ? QuadCurrent(x.Vary(quad, -h), v) : QuadCurrent(quad, v - h);
      const TQuad difference = (up - down) / (2 * h) * x.PerStep;
      const TQuad rounding = fabsq(current) * TQuad(0x1p-112) / h * x.PerStep;
      EXPECT_LE(std::fabs(static_cast<double>(x.Slope - difference)),
                static_cast<double>(TQuad(0x1p-42) * (x.Scale + fabsq(difference)) + rounding))
          << x.Name << " at V = " << v << ": " << x.Slope << " against "
          << static_cast<double>(difference);
    }
  }
}

TEST_P(TwoDiodeCurve, ConductanceAloneIsTheSlopeByVoltage) {
  const TCurveCase& c = GetParam();
  testing_support::ExpectConductanceIsTheSlopeByVoltage(CurveOf(c.Cell), c.Voltages);
}

TEST_P(TwoDiodeCurve, OpenCircuitBracketHoldsVoc) {
  const TCurveCase& c = GetParam();
  testing_support::ExpectOpenCircuitBracketHoldsVoc(CurveOf(c.Cell), QuadCellOf(c.Cell),
                                                    c.Cell[TParameterId::Jph] > 0);
}

INSTANTIATE_TEST_SUITE_P(Cells, TwoDiodeCurve, testing::ValuesIn(kCurveCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The 200 random modules of the 40-digit reference, over -5 V to 5 V: each current within 1e-13
// of max(|I|, Iph) (the largest error seen is 7.2 units of 2^-52 of it, 1.6e-15).
TEST(TwoDiodeCurveReference, MatchesFortyDigitCurrents) {
  const testing_support::TReferenceTable table(KETRANO_TEST_DATA_DIR "/two_diode_currents.csv");
  ASSERT_EQ(table.Rows().size(), 200u);
  int modules = 0;
  for (const testing_support::TReferenceRow& row : table.Rows()) {
    const TParameterValues values =
        ModuleValues({row.Number("S"), row.Number("Jo"), row.Number("Jph"), row.Number("Rs"),
                      row.Number("Rsh"), row.Number("n"), row.Number("T")},
                     row.Number("J02"), row.Number("n2"), row.Number("Ns"), row.Number("Np"));
    modules += values[TParameterId::Ns] * values[TParameterId::Np] > 1;
    const double v = row.Number("voltage_V"), reference = row.Number("current_A");
    const double iph = values[TParameterId::Jph] * CurrentArea(values);
    const double current = CurveOf(values).Current(v);
    EXPECT_LE(std::fabs(current - reference), 1e-13 * std::max(std::fabs(reference), iph))
        << row.Text("S") << " cm^2, Ns " << row.Text("Ns") << ", Np " << row.Text("Np")
        << ", V = " << v << ": " << current << " against " << row.Text("current_A");
  }
  EXPECT_GE(modules, 40);  // the file's strings and parallel modules are compared too
}

// Where the current exceeds the double range it is +inf: through the explicit form without a
// series resistance, and through a search whose exponentials overflow at the bracket's high end
// when a series resistance below the normal range leaves X/Rs beyond it.
TEST(TwoDiodeCurve, CurrentBeyondTheDoubleRangeIsInfinite) {
  for (const double rs : {0.0, 1e-320}) {
    const TTwoDiodeCurve curve =
        CurveOf(ModuleValues({1, 1e-12, 0.035, rs, 5000, 1, 300}, 1e-8, 2));
    EXPECT_EQ(curve.Current(40), HUGE_VAL) << "Rs = " << rs;
    EXPECT_LT(curve.Current(0.3), 0) << "Rs = " << rs;
  }
}

// Cells drawn across many decades and voltages far into both quadrants: every current is found,
// within ErrorBound, whatever the bracket's width or the exponentials' reach. A
// floor on how many were compared keeps the test from passing empty.
TEST(TwoDiodeCurveRandom, WideCellsMatchQuadBisection) {
  std::mt19937_64 random(29);
  const auto uniform = [&](double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(random);
  };
  const auto logUniform = [&](double lo, double hi) {
    return std::exp(uniform(std::log(lo), std::log(hi)));
  };
  int compared = 0;
  for (int i = 0; i < 300; ++i) {
    const double ns = std::round(logUniform(1, 150)), np = std::round(logUniform(1, 8));
    const TParameterValues values =
        ModuleValues({logUniform(1e-3, 1e3), logUniform(1e-25, 1e-4),
                      i % 7 == 0 ? 0 : uniform(0, 0.05), i % 9 == 0 ? 0 : logUniform(1e-6, 1e3),
                      logUniform(1e-1, 1e9), uniform(0.8, 2.5), uniform(100, 500)},
                     logUniform(1e-20, 1e-2), uniform(1, 8), ns, np);
    const TTwoDiodeCurve curve = CurveOf(values);
    const TQuadCell quad = QuadCellOf(values);
    for (int k = 0; k < 10; ++k) {
      const double v = uniform(-3, 3) * ns;
      const TQuad reference = QuadCurrent(quad, v);
      if (!std::isfinite(static_cast<double>(reference))) continue;
      ++compared;
      const double current = curve.Current(v);
      EXPECT_LE(std::fabs(static_cast<double>(current - reference)), ErrorBound(quad, v, reference))
          << "cell " << i << " at V = " << v << ": " << current << " against "
          << static_cast<double>(reference);
    }
  }
  EXPECT_GE(compared, 2500);
}

}  // namespace
}  // namespace ketrano
