#pragma once
// The one-diode cell's figures of merit from its curve written in the junction's voltage
// Vd = V - Rs I, in which the current and the voltage are both explicit,
//   I = Io expm1(Vd/a) + G Vd - Iph,   V = Vd + Rs I,
// so that a point of the curve costs one exponential and no Lambert W. In units of a = n k T / q
// and of Iph, with u = Vd/a:
//   i(u) = I/Iph = rho expm1(u) + gamma u - 1,   v(u) = V/a = u + r i(u),
//   rho = Io/Iph,   gamma = G a/Iph,   r = Rs Iph/a.
// i is convex and rises, and so does v. The figures are roots found by Halley's iteration
// (Boost.Math) inside brackets whose ends are proven:
//  - Voc = a u_oc with i(u_oc) = 0, in [0, u1]: i(0) = -1, and u1, Newton's step from
//    u0 = ln(1 + 1/rho) (where i(u0) = gamma u0 >= 0), stays above the root of a convex function;
//  - Isc = -Iph i(u_sc) with v(u_sc) = 0, in [0, u_oc] (v(0) = -r, v(u_oc) = u_oc); Isc = Iph for
//    r = 0;
//  - the maximum power point, the root of d(V I)/dV, which has the sign of
//    F = i + v (di/du) / (dv/du) and rises with V, between short and open circuit, sought in
//    tau = u/u_oc - 1 in [tau_sc, 0]. There i = E expm1(u_oc tau) + gamma u_oc tau with
//    E = rho exp(u_oc): its terms share their sign, so that I keeps its digits even where the
//    whole generating quadrant lies within a few units in the last place of u_oc (a saturation
//    current far above the photocurrent, whose diode conducts as a plain resistor);
//  - Roc and Rsc: dV/dI = (a/Iph) (r + 1/(di/du)) at u_oc and u_sc.
// Every quantity is a ratio of the cell's own scales, so that cells whose currents or voltages
// lie far outside the usual ones (Jo = 1e100 A/cm^2, T = 1e300 K) keep their figures wherever
// rho, gamma and r are finite and the figures are normal doubles.
//
// On realistic cells this is about four times as fast as the figures by TOMS 748
// (exact_figures.h), whose values it matches to within a few units in the last place: the two
// searches stop at different points of the root's last bits.

#include <optional>

#include "core/exact_curve.h"
#include "core/exact_figures.h"

namespace ketrano {

// The figures of the curve under the incident power [W] that eta is referred to: absent unless
// the cell generates (a, Iph positive and finite, ln Io finite, rho, gamma and r finite) and the
// seven of kExactFigures come out normal (a figure below the normal range has lost digits that
// no search gives back) and finite.
std::optional<TExactFigures> JunctionFigures(const TExactCurve& curve, double incidentPower);

}  // namespace ketrano
