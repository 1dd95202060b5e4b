#pragma once
// The peer the exact sweep's speed is measured against: a plain double-precision Newton solve of
// the same 180 voltages, the kind of solver a user of a numerical library would write instead.
// It starts each voltage from the previous voltage's answer, stops at the first iterate whose
// residual is within 5e-8 A, and keeps a bracket of the root: a Newton step that leaves the
// bracket, or that does not at least halve the previous step once the root is bracketed (where
// the exponential is steep and Newton creeps), is replaced by a bisection step.
//
// It solves the same equation but not the stepping search's problem: its currents are wherever
// its iterates stopped, within the tolerance over the slope of the accepted candidates.

#include <cmath>

#include "core/cell_equation.h"
#include "core/cell_model.h"

namespace ketrano::bench {

// Calls onPoint(V, I) for every voltage whose solution lies below the current limit, as the
// sweep would report a point there. Returns the residual evaluations made.
template <class OnPoint>
int NewtonSweep(const TCellParameters& p, OnPoint&& onPoint) {
  constexpr int kMaxIterations = 200;
  const double a = kElementaryCharge / (p.n * p.T * kBoltzmannConstant);  // 1/V
  const double joS = p.Jo * p.S, jphS = p.Jph * p.S;                      // A
  const double rs = p.Rs, conductance = 1 / p.Rsh;
  int evaluations = 0;
  double current = -(jphS + kStartOffset);
  for (double voltage = kFirstVoltage; voltage < kVoltageLimit; voltage += kVoltageStep) {
    double lo = -HUGE_VAL, hi = HUGE_VAL;  // residual < 0 at lo, > 0 at hi
    double lastStep = HUGE_VAL;
    for (int iteration = 0; iteration < kMaxIterations; ++iteration) {
      ++evaluations;
      const double drop = voltage - rs * current;
      const double diode = joS * std::exp(a * drop);
      const double residual = current - (diode - joS) - drop * conductance + jphS;
      if (std::fabs(residual) <= kTolerance) break;
      (residual < 0 ? lo : hi) = current;
      const double slope = 1 + diode * a * rs + rs * conductance;
      double next = current - residual / slope;
      const bool bracketed = std::isfinite(lo) && std::isfinite(hi);
      if (bracketed && (!(next > lo && next < hi) || std::fabs(next - current) > 0.5 * lastStep)) {
        next = lo + 0.5 * (hi - lo);
      }
      lastStep = std::fabs(next - current);
      current = next;
    }
    if (current < kCurrentLimit) onPoint(voltage, current);
  }
  return evaluations;
}

}  // namespace ketrano::bench
