#pragma once
// The cell's current as an exact, continuous function of the voltage: the explicit solution of the
// one-diode equation that the sweep searches,
//   I = Io (exp((V - Rs I)/a) - 1) + G (V - Rs I) - Iph,   a = n k T / q,
// with Io = Jo S, Iph = Jph S, G = 1/Rsh and the sweep's constants q and k. A module of Ns cells
// in series and Np strings in parallel is the same circuit with Io = Jo S Np, Iph = Jph S Np and
// a = n Ns k T / q, its Rs and G the whole module's. I is negative while
// the cell delivers power. With D = 1 + Rs G and B = (G V - Io - Iph)/D, the solution for Rs > 0 is
//   I = B + (a/Rs) W0(z),   ln z = ln(Rs Io / (a D)) + (V + Rs (Io + Iph)) / (a D),
// where W0 is the principal branch of Lambert's W (Boost.Math). Where z itself would overflow,
// W0(z) is the Wright omega function of ln z, the root of w + ln w = ln z. For Rs = 0 the current
// is explicit: I = Io expm1(V/a) + G V - Iph.
//
// The derivatives come from differentiating the equation implicitly: with the diode's conductance
// gd = Io exp((V - Rs I)/a) / a and g = G + gd, every dI/dp is (d residual/dp) / (1 + Rs g).
//
// The one-diode cell is the first exact model (exact_model.h): its variables are the table's
// five fitted rows in their fit scales (ln Io, Iph, Rs, G, n), and S and T are given.

#include <array>
#include <cmath>
#include <optional>
#include <span>

#include "core/cell_model.h"
#include "core/exact_model.h"
#include "core/fit_scale.h"
#include "core/parameter_table.h"
#include "core/physical_constants.h"

namespace ketrano {

// a = n Ns k T / q [V], the diode's voltage scale over Ns cells in series: (n*Ns*T)*k, then / q,
// the product the sweep forms its exponent with (cell_equation.h) for Ns = 1. In long double,
// n*Ns is exact for Ns a whole number below 2^11, and n*1 always.
inline double ThermalVoltage(double n, double temperature, double cellsInSeries = 1) {
  return static_cast<double>(static_cast<long double>(n) * cellsInSeries * temperature *
                             kBoltzmannConstant / kElementaryCharge);
}

// The cell in the quantities the exact curve takes: currents instead of current densities, the
// saturation current as its logarithm (it spans tens of decades), the shunt as a conductance (0:
// no shunt at all).
struct TCircuit {
  double LogIo = 0;  // ln(Io / 1 A), Io = Jo*S*Np the diode's saturation current
  double Iph = 0;    // photocurrent Jph*S*Np [A]
  double Rs = 0;     // series resistance [ohm], >= 0
  double G = 0;      // shunt conductance 1/Rsh [S], >= 0
  double n = 1;      // ideality factor [1], > 0
  double T = 300;    // temperature [K], > 0
  double Ns = 1;     // cells in series [1], > 0
};

// The circuit of a cell: ln(Jo) + ln(S) rather than ln(Jo*S), so that no product underflows.
// Meaningful for Jo > 0, S > 0, Rs >= 0, Rsh > 0 (infinity gives G = 0), n > 0, T > 0; a single
// cell.
TCircuit CircuitOf(const TCellParameters& cell);
// The circuit of a cell in the fit's scales: the same quantities, row by row.
TCircuit CircuitOf(const TScaledValues& cell);
// The circuit of a cell or module by every row of the table: CircuitOf(ScaledValues(values)),
// without the rows it does not take (the second diode's).
TCircuit CircuitOf(const TParameterValues& values);

// The current and its derivatives at one voltage.
struct TCurrentSlopes {
  double Current = 0;  // I [A]
  double Voltage = 0;  // dI/dV [S]
  double LogIo = 0;    // dI/d(ln Io) [A]
  double Iph = 0;      // dI/dIph [1]
  double Rs = 0;       // dI/dRs [A/ohm]
  double G = 0;        // dI/dG [A/S]
  double n = 0;        // dI/dn [A]
};

class TExactCurve {
 public:
  // The rows of the circuit's variables, in the order of Slopes.
  static constexpr std::array<TParameterId, 5> kVariables = {
      TParameterId::Jo, TParameterId::Jph, TParameterId::Rs, TParameterId::Rsh, TParameterId::n};

  explicit TExactCurve(const TCircuit& circuit);
  explicit TExactCurve(const TScaledValues& cell) : TExactCurve(CircuitOf(cell)) {}

  // I(V) [A] for any real V; +inf where the current exceeds the double range.
  double Current(double voltage) const;
  // V(I) [V], the inverse of Current: for every current with a shunt (G > 0), and above
  // -(Iph + Io) without one, where the current tends to -(Iph + Io) as V falls without bound:
  // there -inf, below it NaN. +-inf where the voltage exceeds the double range.
  double Voltage(double current) const;

  // I(V) with its derivatives by V and by each parameter of the circuit (T is taken as exact).
  TCurrentSlopes CurrentAndSlopes(double voltage) const;
  // The same by kVariables.
  TModelSlopes<kVariables.size()> Slopes(double voltage) const {
    const TCurrentSlopes s = CurrentAndSlopes(voltage);
    return {s.Current, s.Voltage, {s.LogIo, s.Iph, s.Rs, s.G, s.n}};
  }
  // I(V) and dI/dV alone.
  TCurrentAndConductance CurrentAndConductance(double voltage) const;

  // At I = 0 the series resistance carries no current: Io expm1(V/a) + G V - Iph [A].
  double OpenCircuitResidual(double voltage) const {
    return std::exp(Circuit_.LogIo + voltage / A_) - Io_ + Circuit_.G * voltage - Circuit_.Iph;
  }
  // From 0 V, where the residual is -Iph < 0, to a little above a ln(1 + Iph/Io), where
  // Io expm1(V/a) = Iph leaves G V >= 0. Absent unless a, ln Io and Iph are finite and a and Iph
  // positive.
  std::optional<TBracket> OpenCircuitBracket() const;

  // a = n Ns k T / q [V], the diode's voltage scale.
  double ThermalVoltage() const { return A_; }
  const TCircuit& Circuit() const { return Circuit_; }

 private:
  struct TSolution {
    double Current;  // I [A]
    double Diode;    // Io exp((V - Rs I)/a) [A]: the diode's current plus Io
  };
  TSolution Solve(double voltage) const;
  // The junction's voltage over a, u = (V - Rs I)/a, at which the diode and the shunt carry
  // Io expm1(u) + G a u = k [A].
  double JunctionVoltage(double k) const;
  // The same without the shunt: ln(1 + k/Io).
  double DiodeVoltage(double k) const;
  // JunctionVoltage by Halley's iteration from the closed form's u, where that cancels.
  double PolishedJunctionVoltage(double k, double start, double logX) const;

  TCircuit Circuit_;
  double Io_;   // exp(LogIo) [A]; may underflow to 0, which only Io's own terms notice
  double A_;    // n Ns k T / q [V]
  double D_;    // 1 + Rs G [1]
  double LogScale_;  // ln(Rs Io / (a D)): ln z at V = -Rs (Io + Iph); unused for Rs = 0
  // Each point's constants, formed once: a D [V], Rs (Io + Iph) [V], ln(Io / D).
  double Ad_;
  double Shift_;
  double LogIoOverD_;
};

// The curve at many points, its constants built once: currents[k] = curve.Current(voltages[k]),
// and voltages[k] = curve.Voltage(currents[k]). The spans must have the same size; otherwise
// std::invalid_argument, and nothing is written.
void ExactCurrents(const TExactCurve& curve, std::span<const double> voltages,
                   std::span<double> currents);
void ExactVoltages(const TExactCurve& curve, std::span<const double> currents,
                   std::span<double> voltages);

static_assert(CExactModel<TExactCurve>);
static_assert(
    [] {
      constexpr std::array<TFitScale, TExactCurve::kVariables.size()> kScales = {
          TFitScale::LogOfCurrent, TFitScale::Current, TFitScale::Same, TFitScale::Reciprocal,
          TFitScale::Same};
      for (std::size_t j = 0; j < kScales.size(); ++j) {
        if (ParameterRow(TExactCurve::kVariables[j]).FitScale != kScales[j]) return false;
      }
      return true;
    }(),
    "the circuit takes ln Io, Iph, Rs, G and n: the fit scales of its rows");

// The Wright omega function for large arguments: the w > 0 with w + ln w = x, for x >= 1, to
// within a few units in the last place.
double WrightOmega(double x);
// W0(z) from ln z: the Wright omega function of ln z where z would overflow, and the series
// z (1 - z) where z lies so far below 1 that it equals W0(z) to 1e-18 relative.
double LambertW0OfLog(double logZ);

}  // namespace ketrano
