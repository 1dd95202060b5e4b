// Batch throughput: realistic random cells (realistic_cells.h) through ketrano-cli's batch
// runner on every core of the machine, the sweep alone over the same cells (the batch's compute
// bound), and a one-row batch beside a single run of the same cell.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "cli/batch.h"
#include "core/parameters.h"
#include "core/sweep.h"
#include "report/run_report.h"
#include "bench/realistic_cells.h"
#include "bench/thread_clock.h"

namespace {

std::string RandomBatch(int cells) {
  ketrano::bench::TRealisticCells random;
  std::string csv = ketrano::bench::kRealisticHeader;
  for (int i = 0; i < cells; ++i) csv += random.Row();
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

// The compute bound of a batch: the same cells' sweeps alone, with a listener that keeps nothing,
// timed by this thread's CPU clock. Sweeps per CPU-second times the cores is the most cells per
// second a batch could reach.
void SweepAlone(benchmark::State& state) {
  class TSink final : public ketrano::TSweepListener {
   public:
    void OnProgress(int value) override { benchmark::DoNotOptimize(value); }
    void OnPoint(const ketrano::TIVPoint& point) override { benchmark::DoNotOptimize(point); }
    void OnMathError(std::string_view, std::string_view) override {}
  };
  const std::vector<ketrano::TCellParameters> cells =
      ketrano::bench::RealisticCells(static_cast<int>(state.range(0)));
  double seconds = 0;
  for (auto _ : state) {
    const double start = ketrano::bench::ThreadSeconds();
    for (const ketrano::TCellParameters& cell : cells) {
      TSink sink;
      ketrano::RunSweep(cell, sink);
    }
    seconds += ketrano::bench::ThreadSeconds() - start;
  }
  state.counters["sweeps_per_cpu_s"] =
      static_cast<double>(state.iterations()) * static_cast<double>(cells.size()) / seconds;
}
BENCHMARK(SweepAlone)->Arg(10'000)->Unit(benchmark::kMillisecond);

// The default cell as a batch of one row and as a single run: the batch's own cost (threads,
// chunks, the CSV) is the difference.
void OneRowBatch(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ketrano::RunBatch("S\n0.5\n"));
}
BENCHMARK(OneRowBatch)->Unit(benchmark::kMicrosecond)->UseRealTime();

void SingleRun(benchmark::State& state) {
  const ketrano::TParameterTexts texts = ketrano::StartTexts(".");
  for (auto _ : state) benchmark::DoNotOptimize(ketrano::RunCell(texts));
}
BENCHMARK(SingleRun)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
