// ketrano-cli as a process: its start-up beside an empty C++ program (empty_program.cc), a
// one-row batch beside a single run, and the peak memory (ru_maxrss) and throughput of long
// batches read from a file and from a pipe. Each run's output goes to /dev/null.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/child_process.h"
#include "bench/realistic_cells.h"

namespace {

using ketrano::bench::Run;
using ketrano::bench::TRealisticCells;
using ketrano::bench::TRun;

// Writes the header and `rows` realistic rows to fd, 16 KiB at a time; false when a write fails.
bool WriteRows(int fd, std::size_t rows) {
  TRealisticCells cells;
  std::string text = ketrano::bench::kRealisticHeader;
  for (std::size_t i = 0; i < rows; ++i) {
    text += cells.Row();
    if (text.size() < 16 * 1024 && i + 1 < rows) continue;
    for (std::size_t at = 0; at < text.size();) {
      const ssize_t written = ::write(fd, text.data() + at, text.size() - at);
      if (written <= 0) return false;
      at += static_cast<std::size_t>(written);
    }
    text.clear();
  }
  return true;
}

double OwnPeakMiB() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

std::string TempPath(const char* name) {
  const char* directory = std::getenv("TMPDIR");
  return std::string(directory ? directory : "/tmp") + "/ketrano_bench_" + name;
}

void WriteText(const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return;
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

void Start(benchmark::State& state, std::vector<std::string> arguments) {
  if (arguments.size() > 2 && arguments[1] == "--batch") WriteText(arguments[2], "S\n0.5\n");
  double peak = 0;
  for (auto _ : state) {
    const TRun run = Run(arguments);
    if (!run.Ok) {
      state.SkipWithError("the program failed");
      break;
    }
    peak = run.PeakMiB;
  }
  state.counters["peak_rss_MiB"] = peak;
}

BENCHMARK_CAPTURE(Start, empty_program, {KETRANO_EMPTY_PROGRAM})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Start, json_default_cell, {KETRANO_CLI, "--json"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Start, one_row_batch, {KETRANO_CLI, "--batch", TempPath("one_row.csv")})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// With the chart module and Qt loaded.
BENCHMARK_CAPTURE(Start, png_default_size, {KETRANO_CLI, "--png", TempPath("chart.png")})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void Batch(benchmark::State& state, bool fromPipe) {
  const auto rows = static_cast<std::size_t>(state.range(0));
  const std::string path = TempPath("rows.csv");
  if (!fromPipe) {
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const bool written = file >= 0 && WriteRows(file, rows);
    if (file >= 0) ::close(file);
    if (!written) state.SkipWithError("cannot write the batch file");
  }
  TRun run;
  for (auto _ : state) {
    if (fromPipe) {
      // Close-on-exec, so that the child holds no write end of its own and sees the end.
      int pipeEnds[2];
      if (::pipe2(pipeEnds, O_CLOEXEC) != 0) break;
      // The rows are made while the batch runs, as a producer upstream would.
      std::thread writer([&pipeEnds, rows] {
        WriteRows(pipeEnds[1], rows);
        ::close(pipeEnds[1]);
      });
      run = Run({KETRANO_CLI, "--batch", "-"}, pipeEnds[0]);
      ::close(pipeEnds[0]);
      writer.join();
    } else {
      run = Run({KETRANO_CLI, "--batch", path});
    }
    if (!run.Ok) {
      state.SkipWithError("the batch failed");
      break;
    }
  }
  if (!fromPipe) ::unlink(path.c_str());
  state.counters["peak_rss_MiB"] = run.PeakMiB;
  state.counters["bench_rss_MiB"] = OwnPeakMiB();  // what the child's figure may include
  state.counters["cells_per_s"] = static_cast<double>(rows) / run.Seconds;
  state.counters["cells_per_cpu_s"] = static_cast<double>(rows) / run.CpuSeconds;
}

BENCHMARK_CAPTURE(Batch, from_file, false)
    ->Arg(1'000'000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Batch, from_pipe, true)
    ->Arg(200'000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
