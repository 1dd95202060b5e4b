#pragma once
// The voltage sweep: from -0.2 V in steps of 0.01 V while V < 1.6 V, searching upward at each
// voltage for the first candidate current whose residual lies within the tolerance.

#include <cstdint>
#include <optional>

#include "core/cell_model.h"

namespace ketrano {

// What a sweep spent: its evaluations of the residual at a candidate, as the work limit counts
// them (each in double arithmetic, a few also in extended precision), for the benchmarks.
struct TSweepCost {
  std::int64_t Evaluations = 0;
};

// Runs the whole sweep for a validated parameter set; all output goes to the listener. Raises
// EMathError when a floating-point fault ends the sweep. The exponential's range error is
// reported once per run, at its first occurrence.
TSweepCost RunSweep(const TCellParameters& parameters, TSweepListener& listener);

// One voltage step's search from the candidate `start`: the accepted current, or none. The range
// error, when met, is reported once through the listener (OnMathError only); faults are raised.
std::optional<double> SearchCurrent(const TCellParameters& parameters, double voltage,
                                    double start, TSweepListener& listener);

}  // namespace ketrano
