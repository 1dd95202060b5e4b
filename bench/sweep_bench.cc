// Whole sweeps: the exact sweep for cells from the default 0.5 cm^2 one to a full-size wafer,
// side by side with two peers, a double-precision Newton solve of the same voltages and the
// closed-form Lambert-W solution, and the plain stepping search where it ends within seconds.
//
// Times are the benchmark thread's CPU time (CLOCK_THREAD_CPUTIME_ID, Google Benchmark's default
// "CPU" column), so that other processes on a shared machine do not count. ExactOverPeers
// alternates batches of the three solvers in one loop and prints their ratios per cell at the end,
// with the exact sweep's evaluations per accepted voltage.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/closed_form_sweep.h"
#include "bench/newton_sweep.h"
#include "bench/thread_clock.h"
#include "core/cell_model.h"
#include "core/sweep.h"
#include "tests/support/counting_listener.h"
#include "tests/support/default_cell.h"
#include "tests/support/plain_sweep.h"
#include "tests/support/sweep_recorder.h"

namespace {

using ketrano::TCellParameters;
using ketrano::bench::ThreadSeconds;
using ketrano::testing_support::TCountingListener;

struct TNamedCell {
  const char* Name;
  TCellParameters Cell;  // S [cm^2], Jo [A/cm^2], Jph [A/cm^2], Rs [ohm], Rsh [ohm], n, T [K]
};

const TNamedCell kCells[] = {
    {"default_0_5cm2", ketrano::testing_support::DefaultCell()},
    {"lab_4cm2", {4, 1e-12, 0.035, 0.5, 5000, 1.3, 298}},
    {"cell_10cm2", {10, 1e-13, 0.04, 10, 50000, 1, 300}},
    {"industrial_100cm2", {100, 1e-12, 0.04, 0.005, 1000, 1.2, 300}},
    {"wafer_243cm2", {243, 1e-12, 0.04, 0.005, 1000, 1.2, 300}},
};

std::vector<ketrano::TIVPoint> ExactPoints(const TCellParameters& cell) {
  return ketrano::testing_support::Record(ketrano::RunSweep, cell).Points;
}

// The largest difference between the Newton solve's currents and the exact sweep's points at the
// voltages where both have one [A]: shows that the peer solves the same equation.
double LargestNewtonDifference(const TCellParameters& cell) {
  const std::vector<ketrano::TIVPoint> exact = ExactPoints(cell);
  double largest = 0;
  ketrano::bench::NewtonSweep(cell, [&](double voltage, double current) {
    for (const ketrano::TIVPoint& point : exact) {
      if (point.Voltage == voltage) largest = std::max(largest, std::fabs(point.Current - current));
    }
  });
  return largest;
}

// The same for the closed form, which is the exact one-diode current: how far the exact sweep's
// accepted currents lie from it [A].
double LargestClosedFormDifference(const TCellParameters& cell) {
  const std::vector<ketrano::TIVPoint> exact = ExactPoints(cell);
  double largest = 0;
  ketrano::bench::ClosedFormSweep(cell, [&](double voltage, double current) {
    for (const ketrano::TIVPoint& point : exact) {
      if (point.Voltage == voltage) largest = std::max(largest, std::fabs(point.Current - current));
    }
  });
  return largest;
}

// The exact sweep's evaluations (TSweepCost) per accepted voltage.
double EvaluationsPerPoint(const TCellParameters& cell) {
  TCountingListener listener;
  const ketrano::TSweepCost cost = ketrano::RunSweep(cell, listener);
  return static_cast<double>(cost.Evaluations) / listener.Points;
}

struct TRatio {
  double ExactMicroseconds;
  double NewtonMicroseconds;
  double ClosedFormMicroseconds;
};
std::map<std::string, std::vector<TRatio>> gRatios;  // per cell, one entry per repetition

void ExactSweep(benchmark::State& state, TCellParameters cell) {
  int points = 0;
  for (auto _ : state) {
    TCountingListener listener;
    ketrano::RunSweep(cell, listener);
    points = listener.Points;
  }
  state.counters["points"] = points;
}

void NewtonSweep(benchmark::State& state, TCellParameters cell) {
  int evaluations = 0;
  for (auto _ : state) {
    int points = 0;
    evaluations = ketrano::bench::NewtonSweep(cell, [&](double, double) { ++points; });
    benchmark::DoNotOptimize(points);
  }
  state.counters["evaluations"] = evaluations;
}

void ClosedFormSweep(benchmark::State& state, TCellParameters cell) {
  for (auto _ : state) {
    int points = 0;
    ketrano::bench::ClosedFormSweep(cell, [&](double, double) { ++points; });
    benchmark::DoNotOptimize(points);
  }
}

void ExactOverPeers(benchmark::State& state, const TNamedCell& named) {
  constexpr int kBatch = 10;  // sweeps per timed batch, so that the clock's cost is negligible
  double exact = 0, newton = 0, closedForm = 0;
  for (auto _ : state) {
    const double t0 = ThreadSeconds();
    for (int i = 0; i < kBatch; ++i) {
      TCountingListener listener;
      ketrano::RunSweep(named.Cell, listener);
      benchmark::DoNotOptimize(listener.Points);
    }
    const double t1 = ThreadSeconds();
    for (int i = 0; i < kBatch; ++i) {
      int points = 0;
      ketrano::bench::NewtonSweep(named.Cell, [&](double, double) { ++points; });
      benchmark::DoNotOptimize(points);
    }
    const double t2 = ThreadSeconds();
    for (int i = 0; i < kBatch; ++i) {
      int points = 0;
      ketrano::bench::ClosedFormSweep(named.Cell, [&](double, double) { ++points; });
      benchmark::DoNotOptimize(points);
    }
    const double t3 = ThreadSeconds();
    exact += t1 - t0;
    newton += t2 - t1;
    closedForm += t3 - t2;
  }
  const double sweeps = static_cast<double>(state.iterations()) * kBatch;
  const TRatio ratio{1e6 * exact / sweeps, 1e6 * newton / sweeps, 1e6 * closedForm / sweeps};
  state.counters["exact_us"] = ratio.ExactMicroseconds;
  state.counters["newton_us"] = ratio.NewtonMicroseconds;
  state.counters["lambert_w_us"] = ratio.ClosedFormMicroseconds;
  state.counters["over_newton"] = ratio.ExactMicroseconds / ratio.NewtonMicroseconds;
  state.counters["over_lambert_w"] = ratio.ExactMicroseconds / ratio.ClosedFormMicroseconds;
  state.counters["newton_diff_A"] = LargestNewtonDifference(named.Cell);
  state.counters["lambert_w_diff_A"] = LargestClosedFormDifference(named.Cell);
  gRatios[named.Name].push_back(ratio);
}

void PlainSweep(benchmark::State& state, TCellParameters cell) {
  ketrano::testing_support::TSweepCounters counters;
  for (auto _ : state) {
    TCountingListener listener;
    counters.Evaluations = 0;
    ketrano::testing_support::RunPlainSweep(cell, listener, &counters);
  }
  state.counters["evaluations"] = static_cast<double>(counters.Evaluations);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// The per-cell table of ExactOverPeers: medians over repetitions, their ratios, and the median
// and largest ratio over the cells.
void PrintRatioTable() {
  if (gRatios.empty()) return;
  std::printf("\n%-20s %9s %9s %9s %7s %7s %6s\n", "cell", "exact_us", "newton_us",
              "lambert_w", "/newton", "/lambert", "evals");
  std::vector<double> overNewton, overClosedForm;
  for (const TNamedCell& named : kCells) {
    const auto found = gRatios.find(named.Name);
    if (found == gRatios.end()) continue;
    std::vector<double> exact, newton, closedForm;
    for (const TRatio& r : found->second) {
      exact.push_back(r.ExactMicroseconds);
      newton.push_back(r.NewtonMicroseconds);
      closedForm.push_back(r.ClosedFormMicroseconds);
    }
    overNewton.push_back(Median(exact) / Median(newton));
    overClosedForm.push_back(Median(exact) / Median(closedForm));
    std::printf("%-20s %9.2f %9.2f %9.2f %7.2f %7.2f %6.2f\n", named.Name, Median(exact),
                Median(newton), Median(closedForm), overNewton.back(), overClosedForm.back(),
                EvaluationsPerPoint(named.Cell));
  }
  std::printf("exact/newton: median %.2f, largest %.2f; exact/lambert_w: median %.2f, largest %.2f\n",
              Median(overNewton), *std::max_element(overNewton.begin(), overNewton.end()),
              Median(overClosedForm),
              *std::max_element(overClosedForm.begin(), overClosedForm.end()));
}

void Register() {
  for (const TNamedCell& named : kCells) {
    benchmark::RegisterBenchmark(("ExactSweep/" + std::string(named.Name)).c_str(), ExactSweep,
                                 named.Cell)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("NewtonSweep/" + std::string(named.Name)).c_str(), NewtonSweep,
                                 named.Cell)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("ClosedFormSweep/" + std::string(named.Name)).c_str(),
                                 ClosedFormSweep, named.Cell)
        ->Unit(benchmark::kMicrosecond);
  }
  for (const TNamedCell& named : kCells) {
    benchmark::RegisterBenchmark(("ExactOverPeers/" + std::string(named.Name)).c_str(),
                                 ExactOverPeers, named)
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::RegisterBenchmark("PlainSweep/default_0_5cm2", PlainSweep, kCells[0].Cell)
      ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintRatioTable();
  return 0;
}
