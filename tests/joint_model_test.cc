// The De Soto translation in the joint fit's variables (core/joint_model.h): its circuits against
// TranslateCell's cells, its chain factors and the current's slopes against central differences.
#include "core/joint_model.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include "core/fit_scale.h"
#include "tests/support/module_values.h"

namespace ketrano {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

struct TDeviceCase {
  const char* Name;
  TJointReference Reference;
  TJointDevice Device;
};

// Reference cells with their devices: the reference's S and T_ref are the device's.
const TDeviceCase kDevices[] = {
    {"lab_cell", {{4, 1e-12, 0.035, 0.5, 5000, 1.3, 298.15}, {1.4e-5}}, {4, 1, 1}},
    {"module_36x2_cdte_at_800",
     {{100, 3e-9, 0.021, 0.4, 800, 1.7, 310.4}, {-2e-6, 1.475, -0.0003, 800}},
     {100, 36, 2, {800, 310.4}, -0.0003}},
    {"no_shunt", {{1, 1e-11, 0.04, 0.02, kInf, 1.1, 298.15}, {3e-5}}, {1, 1, 1}},
};

const TConditions kTargets[] = {{1000, 298.15}, {100, 288.15}, {1100, 348.15},
                                {400, 323.15},  {800, 310.4},  {250, 260}};

// The circuit of TranslateCell's cell at the target, module rows as the device's.
TCircuit TranslatedCircuit(const TDeviceCase& c, const TConditions& target) {
  const TTranslation t = TranslateCell(c.Reference.Cell, c.Reference.Coefficients, target);
  EXPECT_TRUE(t.Cell.has_value()) << c.Name << ": " << RefusalMessage(t.Refusal);
  if (!t.Cell) return {};
  return CircuitOf(
      ScaledValues(testing_support::ModuleValues(*t.Cell, 0, 2, c.Device.Ns, c.Device.Np)));
}

double Relative(double value, double reference) {
  if (value == reference) return 0;
  return std::fabs(value - reference) / std::fabs(reference);
}

// The circuit is TranslateCell's at every target: ln Io within rounding of its terms, Iph and G
// within a few ulps, the others exact; at the reference conditions themselves, bit for bit.
TEST(JointCircuit, IsTheTranslatedCellsCircuit) {
  for (const TDeviceCase& c : kDevices) {
    const TJointVariables x = JointVariables(c.Reference, c.Device);
    for (const TConditions& target : kTargets) {
      const TCircuit expected = TranslatedCircuit(c, target);
      const TCircuit circuit = JointCircuit(x, c.Device, target).Circuit;
      const std::string where = std::string(c.Name) + " at G " + std::to_string(target.Irradiance) +
                                ", T " + std::to_string(target.Temperature);
      EXPECT_LE(std::fabs(circuit.LogIo - expected.LogIo), 1e-13) << where;
      EXPECT_LE(Relative(circuit.Iph, expected.Iph), 1e-15) << where;
      EXPECT_LE(Relative(circuit.G, expected.G), 1e-15) << where;
      EXPECT_EQ(circuit.Rs, expected.Rs) << where;
      EXPECT_EQ(circuit.n, expected.n) << where;
      EXPECT_EQ(circuit.T, expected.T) << where;
      EXPECT_EQ(circuit.Ns, expected.Ns) << where;
    }
    const TCircuit atReference = JointCircuit(x, c.Device, c.Device.Reference).Circuit;
    const TCircuit expected = TranslatedCircuit(c, c.Device.Reference);
    EXPECT_TRUE(atReference.LogIo == expected.LogIo && atReference.Iph == expected.Iph &&
                atReference.G == expected.G)
        << c.Name;
  }
}

// The variables of a reference give it back, to rounding of the fit scales' conversions: a few
// ulps, and for Jo, through exp(ln(Jo) + ln(S Np) - ln(S Np)), the rounding of that sum in ulps
// of its terms.
TEST(JointCircuit, VariablesGiveTheReferenceBack) {
  for (const TDeviceCase& c : kDevices) {
    const TJointVariables x = JointVariables(c.Reference, c.Device);
    const TJointReference back = JointReferenceOf(x, c.Device);
    const double area = std::log(c.Device.S * c.Device.Np);
    for (const TJointParameterRow& row : kJointParameters) {
      const double logTerms =
          row.Id == TJointParameter::Jo ? std::fabs(x[0]) + 2 * std::fabs(area) : 0;
      EXPECT_LE(Relative(ValueOf(back, row.Id), ValueOf(c.Reference, row.Id)),
                DBL_EPSILON * (2 + logTerms))
          << c.Name << ": " << row.Symbol;
    }
    EXPECT_EQ(back.Cell.S, c.Device.S) << c.Name;
    EXPECT_EQ(back.Cell.T, c.Device.Reference.Temperature) << c.Name;
    EXPECT_EQ(back.Coefficients.ReferenceIrradiance, c.Device.Reference.Irradiance) << c.Name;
    EXPECT_EQ(back.Coefficients.BandGapSlope, c.Device.BandGapSlope) << c.Name;
  }
}

// The circuit's variables in TExactCurve::kVariables' order.
std::array<double, kCircuitVariableCount> CircuitVariables(const TCircuit& c) {
  return {c.LogIo, c.Iph, c.Rs, c.G, c.n};
}

// A central difference's step for each variable, `share` of the larger of its value and a scale
// of its effect: a change of 1 in ln Io and n, of Iph's share in Iph over 100 K for alpha, of
// Iph per volt of each cell for G, 1 mohm for Rs, 1 eV for Eg.
TJointVariables Steps(const TJointVariables& x, const TJointDevice& device, double share) {
  const double iph = x[static_cast<std::size_t>(TJointParameter::Jph)];
  const TJointVariables scales = {1, iph, 1e-3, iph / device.Ns, 1, iph / 100, 1};
  TJointVariables steps;
  for (std::size_t j = 0; j < steps.size(); ++j) {
    steps[j] = share * std::max(std::fabs(x[j]), scales[j]);
  }
  return steps;
}

// Every chain factor against the central difference of the circuit. The circuit is linear in
// each variable, so that the difference of a large step (1 % of the variable) is exact but for
// rounding: the bound is 1e-10 of the column's largest factor.
TEST(JointCircuit, ChainMatchesCentralDifferences) {
  for (const TDeviceCase& c : kDevices) {
    const TJointVariables x = JointVariables(c.Reference, c.Device);
    const TJointVariables steps = Steps(x, c.Device, 1e-2);
    for (const TConditions& target : kTargets) {
      const TJointCircuit circuit = JointCircuit(x, c.Device, target);
      for (std::size_t j = 0; j < kJointParameterCount; ++j) {
        TJointVariables up = x, down = x;
        const double h = steps[j];
        up[j] += h;
        down[j] -= h;
        const auto high = CircuitVariables(JointCircuit(up, c.Device, target).Circuit);
        const auto low = CircuitVariables(JointCircuit(down, c.Device, target).Circuit);
        double largest = 0;
        for (std::size_t v = 0; v < kCircuitVariableCount; ++v) {
          largest = std::max(largest, std::fabs(circuit.Chain[v][j]));
        }
        for (std::size_t v = 0; v < kCircuitVariableCount; ++v) {
          const double difference = (high[v] - low[v]) / (2 * h);
          EXPECT_LE(std::fabs(circuit.Chain[v][j] - difference), 1e-10 * std::max(largest, 1e-300))
              << c.Name << ": d circuit[" << v << "] / d " << kJointParameters[j].Symbol << " at G "
              << target.Irradiance << ", T " << target.Temperature << ": "
              << circuit.Chain[v][j] << " against " << difference;
        }
      }
    }
  }
}

// dI/dx of the current at voltages across each translated curve, against central differences of
// the exact current of the translated circuit (steps of 1e-5), within 1e-6 of the slope: the
// difference's truncation, 1e-10 of it, lies far below.
TEST(JointSlopes, MatchCentralDifferencesOfTheCurrent) {
  int compared = 0;
  for (const TDeviceCase& c : kDevices) {
    const TJointVariables x = JointVariables(c.Reference, c.Device);
    const TJointVariables steps = Steps(x, c.Device, 1e-5);
    for (const TConditions& target : kTargets) {
      const TJointCircuit circuit = JointCircuit(x, c.Device, target);
      const TExactCurve curve(circuit.Circuit);
      const double top = 0.7 * c.Device.Ns;  // V, beyond Voc
      for (double v = -0.1 * c.Device.Ns; v <= top; v += top / 7) {
        const TJointVariables slopes = JointSlopes(curve.Slopes(v), circuit);
        for (std::size_t j = 0; j < kJointParameterCount; ++j) {
          TJointVariables up = x, down = x;
          const double h = steps[j];
          up[j] += h;
          down[j] -= h;
          const double difference =
              (TExactCurve(JointCircuit(up, c.Device, target).Circuit).Current(v) -
               TExactCurve(JointCircuit(down, c.Device, target).Circuit).Current(v)) /
              (2 * h);
          // A slope that is 0 (alpha at T_ref) is 0 in the difference too, but for the
          // rounding of the two currents.
          const double rounding =
              64 * DBL_EPSILON * std::max(std::fabs(curve.Current(v)), circuit.Circuit.Iph) / h;
          const double bound = std::max(1e-6 * std::fabs(slopes[j]), rounding);
          EXPECT_LE(std::fabs(slopes[j] - difference), bound)
              << c.Name << ": dI/d " << kJointParameters[j].Symbol << " at " << v << " V, G "
              << target.Irradiance << ", T " << target.Temperature;
          ++compared;
        }
      }
    }
  }
  EXPECT_GE(compared, 3 * 6 * 7 * 7);
}

}  // namespace
}  // namespace ketrano
