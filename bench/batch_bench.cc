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

// The exact figures in a batch: the same cells with --exact (argument 0), where each row runs the
// sweep and the exact road, and as modules of 36 cells in series, a column Ns of 36 (argument 1),
// where each row takes the exact road alone.
void ExactBatch(benchmark::State& state) {
  constexpr int kCells = 10'000;
  const bool modules = state.range(0) == 1;
  std::string input = RandomBatch(kCells);
  ketrano::TBatchOptions options;
  options.Exact = !modules;
  if (modules) {
    std::string withCounts;
    for (std::size_t from = 0; from < input.size();) {
      const std::size_t end = input.find('\n', from);
      withCounts.append(input, from, end - from).append(from == 0 ? ",Ns\n" : ",36\n");
      from = end + 1;
    }
    input = std::move(withCounts);
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(ketrano::RunBatch(input, options));
  }
  state.SetItemsProcessed(state.iterations() * kCells);
}

BENCHMARK(ExactBatch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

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
