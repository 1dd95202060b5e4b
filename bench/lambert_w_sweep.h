#pragma once
// The closed-form peer: the one-diode current at each of the sweep's 180 voltages solved
// explicitly with the Lambert W function, as pvlib's i_from_v solves it, here with Boost.Math's
// lambert_w0. No search and no tolerance: one exponential and one W per voltage, the cheapest
// way to a whole curve in double precision, which is what the exact sweep's cost is set against.
//
// With G = 1/Rsh [1/ohm], b = 1 + Rs*G [1] and a = q/(nkT) [1/V], the equation
//   I = Jo*S (exp(a (V - Rs*I)) - 1) + (V - Rs*I)*G - Jph*S
// is solved by
//   I = (V*G - Jo*S - Jph*S) / b + W(theta) / (a*Rs),
//   theta = (a*Rs*Jo*S / b) exp(a (V + Rs (Jo*S + Jph*S)) / b),
// and, without series resistance, is explicit already. Where theta overflows a double (its
// logarithm L above 700), W(theta) is taken in log space instead, from w + log(w) = L, as pvlib
// does: three Newton steps from w = L.

#include <cmath>

#include <boost/math/special_functions/lambert_w.hpp>

#include "core/cell_equation.h"
#include "core/cell_model.h"

namespace ketrano::bench {

// W(e^logTheta) for a logTheta too large for exp: the root of w + log(w) = logTheta.
inline double LambertW0OfExp(double logTheta) {
  double w = logTheta;
  for (int i = 0; i < 3; ++i) w = w * (1 - std::log(w) + logTheta) / (1 + w);
  return w;
}

// Calls onPoint(V, I) for every voltage whose solution lies below the current limit, as the
// sweep would report a point there. Returns the number of voltages solved.
template <class OnPoint>
int LambertWSweep(const TCellParameters& p, OnPoint&& onPoint) {
  const double a = ELEMENTARY_CHARGE / (p.n * p.T * BOLTZMANN_CONSTANT);  // 1/V
  const double joS = p.Jo * p.S, jphS = p.Jph * p.S;                      // A
  const double g = 1 / p.Rsh;                                             // 1/ohm
  const double b = 1 + p.Rs * g;                                          // 1
  const double ars = a * p.Rs;                                            // 1/A
  // log(a*Rs*Jo*S / b) and the voltage-independent part of theta's exponent, once per sweep.
  const double logScale = std::log(ars * joS / b);
  const double shift = p.Rs * (joS + jphS);  // V
  int solved = 0;
  for (double voltage = kFirstVoltage; voltage < kVoltageLimit; voltage += kVoltageStep) {
    double current;
    if (p.Rs == 0) {
      current = joS * std::expm1(a * voltage) + voltage * g - jphS;
    } else {
      const double logTheta = logScale + a * (voltage + shift) / b;
      const double w = logTheta < 700 ? boost::math::lambert_w0(std::exp(logTheta))
                                      : LambertW0OfExp(logTheta);
      current = (voltage * g - joS - jphS) / b + w / ars;
    }
    ++solved;
    if (current < kCurrentLimit) onPoint(voltage, current);
  }
  return solved;
}

}  // namespace ketrano::bench
