// The reader of measured curves on files of 1,000,000 points: a cell's curve from -0.2 V to
// 0.7 V, one point a line, as tracers export it: plain "V,I" lines; with noise on the currents,
// so that they are out of order where the curve is flat; with decimal commas between semicolons;
// and as a four-column export between tabs. For medians:
//   build/bench/measured_curve_bench --benchmark_repetitions=5
//     --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <random>
#include <string>

#include "formats/measured_curve.h"

namespace {

using namespace ketrano;

constexpr int kPoints = 1'000'000;

struct TForm {
  const char* Header;
  char Separator;
  bool DecimalComma;
  double Noise;       // A, the standard deviation of a normal noise on the currents
  const char* Extra;  // more fields after the two
};

// The points of I = Jo (exp(V / a) - 1) - Jph [A], Jo = 1e-10 A, a = 0.0336 V (n 1.3 at 300 K),
// Jph = 0.035 A, the current with 6 significant digits.
std::string CurveText(const TForm& form) {
  std::string text = form.Header;
  std::mt19937_64 random(1);
  std::normal_distribution<double> noise(0, form.Noise);
  char buffer[96];
  for (int i = 0; i < kPoints; ++i) {
    const double v = -0.2 + 0.9 * i / (kPoints - 1);
    const double current =
        1e-10 * std::expm1(v / 0.0336) - 0.035 + (form.Noise > 0 ? noise(random) : 0);
    char* end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 7).ptr;
    *end++ = form.Separator;
    end = std::to_chars(end, buffer + sizeof buffer, current, std::chars_format::scientific, 5).ptr;
    if (form.DecimalComma) std::replace(buffer, end, '.', ',');
    for (const char* c = form.Extra; *c != '\0'; ++c) *end++ = *c;
    *end++ = '\n';
    text.append(buffer, end);
  }
  return text;
}

void Read(benchmark::State& state, const TForm& form) {
  const std::string text = CurveText(form);
  for (auto _ : state) {
    TMeasuredCurves curves = ReadMeasuredCurves(text, "million.csv");
    benchmark::DoNotOptimize(curves);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ReadMillionPoints(benchmark::State& state) {
  Read(state, {"voltage_V,current_A\n", ',', false, 0, ""});
}
void BM_ReadMillionNoisyPoints(benchmark::State& state) {
  Read(state, {"voltage_V,current_A\n", ',', false, 1e-4, ""});
}
void BM_ReadMillionPointsWithDecimalCommas(benchmark::State& state) {
  Read(state, {"U [V];I [A]\n", ';', true, 0, ""});
}
void BM_ReadMillionPointsOfAFourColumnExport(benchmark::State& state) {
  Read(state, {"Voltage (V)\tCurrent (A)\tTime (s)\tTemperature (C)\n", '\t', false, 0,
               "\t12.5\t25.1"});
}
BENCHMARK(BM_ReadMillionPoints)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadMillionNoisyPoints)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadMillionPointsWithDecimalCommas)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadMillionPointsOfAFourColumnExport)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
