#pragma once
// Random cells for the comparisons of the tests: realistic ones, and a way to make any cell's
// searches short for the plain stepping search.

#include <cmath>
#include <random>

#include "core/cell_model.h"

namespace ketrano::testing_support {

inline double LogUniform(std::mt19937_64& random, double lo, double hi) {
  return std::exp(std::uniform_real_distribution<double>(std::log(lo), std::log(hi))(random));
}

inline double Uniform(std::mt19937_64& random, double lo, double hi) {
  return std::uniform_real_distribution<double>(lo, hi)(random);
}

// S 0.1-250 cm^2, Jo 1e-15-1e-8 A/cm^2, Rs 1e-3-50 ohm (0 one time in eight) and Rsh 10-1e7 ohm
// spread evenly in logarithm; Jph 0.005-0.045 A/cm^2, n 1-2 and T 200-400 K evenly.
inline TCellParameters RealisticCell(std::mt19937_64& random) {
  return {LogUniform(random, 0.1, 250), LogUniform(random, 1e-15, 1e-8),
          Uniform(random, 0.005, 0.045), random() % 8 == 0 ? 0.0 : LogUniform(random, 1e-3, 50),
          LogUniform(random, 10, 1e7),    Uniform(random, 1, 2),
          Uniform(random, 200, 400)};
}

// Cells from small laboratory cells to full wafers, as bench/pvlib_bench.py draws them: S 1-243
// cm^2, Jo 1e-15-1e-9 A/cm^2, the area-specific series resistance 0.1-5 ohm cm^2 and shunt
// 1e2-1e6 ohm cm^2 (each divided by S) spread evenly in logarithm; Jph 0.02-0.045 A/cm^2, n 1-2
// and T 250-350 K evenly.
inline TCellParameters WaferCell(std::mt19937_64& random) {
  TCellParameters c;
  c.S = LogUniform(random, 1, 243);
  c.Jo = LogUniform(random, 1e-15, 1e-9);
  c.Jph = Uniform(random, 0.02, 0.045);
  c.Rs = LogUniform(random, 0.1, 5) / c.S;
  c.Rsh = LogUniform(random, 1e2, 1e6) / c.S;
  c.n = Uniform(random, 1, 2);
  c.T = Uniform(random, 250, 350);
  return c;
}

// The cell with Jph set so that the first start -(Jph*S + 1e-4) lies between 0.0099 and 0.01 A,
// just below the current limit: the plain search's climbs stay short, at most 10,000 candidates
// a step, so that its whole sweep is cheap to compare with.
inline TCellParameters StartingJustBelowTheLimit(TCellParameters p, std::mt19937_64& random) {
  p.Jph = -(0.01 + Uniform(random, 0, 1e-4)) / p.S;
  return p;
}

}  // namespace ketrano::testing_support
