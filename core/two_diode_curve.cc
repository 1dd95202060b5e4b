#include "core/two_diode_curve.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/exact_curve.h"

namespace ketrano {

namespace {

// Steps of the root search before it settles for where it stands; Halley's method needs two or
// three from the bracket's high end, a bisection of a bracket of volts some forty.
constexpr int kMaxSteps = 100;
// The step [of the smaller a] below which the search ends.
constexpr double kStepTolerance = 0x1p-18;
// |Vd/a| below which a diode's current is Io expm1(Vd/a): there exp(ln Io + Vd/a) - Io would
// lose to cancellation what ln Io's rounding puts into the exponential, some 30 units of Io,
// while the current is only about Io |Vd|/a.
constexpr double kExpm1Below = 1;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Io expm1(x) [A], given e = Io exp(x) [A].
double DiodeCurrent(double io, double e, double x) {
  return std::fabs(x) < kExpm1Below ? io * std::expm1(x) : e - io;
}

// exp(-x) - 1 for |x| <= 2^-18, within 2^-72 of itself: the next term, x^4/24, is below 2^-76.
double SmallExpm1OfMinus(double x) { return -x * (1 - x / 2 * (1 - x / 3)); }

}  // namespace

TTwoDiodeCurve::TTwoDiodeCurve(const TScaledValues& cell)
    : LogIo1_(cell[TParameterId::Jo]),
      LogIo2_(cell[TParameterId::J02]),
      Io1_(std::exp(LogIo1_)),
      Io2_(std::exp(LogIo2_)),
      Iph_(cell[TParameterId::Jph]),
      Rs_(cell[TParameterId::Rs]),
      G_(cell[TParameterId::Rsh]),
      N1_(cell[TParameterId::n]),
      N2_(cell[TParameterId::n2]),
      A1_(ThermalVoltage(N1_, cell[TParameterId::T], cell[TParameterId::Ns])),
      A2_(ThermalVoltage(N2_, cell[TParameterId::T], cell[TParameterId::Ns])),
      Inverse1_(1 / A1_),
      Inverse2_(1 / A2_),
      LogRs_(std::log(Rs_)),
      D_(1 + Rs_ * G_),
      Tolerance_(kStepTolerance * std::min(A1_, A2_)) {}

TTwoDiodeCurve::TJunction TTwoDiodeCurve::At(double junction, double exp1, double exp2,
                                             std::optional<double> seriesCurrent) const {
  TJunction j;
  j.Voltage = junction;
  j.Exp1 = exp1;
  j.Exp2 = exp2;
  j.Diode1 = DiodeCurrent(Io1_, exp1, junction * Inverse1_);
  j.Diode2 = DiodeCurrent(Io2_, exp2, junction * Inverse2_);
  j.Current = seriesCurrent ? *seriesCurrent : j.Diode1 + j.Diode2 + G_ * junction - Iph_;
  return j;
}

TTwoDiodeCurve::TJunction TTwoDiodeCurve::Solve(double voltage) const {
  if (Rs_ == 0) {
    return At(voltage, std::exp(LogIo1_ + voltage * Inverse1_),
              std::exp(LogIo2_ + voltage * Inverse2_), std::nullopt);
  }
  const double x = voltage + Rs_ * (Iph_ + Io1_ + Io2_);  // X [V]
  double low = std::min(0.0, (voltage + Rs_ * Iph_) / D_);
  double high = x / D_;
  if (x > 0) {
    const double logRatio = std::log(x) - LogRs_;  // ln(X / Rs) [ln A]
    const double b1 = A1_ * (logRatio - LogIo1_), b2 = A2_ * (logRatio - LogIo2_);
    if (b1 >= 0 && b1 < high) high = b1;
    if (b2 >= 0 && b2 < high) high = b2;
  }
  if (!(std::isfinite(low) && std::isfinite(high) && low <= high)) {
    return {kNaN, kNaN, kNaN, kNaN, kNaN, kNaN};
  }
  const double inverse1 = Inverse1_, inverse2 = Inverse2_;  // [1/V]
  double u = high;                                          // Vd [V]
  for (int step = 1;; ++step) {
    const double e1 = std::exp(LogIo1_ + u * inverse1), e2 = std::exp(LogIo2_ + u * inverse2);
    const double sum = e1 + e2;                          // E [A]
    const double slope = e1 * inverse1 + e2 * inverse2;  // E' [S]
    const double rest = x - D_ * u;                      // L [V]
    const double drop = Rs_ * sum;                       // Rs E [V]
    const double h = drop - rest;                        // [V]
    if (std::isnan(h)) return {kNaN, kNaN, kNaN, kNaN, kNaN, kNaN};
    (h > 0 ? high : low) = u;
    // The step down [V]; not a number where the exponentials overflow (only for a series
    // resistance so small that X/Rs does), and the search bisects instead.
    double s = kNaN;
    if (std::isfinite(h)) {
      const double hSlope = Rs_ * slope + D_;  // [1]
      const double curvature = Rs_ * (e1 * inverse1 * inverse1 + e2 * inverse2 * inverse2);
      // Halley's step h h' / (h'^2 - h h''/2), unless its correction to Newton's h/h' is large
      // (|h h''| / (2 h'^2) >= 1/2, far from the root), where Newton's goes on.
      const double square = hSlope * hSlope, correction = h * curvature / 2;
      s = std::fabs(correction) < square / 2 ? h * hSlope / (square - correction) : h / hSlope;
      if (drop > 2 * rest && rest > 0) {
        s = std::max(s, std::log(drop / rest) / (slope / sum + D_ / rest));
      }
    }
    if (std::fabs(s) <= Tolerance_) {
      // The values at u - s: exp((u - s)/a) = exp(u/a) (1 + expm1(-s/a)).
      const double f1 = e1 + e1 * SmallExpm1OfMinus(s * inverse1);
      const double f2 = e2 + e2 * SmallExpm1OfMinus(s * inverse2);
      const double g = G_ + f1 * inverse1 + f2 * inverse2;  // [S]
      std::optional<double> seriesCurrent;
      if (Rs_ * g > 1) seriesCurrent = ((voltage - u) + s) / Rs_;
      return At(u - s, f1, f2, seriesCurrent);
    }
    if (step == kMaxSteps) return At(u, e1, e2, std::nullopt);
    const double next = u - s;
    u = next > low && next < high ? next : low + (high - low) / 2;
  }
}

TCurrentAndConductance TTwoDiodeCurve::CurrentAndConductance(double voltage) const {
  const TJunction j = Solve(voltage);
  const double g = G_ + j.Exp1 * Inverse1_ + j.Exp2 * Inverse2_;  // [S]
  return {j.Current, g / (1 + Rs_ * g)};
}

TModelSlopes<TTwoDiodeCurve::kVariables.size()> TTwoDiodeCurve::Slopes(double voltage) const {
  const TJunction j = Solve(voltage);
  const double gd1 = j.Exp1 * Inverse1_, gd2 = j.Exp2 * Inverse2_;  // the diodes' conductances [S]
  const double g = G_ + gd1 + gd2;                                  // [S]
  const double den = 1 + Rs_ * g;                                   // -d residual/dI [1], >= 1
  const double vd = j.Voltage;
  return {j.Current,
          g / den,
          {j.Diode1 / den, -1 / den, -j.Current * g / den, vd / den, -gd1 * vd / (N1_ * den),
           j.Diode2 / den, -gd2 * vd / (N2_ * den)}};
}

double TTwoDiodeCurve::OpenCircuitResidual(double voltage) const {
  return std::exp(LogIo1_ + voltage / A1_) - Io1_ + (std::exp(LogIo2_ + voltage / A2_) - Io2_) +
         G_ * voltage - Iph_;
}

std::optional<TBracket> TTwoDiodeCurve::OpenCircuitBracket() const {
  if (!(A1_ > 0 && std::isfinite(A1_) && A2_ > 0 && std::isfinite(A2_) && Iph_ > 0 &&
        std::isfinite(Iph_))) {
    return std::nullopt;
  }
  std::optional<double> top;  // [V]
  for (const auto& [a, logIo] : {std::pair{A1_, LogIo1_}, std::pair{A2_, LogIo2_}}) {
    if (!std::isfinite(logIo)) continue;
    // a ln(1 + Iph/Io) = a (L + log1p(exp(-L))) with L = ln Iph - ln Io, so that neither ratio
    // overflows; widened a little in case rounding leaves the residual at the end below zero.
    const double l = std::log(Iph_) - logIo;
    const double logRatio = l > 0 ? l + std::log1p(std::exp(-l)) : std::log1p(std::exp(l));
    const double end = a * logRatio * (1 + 0x1p-40) + a * 0x1p-40;
    if (!top || end < *top) top = end;
  }
  if (!top) return std::nullopt;
  return TBracket{0, *top};
}

}  // namespace ketrano
