#pragma once
// Random cells as they come in practice, for the batch benchmarks: S 0.1-250 cm^2, Jo
// 1e-15-1e-9 A/cm^2 and Rsh 10-1e5 ohm spread evenly in logarithm; Jph 0.01-0.045 A/cm^2, Rs
// 0-0.05 ohm, n 1-2 and T 250-350 K evenly. Six significant digits, written locale-free.

#include <charconv>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/cell_model.h"
#include "core/parameters.h"

namespace ketrano::bench {

inline constexpr const char* kRealisticHeader = "S,Jo,Jph,Rs,Rsh,n,T\n";

class TRealisticCells {
 public:
  explicit TRealisticCells(std::uint64_t seed = 1) : Random_(seed) {}

  // One CSV row, ending in "\n".
  std::string Row() {
    std::string row;
    Field(row, LogUniform(0.1, 250));
    Field(row, LogUniform(1e-15, 1e-9));
    Field(row, Uniform(0.01, 0.045));
    Field(row, Uniform(0, 0.05));
    Field(row, LogUniform(10, 1e5));
    Field(row, Uniform(1, 2));
    Field(row, Uniform(250, 350));
    row.back() = '\n';
    return row;
  }

 private:
  double Uniform(double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(Random_);
  }
  double LogUniform(double lo, double hi) { return std::exp(Uniform(std::log(lo), std::log(hi))); }
  static void Field(std::string& row, double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    row.append(text, end.ptr);
    row += ',';
  }

  std::mt19937_64 Random_;
};

// The cells of the first `count` rows, read as a batch reads them.
inline std::vector<TCellParameters> RealisticCells(int count, std::uint64_t seed = 1) {
  TRealisticCells random(seed);
  std::vector<TCellParameters> cells;
  for (int i = 0; i < count; ++i) {
    const std::string row = random.Row();
    TParameterTexts texts;
    std::size_t from = 0;
    for (std::string& text : texts) {
      const std::size_t to = row.find_first_of(",\n", from);
      text = row.substr(from, to - from);
      from = to + 1;
    }
    cells.push_back(ParseParameters(texts, "."));
  }
  return cells;
}

}  // namespace ketrano::bench
