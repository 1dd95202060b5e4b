// Drives the fast sweep against the plain stepping search on parameter sets decoded from the
// input, realistic and wild alike. Sets whose plain run would exceed a work bound are skipped
// (their outcome is only run through the fast sweep, which must not crash or hang).
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/parameters.h"
#include "core/sweep.h"
#include "tests/support/sweep_recorder.h"

namespace {

using namespace ketrano;

// The plain search's evaluations an input may cost; longer plain runs are not compared, so that
// each input ends in a fraction of a second.
constexpr std::uint64_t kPlainBound = 3'000'000;

// A magnitude spread over decades: mostly realistic, sometimes far out.
double Decades(FuzzedDataProvider& in, double lo, double hi, double wildLo, double wildHi) {
  const bool wild = in.ConsumeIntegralInRange<int>(0, 7) == 0;
  const double a = std::log10(wild ? wildLo : lo), b = std::log10(wild ? wildHi : hi);
  return std::pow(10.0, a + (b - a) * in.ConsumeProbability<double>());
}

TCellParameters Decode(FuzzedDataProvider& in) {
  TCellParameters p;
  p.S = Decades(in, 0.1, 250, 1e-300, 1e12);
  p.Jo = Decades(in, 1e-15, 1e-8, 1e-300, 1e300);
  if (in.ConsumeIntegralInRange<int>(0, 5) == 0) p.Jo = -p.Jo;
  if (in.ConsumeIntegralInRange<int>(0, 15) == 0) p.Jo = 0;
  p.Jph = in.ConsumeIntegralInRange<int>(0, 7) == 0 ? -Decades(in, 1e-6, 0.1, 1e-300, 1e300)
                                                      : Decades(in, 0.005, 0.045, 1e-300, 1e300);
  if (in.ConsumeIntegralInRange<int>(0, 15) == 0) p.Jph = 0;
  p.Rs = in.ConsumeIntegralInRange<int>(0, 7) == 0 ? 0.0 : Decades(in, 1e-3, 50, 1e-300, 1e300);
  p.Rsh = Decades(in, 10, 1e7, 1e-320, 1e300);
  p.n = 1 + in.ConsumeProbability<double>();
  p.T = Decades(in, 200, 400, 1e-320, 1e300);
  // Sometimes a first start just below the current limit, so that the plain search's climbs stay
  // short and extreme sets are compared too. (Out of data the provider gives 0: old cases keep
  // their meaning.)
  if (in.ConsumeIntegralInRange<int>(0, 3) == 3) {
    p.Jph = -(0.01 + 1e-4 * in.ConsumeProbability<double>()) / p.S;
  }
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const TCellParameters p = Decode(in);
  if (ValidateParameters(p)) return 0;
  const testing_support::TPlainComparison comparison = testing_support::CompareWithPlain(
      [](const TCellParameters& q, TSweepListener& l) { RunSweep(q, l); }, p, kPlainBound);
  if (comparison.PlainOverran) {
    std::fprintf(stderr, "plain search longer than the fast outcome implies\n");
    std::abort();
  }
  if (!comparison.Difference.empty()) {
    std::fprintf(stderr, "fast sweep differs: %s\nS=%a Jo=%a Jph=%a Rs=%a Rsh=%a n=%a T=%a\n",
                 comparison.Difference.c_str(), p.S, p.Jo, p.Jph, p.Rs, p.Rsh, p.n, p.T);
    std::abort();
  }
  return 0;
}
