// The exact figures (core/exact_figures.h): Voc, Isc and the maximum power point of the exact
// curve, for the window's default cell and for 1,000 realistic random cells (realistic_cells.h),
// and the exact curve's current alone at the 180 voltages of a sweep.
//
// Times are the benchmark thread's CPU time (Google Benchmark's "CPU" column). Pin one core and
// take medians, before and after a change:
//   taskset -c 3 build/bench/exact_figures_bench --benchmark_repetitions=9
//     --benchmark_report_aggregates_only=true   (one command line)
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/realistic_cells.h"
#include "core/exact_curve.h"
#include "core/exact_figures.h"
#include "tests/support/default_cell.h"

namespace {

using namespace ketrano;

constexpr int kRealisticCells = 1000;
constexpr int kSweepVoltages = 180;  // -0.2 V to 1.59 V in steps of 0.01 V

void BM_ExactFiguresDefaultCell(benchmark::State& state) {
  const TCellParameters cell = testing_support::DefaultCell();
  for (auto _ : state) benchmark::DoNotOptimize(ExactFigures(cell));
}

void BM_ExactFiguresRealistic(benchmark::State& state) {
  const std::vector<TCellParameters> cells = bench::RealisticCells(kRealisticCells);
  for (auto _ : state) {
    for (const TCellParameters& cell : cells) benchmark::DoNotOptimize(ExactFigures(cell));
  }
  state.SetItemsProcessed(state.iterations() * kRealisticCells);  // items/s = cells per second
}

void BM_ExactCurrentSweepVoltages(benchmark::State& state) {
  const std::vector<TCellParameters> cells = bench::RealisticCells(kRealisticCells);
  for (auto _ : state) {
    for (const TCellParameters& cell : cells) {
      const TExactCurve curve(CircuitOf(cell));
      for (int k = 0; k < kSweepVoltages; ++k) {
        benchmark::DoNotOptimize(curve.Current(-0.2 + 0.01 * k));
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kRealisticCells * kSweepVoltages);
}

BENCHMARK(BM_ExactFiguresDefaultCell)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExactFiguresRealistic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExactCurrentSweepVoltages)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
