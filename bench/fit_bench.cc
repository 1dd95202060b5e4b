// The fit of a measured curve (core/fit.h): the 26 points of the RTC France cell and a curve of
// 1,000 points, a 100 cm^2 cell with noise of 0.1 % of Isc (seeded). The targets are
// medians under 5 ms and 50 ms on one core; the fit runs on the calling thread alone. And the
// two-diode fit of the RTC France cell with n2 held at 2, whose aim is 10 ms. The cost of what
// the policy adds where the residuals show outliers (core/fit_policy.h): RTC France with the
// currents of its 2nd and 5th points logged as 0; and of a robust loss: the clean RTC France
// under Cauchy's.
//
// Times are the benchmark thread's CPU time (Google Benchmark's "CPU" column), so that other
// processes on a shared machine do not count. For medians:
//   build/bench/fit_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <fstream>
#include <random>
#include <sstream>

#include "core/exact_curve.h"
#include "core/exact_figures.h"
#include "core/fit.h"
#include "formats/measured_curve.h"

namespace {

using namespace ketrano;

TFitRequest RtcFrance() {
  std::ifstream file(KETRANO_RTC_FRANCE);
  std::stringstream text;
  text << file.rdbuf();
  TFitRequest request;
  request.Points = ReadMeasuredCurve(text.str(), KETRANO_RTC_FRANCE).Points;
  request.S = 1;        // cm^2
  request.T = 306.15;   // K
  return request;
}

TFitRequest Industrial(int count) {
  const TCellParameters cell = {100, 1e-12, 0.04, 0.005, 1000, 1.2, 300};
  const TExactCurve curve(CircuitOf(cell));
  const TExactFigures figures = *ExactFigures(cell);
  std::mt19937_64 random(1);
  std::normal_distribution<double> noise(0, 1e-3 * figures.Isc);
  TFitRequest request;
  request.S = cell.S;
  request.T = cell.T;
  const double top = 1.05 * figures.Voc;
  for (int i = 0; i < count; ++i) {
    const double v = -0.2 + (top + 0.2) * i / (count - 1);
    request.Points.push_back({v, curve.Current(v) + noise(random)});
  }
  return request;
}

void Fit(benchmark::State& state, const TFitRequest& request) {
  for (auto _ : state) {
    TFitResult result = FitCurve(request);
    benchmark::DoNotOptimize(result);
    if (!result.Converged) state.SkipWithError("the fit did not converge");
  }
}

void BM_FitRtcFrance26Points(benchmark::State& state) { Fit(state, RtcFrance()); }
void BM_FitTwoDiodeRtcFrance26Points(benchmark::State& state) {
  TFitRequest request = RtcFrance();
  request.Model = TDiodeModel::TwoDiode;
  Fit(state, request);
}
void BM_FitIndustrial1000Points(benchmark::State& state) { Fit(state, Industrial(1000)); }
void BM_FitRtcFranceTwoCurrentsLoggedAsZero(benchmark::State& state) {
  TFitRequest request = RtcFrance();
  request.Points[1].Current = 0;
  request.Points[4].Current = 0;
  Fit(state, request);
}
void BM_FitRtcFranceCauchyLoss(benchmark::State& state) {
  TFitRequest request = RtcFrance();
  request.Objective.Loss = TFitLoss::Cauchy;
  Fit(state, request);
}

BENCHMARK(BM_FitRtcFrance26Points)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FitTwoDiodeRtcFrance26Points)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FitIndustrial1000Points)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FitRtcFranceTwoCurrentsLoggedAsZero)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FitRtcFranceCauchyLoss)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
