// Writes the exact figures of a fixed set of random cells, one line a cell, each value in
// hexadecimal (or "none" where the cell has no figures), so that two builds can be compared bit
// for bit (compare_exact_figures.sh). It calls only ExactFigures and ExactFigureValues, which
// every build since the exact figures came in has, so that it compiles against an older core.
//
//   exact_figures_dump CELLS > figures.txt
//   exact_figures_dump CELLS parameters > cells.txt   (the cells' S, Jo, Jph, Rs, Rsh, n, T)
//
// A quarter each: wafer cells (S 1-243 cm^2, Jo 1e-15-1e-9 A/cm^2, area-specific Rs 0.1-5
// ohm cm^2 and Rsh 1e2-1e6 ohm cm^2, each divided by S, log-uniform; Jph 0.02-0.045 A/cm^2,
// n 1-2, T 250-350 K uniform); laboratory cells over wider ranges (S 0.1-250 cm^2, Jo
// 1e-15-1e-8 A/cm^2, Rs 1e-3-50 ohm, Rsh 10-1e7 ohm log-uniform, Jph 0.005-0.045 A/cm^2, n
// 0.9-2.1, T 200-400 K); cells across many decades (S 1e-4-1e4 cm^2, Jo 1e-30-1e-3 A/cm^2,
// Jph 1e-6-10 A/cm^2, Rs 0 or 1e-8-1e4 ohm, Rsh 1e-2-1e12 ohm, n 1-2, T 10-3000 K); and cells
// at the edges of the double range (every parameter log-uniform over 1e-300-1e300, n 0.01-100,
// a tenth with Rs = 0 and a tenth without a shunt).
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string_view>

#include "core/exact_figures.h"

namespace {

using ketrano::TCellParameters;

class TCells {
 public:
  TCellParameters Next(long k) {
    switch (k % 4) {
      case 0: return Wafer();
      case 1: return Laboratory();
      case 2: return Decades();
      default: return Edges();
    }
  }

 private:
  double Uniform(double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(Random_);
  }
  double LogUniform(double lo, double hi) { return std::exp(Uniform(std::log(lo), std::log(hi))); }

  TCellParameters Wafer() {
    TCellParameters c;
    c.S = LogUniform(1, 243);
    c.Jo = LogUniform(1e-15, 1e-9);
    c.Jph = Uniform(0.02, 0.045);
    c.Rs = LogUniform(0.1, 5) / c.S;
    c.Rsh = LogUniform(1e2, 1e6) / c.S;
    c.n = Uniform(1, 2);
    c.T = Uniform(250, 350);
    return c;
  }
  TCellParameters Laboratory() {
    return {LogUniform(0.1, 250), LogUniform(1e-15, 1e-8), Uniform(0.005, 0.045),
            LogUniform(1e-3, 50), LogUniform(10, 1e7), Uniform(0.9, 2.1), Uniform(200, 400)};
  }
  TCellParameters Decades() {
    const double rs = Uniform(0, 1) < 0.2 ? 0 : LogUniform(1e-8, 1e4);
    return {LogUniform(1e-4, 1e4), LogUniform(1e-30, 1e-3), LogUniform(1e-6, 10), rs,
            LogUniform(1e-2, 1e12), Uniform(1, 2), LogUniform(10, 3000)};
  }
  TCellParameters Edges() {
    const auto wide = [&] { return LogUniform(1e-300, 1e300); };
    TCellParameters c{wide(), wide(), wide(), wide(), wide(), LogUniform(0.01, 100), wide()};
    const double choice = Uniform(0, 1);
    if (choice < 0.1) c.Rs = 0;
    if (choice > 0.9) c.Rsh = HUGE_VAL;
    return c;
  }

  std::mt19937_64 Random_{20240601};
};

}  // namespace

int main(int argc, char** argv) {
  const bool parameters = argc == 3 && std::string_view(argv[2]) == "parameters";
  if (argc != 2 && !parameters) {
    std::fprintf(stderr, "usage: exact_figures_dump CELLS [parameters]\n");
    return 2;
  }
  const long count = std::strtol(argv[1], nullptr, 10);
  TCells cells;
  for (long k = 0; k < count; ++k) {
    const TCellParameters cell = cells.Next(k);
    if (parameters) {
      if (std::printf("%a %a %a %a %a %a %a\n", cell.S, cell.Jo, cell.Jph, cell.Rs, cell.Rsh,
                      cell.n, cell.T) < 0) {
        return 1;
      }
      continue;
    }
    const auto figures = ketrano::ExactFigures(cell);
    if (!figures) {
      if (std::printf("none\n") < 0) return 1;
      continue;
    }
    for (const double value : ketrano::ExactFigureValues(*figures)) {
      if (std::printf("%a ", value) < 0) return 1;
    }
    if (std::printf("\n") < 0) return 1;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
