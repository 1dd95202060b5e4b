// Whole sweeps: the fast search for cells from the default 0.5 cm^2 one to a full-size wafer,
// and the plain stepping search where it ends within seconds.
#include <benchmark/benchmark.h>

#include "core/cell_model.h"
#include "core/sweep.h"

namespace {

using ketrano::TCellParameters;

class TCountingListener final : public ketrano::TSweepListener {
 public:
  void OnProgress(int value) override { benchmark::DoNotOptimize(value); }
  void OnPoint(const ketrano::TIVPoint&) override { ++Points; }
  void OnMathError(std::string_view, std::string_view) override {}
  int Points = 0;
};

// S [cm^2], Jo [A/cm^2], Jph [A/cm^2], Rs [ohm], Rsh [ohm], n, T [K]
const TCellParameters kDefault{0.5, 1e-13, 0.01, 10, 50000, 1, 300};
const TCellParameters kTenSquareCm{10, 1e-13, 0.04, 10, 50000, 1, 300};
const TCellParameters kHundredSquareCm{100, 1e-12, 0.04, 0.005, 1000, 1.2, 300};
const TCellParameters kWafer{243, 1e-12, 0.04, 0.005, 1000, 1.2, 300};

void FastSweep(benchmark::State& state, TCellParameters cell) {
  int points = 0;
  for (auto _ : state) {
    TCountingListener listener;
    ketrano::RunSweep(cell, listener);
    points = listener.Points;
  }
  state.counters["points"] = points;
}

void PlainSweep(benchmark::State& state, TCellParameters cell) {
  ketrano::TSweepCounters counters;
  for (auto _ : state) {
    TCountingListener listener;
    counters.Evaluations = 0;
    ketrano::RunPlainSweep(cell, listener, &counters);
  }
  state.counters["evaluations"] = static_cast<double>(counters.Evaluations);
}

BENCHMARK_CAPTURE(FastSweep, default_0_5cm2, kDefault)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FastSweep, cell_10cm2, kTenSquareCm)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FastSweep, cell_100cm2, kHundredSquareCm)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FastSweep, wafer_243cm2, kWafer)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PlainSweep, default_0_5cm2, kDefault)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
