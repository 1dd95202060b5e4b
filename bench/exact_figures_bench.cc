// The exact road (core/exact_figures.h, core/junction_figures.h, core/exact_curve.h): the figures
// of the window's default cell, of 1,000 realistic batch cells (realistic_cells.h) and of 1,000
// wafer cells (tests/support/random_cells.h, as bench/pvlib_bench.py draws them), by the search
// the outputs print (ExactFigures) and by the junction's voltage (JunctionFigures); the current
// at the 180 voltages of a sweep; and the current and the voltage per point of a curve built
// once per cell, beside the bare closed form by Lambert's W that pvlib's i_from_v evaluates; the
// current and the figures of the two-diode curve (core/two_diode_curve.h) of the realistic cells,
// each given a second diode of J02 1e-12-1e-6 A/cm^2 evenly in logarithm and n2 = 2 (the aim: its
// current within 4 times the one-diode one).
//
// Times are the benchmark thread's CPU time (Google Benchmark's "CPU" column); items/s are cells
// or points per second. Pin one core and take medians, before and after a change:
//   taskset -c 3 build/bench/exact_figures_bench --benchmark_repetitions=9
//     --benchmark_report_aggregates_only=true   (one command line)
#include <benchmark/benchmark.h>

#include <boost/math/special_functions/lambert_w.hpp>
#include <cmath>
#include <random>
#include <span>
#include <vector>

#include "bench/realistic_cells.h"
#include "core/cell_curve.h"
#include "core/exact_curve.h"
#include "core/exact_figures.h"
#include "core/fit_scale.h"
#include "core/junction_figures.h"
#include "core/two_diode_curve.h"
#include "tests/support/default_cell.h"
#include "tests/support/random_cells.h"

namespace {

using namespace ketrano;

constexpr int kCells = 1000;
constexpr int kSweepVoltages = 180;  // -0.2 V to 1.59 V in steps of 0.01 V
constexpr int kPointsPerCell = 1000;  // voltages from -0.2 Voc to Voc, currents from -Isc to 0

std::vector<TCellParameters> WaferCells() {
  std::mt19937_64 random(7);
  std::vector<TCellParameters> cells;
  for (int i = 0; i < kCells; ++i) cells.push_back(testing_support::WaferCell(random));
  return cells;
}

// Each wafer cell's curve with kPointsPerCell voltages and currents across its generating
// quadrant (and a fifth of Voc into reverse bias), evenly spaced.
struct TCellPoints {
  TExactCurve Curve;
  std::vector<double> Voltages;
  std::vector<double> Currents;
};

std::vector<TCellPoints> WaferPoints() {
  std::vector<TCellPoints> all;
  for (const TCellParameters& cell : WaferCells()) {
    const TExactFigures f = *ExactFigures(cell);
    TCellPoints points{TExactCurve(CircuitOf(cell)), {}, {}};
    for (int k = 0; k < kPointsPerCell; ++k) {
      const double t = static_cast<double>(k) / (kPointsPerCell - 1);
      points.Voltages.push_back(f.Voc * (-0.2 + 1.2 * t));
      points.Currents.push_back(-f.Isc * (1 - t));
    }
    all.push_back(std::move(points));
  }
  return all;
}

void BM_ExactFiguresDefaultCell(benchmark::State& state) {
  const TCellParameters cell = testing_support::DefaultCell();
  for (auto _ : state) benchmark::DoNotOptimize(ExactFigures(cell));
}

void BM_ExactFiguresRealistic(benchmark::State& state) {
  const std::vector<TCellParameters> cells = bench::RealisticCells(kCells);
  for (auto _ : state) {
    for (const TCellParameters& cell : cells) benchmark::DoNotOptimize(ExactFigures(cell));
  }
  state.SetItemsProcessed(state.iterations() * kCells);
}

void BM_ExactFiguresWafer(benchmark::State& state) {
  const std::vector<TCellParameters> cells = WaferCells();
  for (auto _ : state) {
    for (const TCellParameters& cell : cells) benchmark::DoNotOptimize(ExactFigures(cell));
  }
  state.SetItemsProcessed(state.iterations() * kCells);
}

void BM_JunctionFiguresWafer(benchmark::State& state) {
  const std::vector<TCellParameters> cells = WaferCells();
  for (auto _ : state) {
    for (const TCellParameters& cell : cells) {
      benchmark::DoNotOptimize(
          JunctionFigures(TExactCurve(CircuitOf(cell)), kStandardPowerDensity * cell.S));
    }
  }
  state.SetItemsProcessed(state.iterations() * kCells);
}

// The realistic cells with a second diode.
std::vector<TParameterValues> TwoDiodeCells() {
  std::mt19937_64 random(2);
  std::uniform_real_distribution<double> decades(-12, -6);
  std::vector<TParameterValues> cells;
  for (const TCellParameters& cell : bench::RealisticCells(kCells)) {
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
  CurrentSweepVoltages(state, bench::RealisticCells(kCells),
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
  state.SetItemsProcessed(state.iterations() * kCells);  // items/s = cells per second
}

// The points of every wafer cell's curve at once: its inputs (voltages or currents) through
// ExactCurrents or ExactVoltages.
void PerPoint(benchmark::State& state, std::vector<double> TCellPoints::*inputs,
              void (*points)(const TExactCurve&, std::span<const double>, std::span<double>)) {
  const std::vector<TCellPoints> cells = WaferPoints();
  std::vector<double> out(kPointsPerCell);
  for (auto _ : state) {
    for (const TCellPoints& c : cells) {
      points(c.Curve, c.*inputs, out);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kCells * kPointsPerCell);
}

void BM_ExactCurrentsPerPoint(benchmark::State& state) {
  PerPoint(state, &TCellPoints::Voltages, ExactCurrents);
}

void BM_ExactVoltagesPerPoint(benchmark::State& state) {
  PerPoint(state, &TCellPoints::Currents, ExactVoltages);
}

// The floor: I = B + (a/Rs) W0(z) with every constant formed once and nothing else, the closed
// form pvlib's i_from_v evaluates (no overflow of z, no cancellation guard).
void BM_BareLambertWPerPoint(benchmark::State& state) {
  struct TConstants {
    double G, Rs, Linear, Shift, Scale, LogScale, A;
  };
  const std::vector<TCellPoints> cells = WaferPoints();
  std::vector<TConstants> constants;
  for (const TCellPoints& c : cells) {
    const TCircuit& k = c.Curve.Circuit();
    const double a = c.Curve.ThermalVoltage(), d = 1 + k.Rs * k.G, io = std::exp(k.LogIo);
    constants.push_back({k.G / d, k.Rs, (io + k.Iph) / d, k.Rs * (io + k.Iph), a * d,
                         std::log(k.Rs * io / (a * d)), a / k.Rs});
  }
  std::vector<double> out(kPointsPerCell);
  for (auto _ : state) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const TConstants& k = constants[i];
      const std::vector<double>& voltages = cells[i].Voltages;
      for (int p = 0; p < kPointsPerCell; ++p) {
        const double v = voltages[p];
        out[p] = k.G * v - k.Linear +
                 k.A * boost::math::lambert_w0(std::exp(k.LogScale + (v + k.Shift) / k.Scale));
      }
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kCells * kPointsPerCell);
}

BENCHMARK(BM_ExactFiguresDefaultCell)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExactFiguresRealistic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExactFiguresWafer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JunctionFiguresWafer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExactCurrentSweepVoltages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwoDiodeCurrentSweepVoltages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwoDiodeFiguresRealistic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExactCurrentsPerPoint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExactVoltagesPerPoint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLambertWPerPoint)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
