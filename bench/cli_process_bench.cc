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

#include "realistic_cells.h"

extern char** environ;

namespace {

using ketrano::bench::TRealisticCells;

struct TRun {
  bool Ok = false;
  double Seconds = 0;
  double PeakMiB = 0;  // the child's peak resident set
};

// Runs the program with standard input from `input` (or /dev/null) and standard output to
// /dev/null.
TRun Run(const std::vector<std::string>& arguments, int input = -1) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  if (input >= 0) {
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return {};
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  TRun run;
  run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  run.PeakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
  return run;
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
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Start, json_default_cell, {KETRANO_CLI, "--json"})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Start, one_row_batch, {KETRANO_CLI, "--batch", TempPath("one_row.csv")})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

void Batch(benchmark::State& state, bool fromPipe) {
  const auto rows = static_cast<std::size_t>(state.range(0));
  const std::string path = TempPath("rows.csv");
  if (!fromPipe) {
    TRealisticCells cells;
    std::string text = ketrano::bench::kRealisticHeader;
    for (std::size_t i = 0; i < rows; ++i) text += cells.Row();
    WriteText(path, text);
  }
  TRun run;
  for (auto _ : state) {
    if (fromPipe) {
      int pipeEnds[2];
      // Close-on-exec, so that the child holds no write end of its own and sees the end.
      if (::pipe2(pipeEnds, O_CLOEXEC) != 0) break;
      // The rows are made while the batch runs, as a producer upstream would.
      std::thread writer([&pipeEnds, rows] {
        TRealisticCells cells;
        std::string text = ketrano::bench::kRealisticHeader;
        for (std::size_t i = 0; i < rows; ++i) {
          text += cells.Row();
          if (text.size() > 16 * 1024 || i + 1 == rows) {
            for (std::size_t at = 0; at < text.size();) {
              const ssize_t written = ::write(pipeEnds[1], text.data() + at, text.size() - at);
              if (written <= 0) break;
              at += static_cast<std::size_t>(written);
            }
            text.clear();
          }
        }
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
  state.counters["peak_rss_MiB"] = run.PeakMiB;
  state.counters["cells_per_s"] = static_cast<double>(rows) / run.Seconds;
}

BENCHMARK_CAPTURE(Batch, from_file, false)
    ->Arg(1'000'000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(Batch, from_pipe, true)
    ->Arg(200'000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
