#pragma once
// The voltage sweep: from -0.2 V in steps of 0.01 V while V < 1.6 V, searching upward at each
// voltage for the first candidate current whose residual lies within the tolerance.

#include <cstdint>

#include "cell_model.h"

namespace ketrano {

// Runs the whole sweep for a validated parameter set; all output goes to the listener. Raises
// EMathError when a floating-point fault ends the sweep. The exponential's range error is
// reported once per run, at its first occurrence.
void RunSweep(const TCellParameters& parameters, TSweepListener& listener);

// Work done by the plain stepping search.
struct TSweepCounters {
  std::uint64_t Evaluations = 0;  // residuals evaluated
};

// The plain stepping search: one evaluation per candidate, candidates I_start, I_start + 1e-8, ...
// accumulated by repeated addition. Observably the same as RunSweep, and far slower; it is the
// reference RunSweep is checked against. A search whose candidate stops advancing (|I| so large
// that adding 1e-8 leaves it unchanged) ends without a point, as if it had run out.
void RunPlainSweep(const TCellParameters& parameters, TSweepListener& listener,
                   TSweepCounters* counters = nullptr);

}  // namespace ketrano
