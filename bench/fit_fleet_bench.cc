// ketrano-cli --fit over many curves as a process: a long file of 26-point curves with a curve
// column (--curve-column curve), each a random realistic cell with noise of 0.1 % of its Isc
// (seeded), fitted on one core and on a set of cores. The process is pinned (the children inherit
// the affinity this program sets itself), so that ketrano-cli computes on exactly those cores:
//   curves_per_s      the rate of the whole run, reading and writing included
//   per_core_share    curves_per_s / (cores x the one-core rate measured just before): the aim is
//                     at least 0.85
//   peak_rss_MiB      the child's peak resident set, which stays flat from 1,000 to 40,000 curves
// The cores are KETRANO_BENCH_CORES (a list such as "8-11" or "2,4,6"; default the last four of
// those this process may run on).
//   build/bench/fit_fleet_bench
//   KETRANO_BENCH_CORES=4-7 build/bench/fit_fleet_bench --benchmark_filter=Fleet/10000
#include <benchmark/benchmark.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/child_process.h"
#include "core/exact_curve.h"
#include "core/exact_figures.h"
#include "formats/csv_text.h"

namespace {

using namespace ketrano;
using bench::Run;
using bench::TRun;

constexpr int kPointsPerCurve = 26;

std::string TempPath(const std::string& name) {
  const char* directory = std::getenv("TMPDIR");
  return std::string(directory ? directory : "/tmp") + "/ketrano_bench_" + name;
}

// A long file of `curves` curves: curve,V,I and a random realistic cell's exact current plus
// noise at 26 voltages from -0.1 V to 1.05 Voc. False when it cannot be written.
bool WriteCurves(const std::string& path, int curves) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> logJo(std::log(1e-13), std::log(1e-9));
  std::uniform_real_distribution<double> jph(0.025, 0.042), rs(0.2, 2), rsh(300, 20000),
      n(1.0, 1.8);
  std::normal_distribution<double> unit(0, 1);
  std::string text = "curve,V,I\n";
  bool ok = true;
  for (int c = 0; c < curves; ++c) {
    const TCellParameters cell = {1, std::exp(logJo(random)), jph(random), rs(random),
                                  rsh(random), n(random), 300};
    const std::optional<TExactFigures> figures = ExactFigures(cell);
    if (!figures) continue;
    const TExactCurve curve(CircuitOf(cell));
    const double top = 1.05 * figures->Voc;
    const std::string name = "c" + std::to_string(c);
    for (int i = 0; i < kPointsPerCurve; ++i) {
      const double v = -0.1 + (top + 0.1) * i / (kPointsPerCurve - 1);
      const double current = curve.Current(v) + 1e-3 * figures->Isc * unit(random);
      text += CsvLine({name, ShortestText(v), ShortestText(current)});
    }
    if (text.size() > (1 << 16) || c + 1 == curves) {
      ok = ok && std::fwrite(text.data(), 1, text.size(), file) == text.size();
      text.clear();
    }
  }
  return std::fclose(file) == 0 && ok;
}

// The cores to measure on: KETRANO_BENCH_CORES, else the last four this process may run on.
cpu_set_t BenchCores() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  sched_getaffinity(0, sizeof allowed, &allowed);
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (const char* list = std::getenv("KETRANO_BENCH_CORES")) {
    for (const char* at = list; *at != '\0';) {
      char* end = nullptr;
      const long first = std::strtol(at, &end, 10);
      long last = first;
      if (*end == '-') last = std::strtol(end + 1, &end, 10);
      for (long c = first; c <= last; ++c) CPU_SET(static_cast<int>(c), &cores);
      at = *end == ',' ? end + 1 : end;
      if (end == at && *at != '\0') break;
    }
    return cores;
  }
  int taken = 0;
  for (int c = CPU_SETSIZE - 1; c >= 0 && taken < 4; --c) {
    if (CPU_ISSET(c, &allowed)) {
      CPU_SET(c, &cores);
      ++taken;
    }
  }
  return cores;
}

cpu_set_t FirstOf(const cpu_set_t& cores) {
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int c = 0; c < CPU_SETSIZE; ++c) {
    if (CPU_ISSET(c, &cores)) {
      CPU_SET(c, &one);
      break;
    }
  }
  return one;
}

std::string CoreList(const cpu_set_t& cores) {
  std::string list;
  for (int c = 0; c < CPU_SETSIZE; ++c) {
    if (!CPU_ISSET(c, &cores)) continue;
    if (!list.empty()) list += ',';
    list += std::to_string(c);
  }
  return list;
}

// The fleet of `curves` curves run with this process (and so the child) pinned to `cores`.
TRun PinnedFleet(const std::string& path, const cpu_set_t& cores) {
  cpu_set_t own;
  sched_getaffinity(0, sizeof own, &own);
  sched_setaffinity(0, sizeof cores, &cores);
  const TRun run = Run({KETRANO_CLI, "--fit", path, "--curve-column", "curve", "--S", "1"});
  sched_setaffinity(0, sizeof own, &own);
  return run;
}

void Fleet(benchmark::State& state) {
  const auto curves = static_cast<int>(state.range(0));
  const std::string path = TempPath("fleet_" + std::to_string(curves) + ".csv");
  if (!WriteCurves(path, curves)) {
    state.SkipWithError("cannot write the curves");
    return;
  }
  const cpu_set_t cores = BenchCores();
  const double coreCount = CPU_COUNT(&cores);
  state.SetLabel("cores " + CoreList(cores));
  TRun one, many;
  for (auto _ : state) {
    one = PinnedFleet(path, FirstOf(cores));
    many = PinnedFleet(path, cores);
    if (!one.Ok || !many.Ok) {
      state.SkipWithError("the fit of many curves failed");
      break;
    }
  }
  ::unlink(path.c_str());
  const double oneRate = curves / one.Seconds;
  const double rate = curves / many.Seconds;
  state.counters["one_core_curves_per_s"] = oneRate;
  state.counters["curves_per_s"] = rate;
  state.counters["per_core_share"] = rate / (coreCount * oneRate);
  state.counters["peak_rss_MiB"] = many.PeakMiB;
}

BENCHMARK(Fleet)->Arg(1'000)->Arg(10'000)->Arg(40'000)->Iterations(1)->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
