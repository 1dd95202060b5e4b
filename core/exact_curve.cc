#include "core/exact_curve.h"

#include <boost/math/special_functions/lambert_w.hpp>
#include <boost/math/tools/roots.hpp>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <tuple>


namespace ketrano {

namespace {

// ln z above which z = exp(ln z) is not formed: it would overflow near 709.78. W0 is then the
// Wright omega function of ln z.
constexpr double kOmegaFrom = 700;
// ln z below which W0(z) = z (1 - z) to better than 1e-18 relative (the next term is 3/2 z^3).
// Here the diode's current a W0(z)/Rs is formed from logarithms instead: for a tiny Rs, z itself
// may lie below the normal range and have lost its digits.
constexpr double kSeriesBelow = -20.7;  // z < 1.02e-9
// The rounding bound of the junction's voltage u (in units of the rounding of a double, relative
// to max(1, |u|)) above which its closed form is polished.
constexpr double kPolishAbove = 16;
// Digits and steps of that polish: from the closed form's start it takes one or two.
constexpr int kPolishDigits = 52;
constexpr std::uintmax_t kPolishSteps = 20;

}  // namespace

double WrightOmega(double x) {
  // w lies in [x - ln x, x + 1] for x >= 1: there w + ln w - x runs from ln(1 - ln(x)/x) <= 0
  // up to 1 + ln(x + 1) > 0. Where ln x is below half a unit in the last place of x, both ends
  // round to x, and the doubles next to x bound it instead. Halley's step converges cubically
  // from the asymptotic guess.
  const double logX = std::log(x);
  const double low = std::min(x - logX, std::nextafter(x, 0.0));
  const double high = std::max(x + 1, std::nextafter(x, HUGE_VAL));
  const double guess = std::max(low, x - logX + logX / x);
  std::uintmax_t iterations = 20;
  return boost::math::tools::halley_iterate(
      [x](double w) {
        return std::make_tuple(w + std::log(w) - x, 1 + 1 / w, -1 / (w * w));
      },
      guess, low, high, std::numeric_limits<double>::digits, iterations);
}

double LambertW0OfLog(double logZ) {
  if (logZ >= kOmegaFrom) return logZ == HUGE_VAL ? HUGE_VAL : WrightOmega(logZ);
  const double z = std::exp(logZ);
  return logZ >= kSeriesBelow ? boost::math::lambert_w0(z) : z * (1 - z);
}

TCircuit CircuitOf(const TCellParameters& cell) {
  return CircuitOf(ScaledValues(cell));
}

TCircuit CircuitOf(const TScaledValues& cell) {
  return {cell[TParameterId::Jo], cell[TParameterId::Jph], cell[TParameterId::Rs],
          cell[TParameterId::Rsh], cell[TParameterId::n], cell[TParameterId::T],
          cell[TParameterId::Ns]};
}

TCircuit CircuitOf(const TParameterValues& values) {
  const double area = CurrentArea(values);
  const auto scaled = [&](TParameterId id) {
    return ToFitScale(ParameterRow(id).FitScale, values[id], area);
  };
  using enum TParameterId;
  return {scaled(Jo), scaled(Jph), scaled(Rs), scaled(Rsh), scaled(n), scaled(T), scaled(Ns)};
}

TExactCurve::TExactCurve(const TCircuit& circuit)
    : Circuit_(circuit),
      Io_(std::exp(circuit.LogIo)),
      A_(ketrano::ThermalVoltage(circuit.n, circuit.T, circuit.Ns)),
      D_(1 + circuit.Rs * circuit.G),
      LogScale_(std::log(circuit.Rs) - std::log(A_ * D_) + circuit.LogIo),
      Ad_(A_ * D_),
      Shift_(circuit.Rs * (Io_ + circuit.Iph)),
      LogIoOverD_(circuit.LogIo - std::log(D_)) {}

TExactCurve::TSolution TExactCurve::Solve(double voltage) const {
  const TCircuit& c = Circuit_;
  if (c.Rs == 0) {
    const double diode = std::exp(c.LogIo + voltage / A_);  // Io exp(V/a) [A]
    const double expm1 = std::expm1(voltage / A_);
    // Io expm1(V/a) as a product where both factors keep their digits; otherwise from the
    // diode's current itself, which stays finite beyond the overflow of exp(V/a) and keeps its
    // digits where Io lies below the normal range.
    const double diodeCurrent =
        Io_ >= DBL_MIN && std::isfinite(expm1) ? Io_ * expm1 : diode - Io_;
    return {diodeCurrent + c.G * voltage - c.Iph, diode};
  }
  const double linear = (c.G * voltage - Io_ - c.Iph) / D_;                // B [A]
  const double exponent = (voltage + Shift_) / Ad_;  // (V - Rs B)/a [1]
  const double logZ = LogScale_ + exponent;
  double w;
  double z = 0;     // below the series' bound alone
  double branch;    // a W0(z) / Rs [A], the diode's current beyond B
  if (std::isnan(logZ)) {
    return {logZ, logZ};
  } else if (logZ >= kOmegaFrom) {
    if (logZ == HUGE_VAL) return {HUGE_VAL, HUGE_VAL};
    w = WrightOmega(logZ);
    branch = A_ * w / c.Rs;
  } else if (logZ >= kSeriesBelow) {
    w = boost::math::lambert_w0(std::exp(logZ));
    branch = A_ * w / c.Rs;
  } else {
    z = std::exp(logZ);
    w = z * (1 - z);
    // a z / Rs = (Io / D) exp((V - Rs B)/a), without forming z.
    branch = std::exp(LogIoOverD_ + exponent) * (1 - z);
  }
  double current = linear + branch;
  // Where B and the branch cancel, as when most of the photocurrent flows through the diode
  // behind a large Rs, I = (V - Vd)/Rs with the diode's voltage Vd = a (ln w - ln(Rs Io/(a D)))
  // may keep more digits. Of the two forms, the one whose rounding bound is smaller is taken
  // (in units of the rounding of a double): the error of ln z, |ln z| of them, reaches w
  // divided by 1 + w.
  const double magnitudes = std::fabs(linear) + branch;
  if (std::fabs(current) * 0x1p10 < magnitudes && w > 0) {
    const double logW = logZ >= kSeriesBelow ? std::log(w) : logZ + std::log1p(-z);
    const double fromLogZ = std::fabs(logZ) / (1 + w);
    const double sumBound = magnitudes + branch * fromLogZ;
    const double dropBound =
        (std::fabs(voltage) + A_ * (std::fabs(logW) + std::fabs(LogScale_) + fromLogZ)) / c.Rs;
    if (dropBound < sumBound) current = (voltage - A_ * (logW - LogScale_)) / c.Rs;
  }
  return {current, D_ * branch};
}

double TExactCurve::Current(double voltage) const { return Solve(voltage).Current; }

double TExactCurve::Voltage(double current) const {
  return A_ * JunctionVoltage(current + Circuit_.Iph) + Circuit_.Rs * current;
}

void ExactCurrents(const TExactCurve& curve, std::span<const double> voltages,
                   std::span<double> currents) {
  if (voltages.size() != currents.size()) {
    throw std::invalid_argument("the exact currents: as many voltages as currents are needed");
  }
  for (std::size_t k = 0; k < voltages.size(); ++k) currents[k] = curve.Current(voltages[k]);
}

void ExactVoltages(const TExactCurve& curve, std::span<const double> currents,
                   std::span<double> voltages) {
  if (currents.size() != voltages.size()) {
    throw std::invalid_argument("the exact voltages: as many currents as voltages are needed");
  }
  for (std::size_t k = 0; k < currents.size(); ++k) voltages[k] = curve.Voltage(currents[k]);
}

double TExactCurve::DiodeVoltage(double k) const {
  const double ratio = k / Io_;
  if (Io_ >= DBL_MIN && std::isfinite(ratio)) return std::log1p(ratio);
  // From logarithms, where Io or k/Io leaves the double range.
  if (k == 0) return 0;
  const double logRatio = std::log(std::fabs(k)) - Circuit_.LogIo;  // ln |k/Io|
  if (k < 0) return std::log1p(-std::exp(logRatio));  // NaN below k = -Io, -inf at it
  return logRatio > 0 ? logRatio + std::log1p(std::exp(-logRatio))
                      : std::log1p(std::exp(logRatio));
}

double TExactCurve::PolishedJunctionVoltage(double k, double start, double logX) const {
  // Where both forms cancel (a diode whose conductance Io/a far exceeds the shunt's, near the
  // current -Iph at which u = 0), u is the root of the junction's equation divided by
  // max(1, x): phi(u) = x' expm1(u) + g' u - t with x' = min(x, 1), g' = min(1, 1/x) and
  // t = k/(a G) or, for x >= 1, k/Io. phi rises, phi(0) = -t, and for t > 0 both t/g' and
  // ln(1 + t/x') lie above the root (each term of phi alone reaches t there), for t < 0 below it.
  if (k == 0) return 0;
  const bool diodeScale = logX >= 0;
  const double xs = diodeScale ? 1 : std::exp(logX);
  const double gs = diodeScale ? std::exp(-logX) : 1;
  double target = k / (A_ * Circuit_.G);
  if (diodeScale) {
    target = Io_ >= DBL_MIN && std::isfinite(Io_)
                 ? k / Io_
                 : std::copysign(std::exp(std::log(std::fabs(k)) - Circuit_.LogIo), k);
  }
  const double byShunt = target / gs;
  const double byDiode = std::log1p(target / xs);  // NaN where t/x' < -1: no bound
  double low = 0, high = 0;
  if (target > 0) {
    high = std::min(byShunt, byDiode);
  } else {
    low = std::isnan(byDiode) ? byShunt : std::max(byShunt, byDiode);
  }
  if (!(std::isfinite(low) && std::isfinite(high) && low < high)) return start;
  std::uintmax_t steps = kPolishSteps;
  try {
    return boost::math::tools::halley_iterate(
        [&](double u) {
          const double e = std::expm1(u);
          return std::make_tuple(xs * e + gs * u - target, xs * (e + 1) + gs, xs * (e + 1));
        },
        std::clamp(start, low, high), low, high, kPolishDigits, steps);
  } catch (const std::runtime_error&) {
    return start;  // Boost found no sign change in the bracket: the closed form stands
  }
}

double TExactCurve::JunctionVoltage(double k) const {
  const TCircuit& c = Circuit_;
  // With x = Io/(a G) and y = (k + Io)/(a G), u solves x e^u + u = y: u = y - W0(z) for
  // ln z = ln x + y, and as well u = ln W0(z) - ln x, since W0 e^W0 = z.
  const double aG = A_ * c.G;
  const double logX = c.LogIo - std::log(aG);
  const double y = (k + Io_) / aG;
  // Without a shunt, or one whose current G a u lies below the rounding of k wherever u is a
  // double, the diode carries k alone.
  if (!std::isfinite(y) || !std::isfinite(logX)) return DiodeVoltage(k);
  const double logZ = logX + y;
  if (std::isnan(logZ)) return logZ;
  const double w = LambertW0OfLog(logZ);
  // Of the two forms, the one whose rounding bound is smaller (in units of the rounding of a
  // double) is taken: the error of ln z, |ln z| of them, reaches w divided by 1 + w. The bounds
  // take ln w as ln z - w, which is the same number but for the digits the choice does not need.
  const double fromLogZ = std::fabs(logZ) / (1 + w);
  const double sumBound = std::fabs(y) + w * (1 + fromLogZ);
  const double logBound = std::fabs(logZ - w) + std::fabs(logX) + fromLogZ;
  double u;
  if (sumBound < logBound) {
    u = y - w;
  } else {
    const double logW = logZ < kSeriesBelow ? logZ + std::log1p(-std::exp(logZ)) : std::log(w);
    u = logW - logX;
  }
  if (std::min(sumBound, logBound) <= kPolishAbove * std::fabs(u)) return u;
  return PolishedJunctionVoltage(k, u, logX);
}

TCurrentAndConductance TExactCurve::CurrentAndConductance(double voltage) const {
  const TSolution s = Solve(voltage);
  const double g = Circuit_.G + s.Diode / A_;  // [S]
  return {s.Current, g / (1 + Circuit_.Rs * g)};
}

std::optional<TBracket> TExactCurve::OpenCircuitBracket() const {
  const TCircuit& c = Circuit_;
  if (!(A_ > 0 && std::isfinite(A_) && std::isfinite(c.LogIo) && c.Iph > 0 &&
        std::isfinite(c.Iph))) {
    return std::nullopt;
  }
  // ln(1 + Iph/Io) = L + log1p(exp(-L)) with L = ln(Iph) - ln(Io), formed so that neither ratio
  // overflows; the bracket is widened a little in case rounding leaves the residual at its end
  // below zero.
  const double l = std::log(c.Iph) - c.LogIo;
  const double logRatio = l > 0 ? l + std::log1p(std::exp(-l)) : std::log1p(std::exp(l));
  return TBracket{0, A_ * logRatio * (1 + 0x1p-40) + A_ * 0x1p-40};
}

TCurrentSlopes TExactCurve::CurrentAndSlopes(double voltage) const {
  const TCircuit& c = Circuit_;
  const TSolution s = Solve(voltage);
  const double current = s.Current;
  const double diode = s.Diode;
  // V - Rs I [V]: from the diode current where it is a normal number, which does not cancel when
  // V and Rs I are both large; otherwise directly.
  const double drop = c.Rs > 0 && diode >= DBL_MIN ? A_ * (std::log(diode) - c.LogIo)
                                                   : voltage - c.Rs * current;
  const double gd = diode / A_;      // the diode's conductance [S]
  const double g = c.G + gd;         // [S]
  const double den = 1 + c.Rs * g;   // -d residual/dI [1], >= 1
  TCurrentSlopes slopes;
  slopes.Current = current;
  slopes.Voltage = g / den;
  slopes.LogIo = (diode - Io_) / den;
  slopes.Iph = -1 / den;
  slopes.Rs = -current * g / den;
  slopes.G = drop / den;
  slopes.n = -gd * drop / (c.n * den);
  return slopes;
}

}  // namespace ketrano
