// The reader of measured curves on a file of 1,000,000 points: a cell's curve from -0.2 V to
// 0.7 V, one point a line, as a tracer exports it.
//
//   build/bench/measured_curve_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <string>

#include "formats/measured_curve.h"

namespace {

using namespace ketrano;

constexpr int kPoints = 1'000'000;

// "voltage_V,current_A" and the points of I = Jo (exp(V / a) - 1) - Jph [A], Jo = 1e-10 A,
// a = 0.0336 V (n 1.3 at 300 K), Jph = 0.035 A, the current with 6 significant digits.
std::string CurveText() {
  std::string text = "voltage_V,current_A\n";
  char buffer[64];
  for (int i = 0; i < kPoints; ++i) {
    const double v = -0.2 + 0.9 * i / (kPoints - 1);
    const double current = 1e-10 * std::expm1(v / 0.0336) - 0.035;
    char* end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 7).ptr;
    *end++ = ',';
    end = std::to_chars(end, buffer + sizeof buffer, current, std::chars_format::scientific, 5).ptr;
    *end++ = '\n';
    text.append(buffer, end);
  }
  return text;
}

void BM_ReadMillionPoints(benchmark::State& state) {
  const std::string text = CurveText();
  for (auto _ : state) {
    TMeasuredCurve curve = ReadMeasuredCurve(text, "million.csv");
    benchmark::DoNotOptimize(curve);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadMillionPoints)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
