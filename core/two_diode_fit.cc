#include "core/two_diode_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "core/exact_curve.h"
#include "core/one_diode_fit.h"

namespace ketrano {

namespace {

// The rows of the variables (in the fit's scales: Jo's and J02's rows hold ln Io1 and ln Io2).
constexpr TParameterId kLogIo1 = TParameterId::Jo, kLogIo2 = TParameterId::J02,
                       kN1 = TParameterId::n, kN2 = TParameterId::n2, kRs = TParameterId::Rs;

// The second diode's shares of the diode current at the highest junction voltage.
constexpr std::array<double, 3> kSecondShares = {0.01, 0.1, 0.5};
constexpr double kIdealDiffusion = 1;  // [1], the first diode's other start where n is free

// ln(expm1(x)) for x > 0, without overflow.
double LogExpm1(double x) {
  return x > 1 ? x + std::log1p(-std::exp(-x)) : std::log(std::expm1(x));
}

double ThermalVoltageOf(double n, const TScaledValues& cell) {
  return ThermalVoltage(n, cell[TParameterId::T], cell[TParameterId::Ns]);
}

// ln Io of a diode that carries exp(logCurrent) at the junction voltage [ln A].
double LogIoCarrying(double logCurrent, double junction, double a) {
  return logCurrent - LogExpm1(junction / a);
}

}  // namespace

std::vector<TScaledValues> TTwoDiodeFit::Starts(const std::vector<TIVPoint>& sorted,
                                                const TScaledValues& held,
                                                const TParameterMask& free) const {
  const TScaledValues one = FitFromStarts(TOneDiodeFit(), sorted, held, free);
  const double a = ThermalVoltageOf(one[kN1], one);
  // The highest junction voltage of the one-diode optimum's Rs; where the curve never reaches a
  // forward junction, the diode's own voltage scale, where it carries Io (e - 1).
  double junction = -HUGE_VAL;
  for (const TIVPoint& p : sorted) junction = std::max(junction, p.Voltage - one[kRs] * p.Current);
  if (!(junction > 0)) junction = a;
  const double logDiode = one[kLogIo1] + LogExpm1(junction / a);  // ln Id [ln A]
  std::vector<double> idealities = {one[kN1]};
  if (free[kN1] && one[kN1] != kIdealDiffusion) idealities.push_back(kIdealDiffusion);
  std::vector<TScaledValues> starts;
  for (const double n1 : idealities) {
    for (const double share : kSecondShares) {
      TScaledValues cell = one;
      cell[kN1] = n1;
      const double a1 = ThermalVoltageOf(n1, cell), a2 = ThermalVoltageOf(cell[kN2], cell);
      if (free[kLogIo1] && free[kLogIo2]) {
        cell[kLogIo1] = LogIoCarrying(logDiode + std::log1p(-share), junction, a1);
        cell[kLogIo2] = LogIoCarrying(logDiode + std::log(share), junction, a2);
      } else if (free[kLogIo1] || free[kLogIo2]) {
        // The held diode's current at the junction, and what it leaves to the free one; where it
        // leaves nothing, the free one takes its share as if neither were held.
        const bool firstFree = free[kLogIo1];
        const TParameterId heldRow = firstFree ? kLogIo2 : kLogIo1;
        const TParameterId freeRow = firstFree ? kLogIo1 : kLogIo2;
        const double heldA = firstFree ? a2 : a1, freeA = firstFree ? a1 : a2;
        const double heldCurrent = std::exp(cell[heldRow] + LogExpm1(junction / heldA));
        const double left = std::exp(logDiode) - heldCurrent;
        const double freeShare = firstFree ? 1 - share : share;
        cell[freeRow] = LogIoCarrying(left > 0 ? std::log(left) : logDiode + std::log(freeShare),
                                      junction, freeA);
      }
      if (std::find(starts.begin(), starts.end(), cell) == starts.end()) starts.push_back(cell);
    }
  }
  return starts;
}

}  // namespace ketrano
