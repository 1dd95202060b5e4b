// The exact figures (core/exact_figures.h): Voc, Isc and the maximum power point of the exact
// curve, for the window's default cell and for 1,000 realistic random cells (realistic_cells.h),
// and the exact curve's current alone at the 180 voltages of a sweep; the same for the two-diode
// curve (core/two_diode_curve.h) of those cells, each given a second diode of J02 1e-12-1e-6
// A/cm^2 evenly in logarithm and n2 = 2 (the aim: its current within 4 times the one-diode one).
//
// Times are the benchmark thread's CPU time (Google Benchmark's "CPU" column). Pin one core and
// take medians, before and after a change:
//   taskset -c 3 build/bench/exact_figures_bench --benchmark_repetitions=9
//     --benchmark_report_aggregates_only=true   (one command line)
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "bench/realistic_cells.h"
#include "core/cell_curve.h"
#include "core/exact_curve.h"
#include "core/exact_figures.h"
#include "core/fit_scale.h"
#include "core/two_diode_curve.h"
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

// The realistic cells with a second diode.
std::vector<TParameterValues> TwoDiodeCells() {
  std::mt19937_64 random(2);
  std::uniform_real_distribution<double> decades(-12, -6);
  std::vector<TParameterValues> cells;
  for (const TCellParameters& cell : bench::RealisticCells(kRealisticCells)) {
    TParameterValues values(cell);
    values[TParameterId::J02] = std::pow(10.0, decades(random));
    values[TParameterId::n2] = 2;
    cells.push_back(values);
  }
  return cells;
}

// The current at the sweep's voltages of each cell's curve, built from the cell in the loop.
template <class TCell, class TCurveOf>
void CurrentSweepVoltages(benchmark::State& state, const std::vector<TCell>& cells,
                          TCurveOf curveOf) {
  for (auto _ : state) {
    for (const TCell& cell : cells) {
      const auto curve = curveOf(cell);
      for (int k = 0; k < kSweepVoltages; ++k) {
        benchmark::DoNotOptimize(curve.Current(-0.2 + 0.01 * k));
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(cells.size()) *
                          kSweepVoltages);
}

void BM_ExactCurrentSweepVoltages(benchmark::State& state) {
  CurrentSweepVoltages(state, bench::RealisticCells(kRealisticCells),
                       [](const TCellParameters& cell) { return TExactCurve(CircuitOf(cell)); });
}

void BM_TwoDiodeCurrentSweepVoltages(benchmark::State& state) {
  CurrentSweepVoltages(state, TwoDiodeCells(), [](const TParameterValues& cell) {
    return TTwoDiodeCurve(ScaledValues(cell));
  });
}

void BM_TwoDiodeFiguresRealistic(benchmark::State& state) {
  const std::vector<TParameterValues> cells = TwoDiodeCells();
  for (auto _ : state) {
    for (const TParameterValues& cell : cells) benchmark::DoNotOptimize(ExactFigures(cell));
  }
  state.SetItemsProcessed(state.iterations() * kRealisticCells);  // items/s = cells per second
}

BENCHMARK(BM_ExactFiguresDefaultCell)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExactFiguresRealistic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExactCurrentSweepVoltages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwoDiodeCurrentSweepVoltages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwoDiodeFiguresRealistic)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
