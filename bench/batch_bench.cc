// Batch throughput: 10,000 realistic random cells through ketrano-cli's batch runner, on every
// core of the machine.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>

#include "batch.h"

namespace {

std::string RandomBatch(int cells) {
  std::mt19937_64 random(1);
  const auto logUniform = [&](double lo, double hi) {
    return std::exp(std::uniform_real_distribution<double>(std::log(lo), std::log(hi))(random));
  };
  const auto uniform = [&](double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(random);
  };
  std::string csv = "S,Jo,Jph,Rs,Rsh,n,T\n";
  char line[256];
  for (int i = 0; i < cells; ++i) {
    std::snprintf(line, sizeof line, "%.6g,%.6g,%.6g,%.6g,%.6g,%.4g,%.5g\n", logUniform(0.1, 250),
                  logUniform(1e-15, 1e-8), uniform(0.005, 0.045), logUniform(1e-3, 50),
                  logUniform(10, 1e7), uniform(1, 2), uniform(200, 400));
    csv += line;
  }
  return csv;
}

void Batch(benchmark::State& state) {
  const int cells = static_cast<int>(state.range(0));
  const std::string input = RandomBatch(cells);
  for (auto _ : state) {
    benchmark::DoNotOptimize(ketrano::RunBatch(input));
  }
  state.SetItemsProcessed(state.iterations() * cells);  // items/s = cells per second
}

BENCHMARK(Batch)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
