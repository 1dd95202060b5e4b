#pragma once
// An independent evaluation of the one-diode equation in quad precision (__float128, 113-bit
// significand), for reference values in the tests of the exact curve, its figures and the fit:
// the current by bisection of the implicit equation
//   F(I) = Io expm1((V - Rs I)/a) + G (V - Rs I) - Iph - I = 0,
// which falls strictly as I rises (dF/dI = -(1 + Rs g) <= -1), so that it has one root. It shares
// with the code under test only the equation and its two constants.

#include <quadmath.h>

#include <cmath>
#include <vector>

#include "core/cell_equation.h"
#include "core/cell_model.h"

namespace ketrano::testing_support {

using TQuad = __float128;

struct TQuadCell {
  TQuad Io;   // Jo*S [A]
  TQuad Iph;  // Jph*S [A]
  TQuad Rs;   // [ohm]
  TQuad G;    // 1/Rsh [S]; 0 for Rsh = inf
  TQuad A;    // n k T / q [V]
};

inline TQuadCell QuadCellOf(const TCellParameters& p) {
  return {TQuad(p.Jo) * p.S, TQuad(p.Jph) * p.S, TQuad(p.Rs),
          std::isinf(p.Rsh) ? TQuad(0) : 1 / TQuad(p.Rsh),
          TQuad(p.n) * p.T * TQuad(BOLTZMANN_CONSTANT) / TQuad(ELEMENTARY_CHARGE)};
}

inline TQuad QuadResidual(const TQuadCell& c, TQuad v, TQuad i) {
  const TQuad drop = v - c.Rs * i;
  return c.Io * expm1q(drop / c.A) + c.G * drop - c.Iph - i;
}

// I(V) [A] to about the last bit of a quad, or to 1e-60 A near I = 0.
inline TQuad QuadCurrent(const TQuadCell& c, TQuad v) {
  if (c.Rs == 0) return c.Io * expm1q(v / c.A) + c.G * v - c.Iph;
  // F(lo) > 0: Io expm1(.) >= -Io, G (V - Rs lo) >= -|G V|, and -lo exceeds Iph + Io + |G V|.
  // F(hi) < 0: V - Rs hi <= 0 there, so F(hi) <= -Iph - hi < 0.
  TQuad lo = -(fabsq(c.Iph) + c.Io + fabsq(c.G * v) + 1);
  TQuad hi = fmaxq(v / c.Rs, 0) + fabsq(c.Iph) + 1;
  while (hi - lo > TQuad(1e-60)) {
    const TQuad mid = lo + (hi - lo) / 2;
    if (mid == lo || mid == hi) break;  // neighbouring quads
    (QuadResidual(c, v, mid) > 0 ? lo : hi) = mid;
  }
  return lo + (hi - lo) / 2;
}

inline TQuad QuadCurrent(const TCellParameters& p, TQuad v) { return QuadCurrent(QuadCellOf(p), v); }

}  // namespace ketrano::testing_support
