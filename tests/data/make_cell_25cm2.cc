// Writes tests/data/cell_25cm2.csv: a measured curve of a 25 cm^2 cell made from known
// parameters (kCell) with the core's exact curve, plus a seeded uniform noise of at most
// kNoise in the current. Its test (data.cell_25cm2) checks that the file in the tree is what
// this program writes. std::mt19937's outputs are fixed by the C++ standard, and the noise is
// formed from them by plain arithmetic, so every standard library writes the same file.

#include <charconv>
#include <cstdio>
#include <random>
#include <string>

#include "core/cell_model.h"
#include "core/exact_curve.h"

namespace {

// S [cm^2], Jo [A/cm^2], Jph [A/cm^2], Rs [ohm], Rsh [ohm], n, T [K]: Isc about 0.76 A.
constexpr ketrano::TCellParameters kCell{25, 4e-9, 0.0304, 0.04, 60, 1.4, 300};
constexpr double kNoise = 0.5e-3;  // A, the largest deviation
constexpr int kPoints = 42;
constexpr double kFirstVoltage = -0.2, kVoltageStep = 0.02;  // V
constexpr unsigned kSeed = 18;

std::string Fixed(double value, int decimals) {
  char buffer[64];
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals).ptr;
  return std::string(buffer, end);
}

}  // namespace

int main() {
  const ketrano::TExactCurve curve(ketrano::CircuitOf(kCell));
  std::mt19937 random(kSeed);
  std::string text =
      "# A 25 cm^2 cell made from S 25, Jo 4e-9, Jph 0.0304, Rs 0.04, Rsh 60, n 1.4, T 300 with\n"
      "# a uniform noise of at most 0.5 mA (tests/data/make_cell_25cm2.cc); load convention.\n"
      "voltage_V,current_A\n";
  for (int i = 0; i < kPoints; ++i) {
    const double v = kFirstVoltage + kVoltageStep * i;
    const double unit = static_cast<double>(random()) / 4294967295.0;  // [0, 1]
    const double current = curve.Current(v) + (2 * unit - 1) * kNoise;
    text += Fixed(v, 2) + "," + Fixed(current, 6) + "\n";
  }
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0
             ? 0
             : 1;
}
