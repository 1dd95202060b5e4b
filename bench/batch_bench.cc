// Batch throughput: realistic random cells (realistic_cells.h) through ketrano-cli's batch
// runner on every core of the machine, and a one-row batch beside a single run of the same cell.
#include <benchmark/benchmark.h>

#include <string>

#include "cli/batch.h"
#include "cli/run_report.h"
#include "core/parameters.h"
#include "realistic_cells.h"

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
