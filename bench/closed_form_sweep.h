#pragma once
// The closed-form peer: the one-diode current at each of the sweep's voltages solved explicitly
// with Lambert's W (core/exact_curve.h, Boost.Math's lambert_w0, and the Wright omega function
// where its argument would overflow), as pvlib's i_from_v solves it. No search and no tolerance:
// one exponential and one W per voltage, the cheapest way to a whole curve in double precision,
// which is what the exact sweep's cost is set against. The curve is set up once per sweep, as the
// exact sweep sets up its equation.

#include "core/exact_curve.h"
#include "core/sweep_loop.h"

namespace ketrano::bench {

// Calls onPoint(V, I) for every voltage of the sweep's grid whose current lies below the current
// limit, as the sweep would report a point there. Returns the number of voltages solved.
template <class OnPoint>
int ClosedFormSweep(const TCellParameters& p, OnPoint&& onPoint) {
  const TExactCurve curve(CircuitOf(p));
  int solved = 0;
  for (const TVoltageStep& step : kVoltageGrid) {
    const double current = curve.Current(step.Voltage);
    ++solved;
    if (current < kCurrentLimit) onPoint(step.Voltage, current);
  }
  return solved;
}

}  // namespace ketrano::bench
