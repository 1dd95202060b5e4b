#pragma once
// An independent evaluation of the one-diode equation in quad precision (__float128, 113-bit
// significand), for reference values in the tests of the exact curves, their figures and the
// fits: the current by bisection of the implicit equation
//   F(I) = Io expm1((V - Rs I)/a) + Io2 expm1((V - Rs I)/a2) + G (V - Rs I) - Iph - I = 0,
// which falls strictly as I rises (dF/dI = -(1 + Rs g) <= -1), so that it has one root; Io2 = 0
// for the one-diode cell. A module of Ns cells in series and Np strings in parallel has
// Io = Jo S Np, Io2 = J02 S Np, Iph = Jph S Np and a = n Ns k T / q, a2 = n2 Ns k T / q, its Rs
// and G the whole module's. It shares with the code under test only the equation and its two
// constants.

#include <quadmath.h>

#include <cmath>
#include <vector>

#include "core/cell_model.h"
#include "core/parameter_table.h"
#include "core/physical_constants.h"

namespace ketrano::testing_support {

using TQuad = __float128;

struct TQuadCell {
  TQuad Io;       // Jo*S*Np [A]
  TQuad Iph;      // Jph*S*Np [A]
  TQuad Rs;       // [ohm]
  TQuad G;        // 1/Rsh [S]; 0 for Rsh = inf
  TQuad A;        // n Ns k T / q [V]
  TQuad Io2 = 0;  // J02*S*Np [A]; 0 without a second diode
  TQuad A2 = 1;   // n2 Ns k T / q [V]
};

inline TQuadCell QuadCellOf(const TCellParameters& p) {
  return {TQuad(p.Jo) * p.S, TQuad(p.Jph) * p.S, TQuad(p.Rs),
          std::isinf(p.Rsh) ? TQuad(0) : 1 / TQuad(p.Rsh),
          TQuad(p.n) * p.T * TQuad(kBoltzmannConstant) / TQuad(kElementaryCharge)};
}

// A cell or module given by every row.
inline TQuadCell QuadCellOf(const TParameterValues& p) {
  using enum TParameterId;
  const TQuad area = TQuad(p[S]) * p[Np];
  const TQuad thermal = TQuad(p[Ns]) * p[T] * TQuad(kBoltzmannConstant) / TQuad(kElementaryCharge);
  return {TQuad(p[Jo]) * area, TQuad(p[Jph]) * area, TQuad(p[Rs]),
          std::isinf(p[Rsh]) ? TQuad(0) : 1 / TQuad(p[Rsh]), TQuad(p[n]) * thermal,
          TQuad(p[J02]) * area, TQuad(p[n2]) * thermal};
}

// The diodes' current at the junction voltage [A].
inline TQuad QuadDiodes(const TQuadCell& c, TQuad drop) {
  return c.Io * expm1q(drop / c.A) + (c.Io2 != 0 ? c.Io2 * expm1q(drop / c.A2) : TQuad(0));
}

inline TQuad QuadResidual(const TQuadCell& c, TQuad v, TQuad i) {
  const TQuad drop = v - c.Rs * i;
  return QuadDiodes(c, drop) + c.G * drop - c.Iph - i;
}

// I(V) [A] to about the last bit of a quad, or to 1e-60 A near I = 0.
inline TQuad QuadCurrent(const TQuadCell& c, TQuad v) {
  if (c.Rs == 0) return QuadDiodes(c, v) + c.G * v - c.Iph;
  // F(lo) > 0: Io expm1(.) >= -Io (and so for Io2), G (V - Rs lo) >= -|G V|, and -lo exceeds
  // Iph + Io + Io2 + |G V|. F(hi) < 0: V - Rs hi <= 0 there, so F(hi) <= -Iph - hi < 0.
  TQuad lo = -(fabsq(c.Iph) + c.Io + c.Io2 + fabsq(c.G * v) + 1);
  TQuad hi = fmaxq(v / c.Rs, 0) + fabsq(c.Iph) + 1;
  while (hi - lo > TQuad(1e-60)) {
    const TQuad mid = lo + (hi - lo) / 2;
    if (mid == lo || mid == hi) break;  // neighbouring quads
    (QuadResidual(c, v, mid) > 0 ? lo : hi) = mid;
  }
  return lo + (hi - lo) / 2;
}

inline TQuad QuadCurrent(const TCellParameters& p, TQuad v) { return QuadCurrent(QuadCellOf(p), v); }

// dV/dI [ohm] at the point (V, I) of the curve: (1 + Rs g)/g for the conductance
// g = G + Io exp((V - Rs I)/a)/a, from differentiating the equation.
inline TQuad QuadSlopeResistance(const TQuadCell& c, TQuad v, TQuad i) {
  const TQuad g = c.G + c.Io * expq((v - c.Rs * i) / c.A) / c.A;
  return (1 + c.Rs * g) / g;
}

struct TQuadFigures {
  TQuad Voc, Isc, Pmax, Vmp, Imp;
  TQuad Roc, Rsc;  // dV/dI at Voc and at 0 V
};

// A cell's figures: Voc by bisection of the quad current itself, Isc = -I(0), and the maximum
// power point by a golden-section search of -V I(V), which is concave on [0, Voc].
inline TQuadFigures QuadCellFigures(const TQuadCell& c) {
  TQuadFigures f;
  // Voc: the current rises with V; double the top of the bracket until it is positive.
  TQuad lo = 0, hi = 0.1;
  while (QuadCurrent(c, hi) <= 0) hi *= 2;
  for (int i = 0; i < 200 && hi - lo > hi * TQuad(0x1p-116); ++i) {
    const TQuad mid = (lo + hi) / 2;
    (QuadCurrent(c, mid) < 0 ? lo : hi) = mid;
  }
  f.Voc = (lo + hi) / 2;
  f.Isc = -QuadCurrent(c, 0);
  // Golden section on [0, Voc]: the power's flat top leaves Vmp to about the square root of a
  // quad's precision (1e-17 relative), Pmax to its last bits.
  const TQuad ratio = (sqrtq(TQuad(5)) - 1) / 2;
  TQuad a = 0, b = f.Voc;
  TQuad x1 = b - ratio * (b - a), x2 = a + ratio * (b - a);
  TQuad p1 = -x1 * QuadCurrent(c, x1), p2 = -x2 * QuadCurrent(c, x2);
  for (int i = 0; i < 200 && b - a > f.Voc * TQuad(1e-30); ++i) {
    if (p1 < p2) {
      a = x1;
      x1 = x2;
      p1 = p2;
      x2 = a + ratio * (b - a);
      p2 = -x2 * QuadCurrent(c, x2);
    } else {
      b = x2;
      x2 = x1;
      p2 = p1;
      x1 = b - ratio * (b - a);
      p1 = -x1 * QuadCurrent(c, x1);
    }
  }
  f.Vmp = (a + b) / 2;
  f.Imp = -QuadCurrent(c, f.Vmp);
  f.Pmax = f.Vmp * f.Imp;
  f.Roc = QuadSlopeResistance(c, f.Voc, 0);
  f.Rsc = QuadSlopeResistance(c, 0, -f.Isc);
  return f;
}

inline TQuadFigures QuadFigures(const TCellParameters& cell) {
  return QuadCellFigures(QuadCellOf(cell));
}

}  // namespace ketrano::testing_support
