// Sweeps of extreme parameter sets, where the error bound cannot tell candidates apart and the
// work limit may be what ends a sweep: the slowest sets known, a grid of log-spaced extremes of
// every parameter and 200,000 sets drawn across the whole double range, each reporting its
// slowest sets (run them alone: --benchmark_filter=Grid or =Random; each takes seconds to a
// minute). Times are the benchmark thread's CPU time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/thread_clock.h"
#include "core/cell_model.h"
#include "core/float_faults.h"
#include "core/parameters.h"
#include "core/sweep.h"
#include "tests/support/counting_listener.h"

namespace {

using ketrano::TCellParameters;
using ketrano::bench::ThreadSeconds;
using ketrano::testing_support::TCountingListener;

// One sweep; a fault ends it as it ends a run.
bool Sweep(const TCellParameters& cell, TCountingListener& listener) {
  try {
    ketrano::RunSweep(cell, listener);
    return true;
  } catch (const ketrano::EMathError&) {
    return false;
  }
}

// S [cm^2], Jo [A/cm^2], Jph [A/cm^2], Rs [ohm], Rsh [ohm], n, T [K]
// Once a second's work ending at the work limit; now recognised at every voltage.
const TCellParameters kOnceLimitedSet{6.5e+235, -1.77e+218, 0, 3.16e-140, 2.96e-89, 1, 1.39e+86};
// The slowest of ExtremeRandom: it spends the whole work limit in its first search.
const TCellParameters kWorkLimitSet{1.1e78, -8.23e210, 0, 5.21e258, 7.89e196, 1.75, 9.35e274};

void ExtremeSweep(benchmark::State& state, TCellParameters cell) {
  TCountingListener listener;
  for (auto _ : state) {
    listener = TCountingListener();
    Sweep(cell, listener);
  }
  state.counters["points"] = listener.Points;
  state.counters["work_limit"] = listener.WorkLimits;
}

struct TTimedSet {
  double Seconds;
  TCellParameters Cell;
  bool WorkLimit;
};

// Every combination of these values, 57,600 sets (all pass validation).
std::vector<TCellParameters> Grid() {
  const double areas[] = {1e-300, 1e-30, 1, 1e30, 1e300};
  const double saturations[] = {-1e300, -1e100, -1e-30, 0, 1e-30, 1e-12, 1e100, 1e300};
  const double photocurrents[] = {-1e30, -1e-30, 0, 0.04, 1e30};
  const double series[] = {0, 1e-300, 1e-30, 1, 1e30, 1e300};
  const double shunts[] = {1e-300, 1e-30, 1, 1e30};
  const double idealities[] = {1, 2};
  const double temperatures[] = {1e-300, 1e-30, 1, 300, 1e30, 1e300};
  std::vector<TCellParameters> grid;
  for (double s : areas)
    for (double jo : saturations)
      for (double jph : photocurrents)
        for (double rs : series)
          for (double rsh : shunts)
            for (double n : idealities)
              for (double t : temperatures) {
                const TCellParameters p{s, jo, jph, rs, rsh, n, t};
                if (!ketrano::ValidateParameters(p)) grid.push_back(p);
              }
  return grid;
}

constexpr double kSlow = 0.05;  // s: sets slower than this are printed as they are met

void Print(const TTimedSet& t) {
  std::printf("%8.1f ms  %s S %.3g Jo %.3g Jph %.3g Rs %.3g Rsh %.3g n %.3g T %.3g\n",
              1e3 * t.Seconds, t.WorkLimit ? "limit" : "     ", t.Cell.S, t.Cell.Jo, t.Cell.Jph,
              t.Cell.Rs, t.Cell.Rsh, t.Cell.n, t.Cell.T);
  std::fflush(stdout);
}

// Parameter sets drawn across the whole double range: every magnitude from 1e-300 to 1e300 as
// likely as any other, either sign for Jo and Jph, sometimes zero, n anywhere in [1, 2].
std::vector<TCellParameters> RandomSets(int count) {
  std::mt19937_64 random(2718);
  const auto magnitude = [&] {
    return std::pow(10.0, std::uniform_real_distribution<double>(-300, 300)(random));
  };
  const auto signedMagnitude = [&] {
    const int kind = static_cast<int>(random() % 8);
    return kind == 0 ? 0.0 : kind < 4 ? -magnitude() : magnitude();
  };
  std::vector<TCellParameters> sets;
  for (int i = 0; i < count; ++i) {
    const double n = 1 + std::uniform_real_distribution<double>(0, 1)(random);
    sets.push_back({magnitude(), signedMagnitude(), signedMagnitude(),
                    random() % 8 == 0 ? 0.0 : magnitude(), magnitude(), n, magnitude()});
  }
  return sets;
}

// Times every set of `sets` and reports the slowest.
void TimeSets(benchmark::State& state, const std::vector<TCellParameters>& sets) {
  std::vector<TTimedSet> timed;
  for (auto _ : state) {
    timed.clear();
    for (const TCellParameters& cell : sets) {
      TCountingListener listener;
      const double t0 = ThreadSeconds();
      Sweep(cell, listener);
      timed.push_back({ThreadSeconds() - t0, cell, listener.WorkLimits > 0});
      if (timed.back().Seconds > kSlow) Print(timed.back());
    }
  }
  std::sort(timed.begin(), timed.end(),
            [](const TTimedSet& a, const TTimedSet& b) { return a.Seconds > b.Seconds; });
  int over = 0, limited = 0;
  for (const TTimedSet& t : timed) {
    over += t.Seconds > 0.1;
    limited += t.WorkLimit;
  }
  state.counters["sets"] = static_cast<double>(timed.size());
  state.counters["worst_ms"] = 1e3 * timed.front().Seconds;
  state.counters["over_100ms"] = over;
  state.counters["work_limit"] = limited;
  std::printf("slowest:\n");
  for (std::size_t i = 0; i < std::min<std::size_t>(10, timed.size()); ++i) Print(timed[i]);
}

BENCHMARK_CAPTURE(ExtremeSweep, once_limited_set, kOnceLimitedSet)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ExtremeSweep, work_limit_set, kWorkLimitSet)->Unit(benchmark::kMillisecond);
void ExtremeGrid(benchmark::State& state) { TimeSets(state, Grid()); }
void ExtremeRandom(benchmark::State& state) { TimeSets(state, RandomSets(200'000)); }

BENCHMARK(ExtremeGrid)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(ExtremeRandom)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
