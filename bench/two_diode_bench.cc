// The two-diode cell (core/two_diode_curve.h, core/two_diode_fit.h): its exact current at the 180
// voltages of a sweep beside the one-diode current of the same 1,000 realistic cells
// (realistic_cells.h, each given a second diode of J02 1e-12-1e-6 A/cm^2 evenly in logarithm and
// n2 = 2), its exact figures, and its fit of the 26 points of the RTC France cell with n2 held
// at 2 (the aims: the current within 4 times the one-diode one, the fit under 10 ms on one core).
//
// Times are the benchmark thread's CPU time (Google Benchmark's "CPU" column). Pin one core and
// take medians:
//   taskset -c 3 build/bench/two_diode_bench --benchmark_repetitions=9
//     --benchmark_report_aggregates_only=true   (one command line)
#include <benchmark/benchmark.h>

#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "bench/realistic_cells.h"
#include "core/cell_curve.h"
#include "core/exact_curve.h"
#include "core/fit.h"
#include "core/fit_scale.h"
#include "core/two_diode_curve.h"
#include "formats/measured_curve.h"

namespace {

using namespace ketrano;

constexpr int kRealisticCells = 1000;
constexpr int kSweepVoltages = 180;  // -0.2 V to 1.59 V in steps of 0.01 V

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

void BM_OneDiodeCurrentSweepVoltages(benchmark::State& state) {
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

void BM_TwoDiodeCurrentSweepVoltages(benchmark::State& state) {
  const std::vector<TParameterValues> cells = TwoDiodeCells();
  for (auto _ : state) {
    for (const TParameterValues& cell : cells) {
      const TTwoDiodeCurve curve(ScaledValues(cell));
      for (int k = 0; k < kSweepVoltages; ++k) {
        benchmark::DoNotOptimize(curve.Current(-0.2 + 0.01 * k));
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kRealisticCells * kSweepVoltages);
}

void BM_TwoDiodeExactFiguresRealistic(benchmark::State& state) {
  const std::vector<TParameterValues> cells = TwoDiodeCells();
  for (auto _ : state) {
    for (const TParameterValues& cell : cells) benchmark::DoNotOptimize(ExactFigures(cell));
  }
  state.SetItemsProcessed(state.iterations() * kRealisticCells);  // items/s = cells per second
}

void BM_FitTwoDiodeRtcFrance26Points(benchmark::State& state) {
  std::ifstream file(KETRANO_RTC_FRANCE);
  std::stringstream text;
  text << file.rdbuf();
  TFitRequest request;
  request.Points = ReadMeasuredCurve(text.str(), KETRANO_RTC_FRANCE).Points;
  request.S = 1;       // cm^2
  request.T = 306.15;  // K
  request.Model = TDiodeModel::TwoDiode;
  for (auto _ : state) {
    TFitResult result = FitCurve(request);
    benchmark::DoNotOptimize(result);
    if (!result.Converged) state.SkipWithError("the fit did not converge");
  }
}

BENCHMARK(BM_OneDiodeCurrentSweepVoltages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwoDiodeCurrentSweepVoltages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwoDiodeExactFiguresRealistic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FitTwoDiodeRtcFrance26Points)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
