#pragma once
// The two-diode cell, or a module of identical ones, as an exact continuous function of the
// voltage: a second diode of its own ideality beside the first (exact_curve.h),
//   I = Io1 expm1(Vd/a1) + Io2 expm1(Vd/a2) + G Vd - Iph,   Vd = V - Rs I,
// with Io1 = Jo S Np, Io2 = J02 S Np, Iph = Jph S Np, a1 = n Ns k T / q, a2 = n2 Ns k T / q and
// Rs, G = 1/Rsh those of the whole module. J02 = 0 is the one-diode cell. I is negative while the
// cell delivers power.
//
// No closed form solves it. The junction voltage Vd is the root of
//   h(Vd) = Rs E(Vd) - L(Vd),   E = Io1 exp(Vd/a1) + Io2 exp(Vd/a2),   L = X - D Vd,
//   X = V + Rs (Iph + Io1 + Io2),   D = 1 + Rs G,
// which rises (h' = Rs E' + D >= 1) and is convex (h'' = Rs E'' > 0): one root, in the bracket
//   [min(0, (V + Rs Iph)/D), min(X/D, b1, b2)],   b_i = a_i ln(X / (Rs Io_i)),
// the b_i counted where X > 0 and b_i >= 0. At the low end h <= 0, because E <= Io1 + Io2 there;
// at X/D, L = 0 < Rs E; at b_i >= 0, diode i alone makes Rs E >= X >= L. Halley's method runs
// from the high end, safeguarded by the bracket (a step that leaves it bisects it). Far above the
// root, where the exponentials rule (Rs E > 2 L), Newton's step on ln(Rs E) - ln(L), which is
// convex too and nearly straight there, may go further; it never passes the root. The search
// ends when a step falls below 2^-18 of the smaller a: Halley's error is then of the order of the
// cube of that, and the values at the end of the step follow from those at its start by a Taylor
// polynomial, without another exponential.
//
// The current is formed from the junction voltage in whichever way loses less: through the shunt
// and the diodes where Rs g <= 1 (g = dI/dVd, the branch's conductance), through the series
// resistance, (V - Vd)/Rs, where Rs g > 1 and the branch would amplify Vd's rounding. The
// derivatives come from differentiating the equation implicitly: every dI/dp is
// (d branch current/dp) / (1 + Rs g), as for the one-diode cell.

#include <array>
#include <optional>

#include "core/exact_model.h"
#include "core/fit_scale.h"
#include "core/parameter_table.h"

namespace ketrano {

class TTwoDiodeCurve {
 public:
  // The rows of the model's variables, in the order of Slopes: the one-diode cell's five, then the
  // second diode's.
  static constexpr std::array<TParameterId, 7> kVariables = {
      TParameterId::Jo, TParameterId::Jph, TParameterId::Rs, TParameterId::Rsh,
      TParameterId::n,  TParameterId::J02, TParameterId::n2};

  // Meaningful for Rs >= 0, G >= 0, n, n2, T and Ns > 0 and finite; ln Io2 may be -inf (J02 = 0).
  explicit TTwoDiodeCurve(const TScaledValues& cell);

  // I(V) [A]; +inf where the current exceeds the double range.
  double Current(double voltage) const { return Solve(voltage).Current; }
  TCurrentAndConductance CurrentAndConductance(double voltage) const;
  TModelSlopes<kVariables.size()> Slopes(double voltage) const;

  // At I = 0 the series resistance carries no current: Io1 expm1(V/a1) + Io2 expm1(V/a2) + G V -
  // Iph [A].
  double OpenCircuitResidual(double voltage) const;
  // From 0 V, where the residual is -Iph < 0, to a little above the smaller of the a_i ln(1 +
  // Iph/Io_i), where diode i alone carries Iph. Absent unless the a_i and Iph are finite and
  // positive and some ln Io_i is finite.
  std::optional<TBracket> OpenCircuitBracket() const;

  // a1 and a2 [V], the diodes' voltage scales.
  double ThermalVoltage1() const { return A1_; }
  double ThermalVoltage2() const { return A2_; }

 private:
  // The state at the junction voltage of one terminal voltage.
  struct TJunction {
    double Current = 0;  // I [A]
    double Voltage = 0;  // Vd [V]
    double Exp1 = 0;     // Io1 exp(Vd/a1) [A]
    double Exp2 = 0;     // Io2 exp(Vd/a2) [A]
    double Diode1 = 0;   // Io1 expm1(Vd/a1) [A]
    double Diode2 = 0;   // Io2 expm1(Vd/a2) [A]
  };
  TJunction Solve(double voltage) const;
  // The state at Vd, the exponentials given; the current through the branch or, where
  // seriesCurrent is given, that.
  TJunction At(double junction, double exp1, double exp2,
               std::optional<double> seriesCurrent) const;

  double LogIo1_, LogIo2_;      // ln(Io_i / 1 A); ln Io2 = -inf without a second diode
  double Io1_, Io2_;            // exp(ln Io_i) [A], as the exponentials' own Io_i
  double Iph_;                  // [A]
  double Rs_, G_;               // [ohm], [S]
  double N1_, N2_;              // ideality factors [1]
  double A1_, A2_;              // n_i Ns k T / q [V]
  double Inverse1_, Inverse2_;  // 1 / a_i [1/V]
  double LogRs_;                // ln(Rs / 1 ohm)
  double D_;                    // 1 + Rs G [1]
  double Tolerance_;            // [V]: 2^-18 of the smaller a_i
};

static_assert(CExactModel<TTwoDiodeCurve>);

}  // namespace ketrano
