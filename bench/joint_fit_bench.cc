// The fit of curves at several conditions (core/joint_fit.h): a module of 60 cells of 156.25 cm^2
// measured at the 28 conditions of 7 irradiances (100-1100 W/m^2) by 4 temperatures (15-75
// degrees C), 100 points a curve, with a seeded noise of 0.1 % of each curve's Isc; the aim is
// under 1 s on one core.
//
// Times are the benchmark thread's CPU time (Google Benchmark's "CPU" column). For medians on
// one core (the fit runs on the calling thread alone):
//   taskset -c 3 build/bench/joint_fit_bench --benchmark_repetitions=5
//   --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <random>

#include "core/cell_curve.h"
#include "core/joint_fit.h"

namespace {

using namespace ketrano;

constexpr double kIrradiances[] = {100, 200, 400, 600, 800, 1000, 1100};  // W/m^2
constexpr double kCelsius[] = {15, 25, 50, 75};

// The module's curve at one condition: `count` points from -1 V to 2 % beyond its Voc.
TJointCurve Curve(const TJointReference& reference, const TJointDevice& device,
                  const TConditions& conditions, int count, std::mt19937_64& random) {
  const TTranslation t = TranslateCell(reference.Cell, reference.Coefficients, conditions);
  TParameterValues values(*t.Cell);
  values[TParameterId::Ns] = device.Ns;
  values[TParameterId::Np] = device.Np;
  const TExactFigures figures = *ExactFigures(values, conditions.Irradiance * 1e-4);
  std::uniform_real_distribution<double> noise(-1e-3 * figures.Isc, 1e-3 * figures.Isc);
  const TCellCurve curve(values);
  TJointCurve result;
  result.Conditions = conditions;
  const double top = 1.02 * figures.Voc;
  for (int i = 0; i < count; ++i) {
    const double v = -1 + (top + 1) * i / (count - 1);
    result.Points.push_back({v, curve.Current(v) + noise(random)});
  }
  return result;
}

TJointFitRequest Matrix(int pointsPerCurve) {
  TJointFitRequest request;
  request.Device = {156.25, 60, 1};
  const TJointReference reference = {
      {156.25, 3e-12, 0.038, 0.35, 400, 1.1, kStandardTestConditions.Temperature},
      {2e-5}};
  std::mt19937_64 random(61853);
  for (const double g : kIrradiances) {
    for (const double celsius : kCelsius) {
      request.Curves.push_back(Curve(reference, request.Device,
                                     {g, celsius + kZeroCelsius}, pointsPerCurve, random));
    }
  }
  return request;
}

void BM_JointFit28CurvesOf100Points(benchmark::State& state) {
  const TJointFitRequest request = Matrix(100);
  for (auto _ : state) {
    TJointFitResult result = JointFit(request);
    benchmark::DoNotOptimize(result);
    if (!result.Converged) state.SkipWithError("the fit did not converge");
    state.counters["iterations"] = result.Iterations;
  }
}
BENCHMARK(BM_JointFit28CurvesOf100Points)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
