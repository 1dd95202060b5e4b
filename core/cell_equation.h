#pragma once
// The one-diode equation as the current search evaluates it, with the sweep's constants
// (q and k: physical_constants.h).
//
// For a voltage V [V] and a candidate current I [A]:
//   x = ((V - Rs*I) * q) / ((n * T) * k)
//   e = exp(x) - 1
//   g = (V - Rs*I) / Rsh - Jph*S
//   r = I - (Jo*S*e + g)
// Intermediates are long double (x87 extended on x86-64); x, e, (V - Rs*I)/Rsh, g and r are stored
// as doubles, and each store is checked for the fault IEEE 754 flags for it (float_faults.h).
// The evaluation allocates nothing and calls nothing but exp.

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <limits>

#include "core/cell_model.h"
#include "core/float_faults.h"
#include "core/physical_constants.h"

namespace ketrano {

// The evaluation below forms its intermediates in x87 extended precision, and the searches'
// exactness rests on that: ErrorTerms bounds the extended roundings by 2^-64 of their operands,
// JoS_ and Thermal_ stay non-zero where their double products would underflow (n*T*k with
// T = 1e-320), and which candidate is accepted is decided by x87 arithmetic. A long double with
// another significand or exponent range (53 bits with MSVC, 113 in binary128) would void those
// bounds and change which candidates are accepted.
static_assert(std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384,
              "the sweep needs long double to be x87 extended precision");

inline constexpr double kFirstVoltage = -0.2;    // V, the first step
inline constexpr double kVoltageStep = 0.01;     // V, added after every step
inline constexpr double kVoltageLimit = 1.6;     // V, a step runs only while V < this
inline constexpr double kStartOffset = 0.0001;   // A, the first search starts at -(Jph*S + this)
inline constexpr double kCurrentStep = 1e-8;     // A, added per rejected candidate
inline constexpr double kCurrentLimit = 0.01;    // A, a search runs only while I < this
inline constexpr double kTolerance = 5e-8;       // A, a candidate is accepted when |r| <= this
inline constexpr int kProgressScale = 1000;      // progress = trunc((V + 0.2) * 1000)

// exp(x) of a double x at or above this reports the range error and yields +inf; at or below
// kExpUnderflow it yields 0 without a report. Both lie inside exp's true double range, so every
// x in between has a finite, non-zero exp.
inline constexpr double kExpOverflow = 709.7822265625;
inline constexpr double kExpUnderflow = -708.39599609375;

// The progress value of a step at voltage V.
constexpr int ProgressOf(double voltage) {
  return static_cast<int>((static_cast<long double>(voltage) - kFirstVoltage) * kProgressScale);
}

// The named values of one evaluation. When Faulted is set the evaluation stopped at the fault and
// the values after it are meaningless.
struct TEvaluation {
  double X = 0;      // exponent x [1]
  double E = 0;      // exp(x) - 1 [1]; +inf after the range error
  double Shunt = 0;  // (V - Rs*I) / Rsh [A]
  double G = 0;      // (V - Rs*I) / Rsh - Jph*S [A]
  double R = 0;      // residual [A]
  bool RangeError = false;  // exp's argument was out of range; met before any fault of its own
  bool Faulted = false;
  TFaultKind Fault = TFaultKind::Overflow;
};

class TCellEquation {
 public:
  explicit TCellEquation(const TCellParameters& p)
      : Rs_(p.Rs),
        Rsh_(p.Rsh),
        JoS_(static_cast<long double>(p.Jo) * p.S),
        JphS_(static_cast<long double>(p.Jph) * p.S),
        Thermal_(static_cast<long double>(p.n) * p.T * kBoltzmannConstant) {}

  // All named values for (V, I), in the model's order, stopping at the first fault. Never throws.
  TEvaluation Evaluate(double voltage, double current) const noexcept {
    TEvaluation ev;
    const long double drop = voltage - Rs_ * current;  // V - Rs*I
    if (!Divide(drop * kElementaryCharge, Thermal_, ev.X, ev)) return ev;
    bool eIsRangeInfinity = false;
    if (ev.X >= kExpOverflow) [[unlikely]] {
      ev.RangeError = true;
      ev.E = HUGE_VAL;
      eIsRangeInfinity = true;
    } else if (ev.X <= kExpUnderflow) {
      ev.E = -1.0;
    } else if (!Store(static_cast<long double>(std::exp(ev.X)) - 1.0L, ev.E, ev)) {
      return ev;
    }
    if (!Divide(drop, Rsh_, ev.Shunt, ev)) return ev;
    if (!Store(ev.Shunt - JphS_, ev.G, ev)) return ev;
    if (eIsRangeInfinity) [[unlikely]] {
      // The infinity carries on quietly, except that 0 * inf is the invalid operation.
      if (JoS_ == 0) return Fail(TFaultKind::InvalidOp, ev);
      ev.R = JoS_ > 0 ? -HUGE_VAL : HUGE_VAL;
      return ev;
    }
    Store(current - (JoS_ * ev.E + ev.G), ev.R, ev);
    return ev;
  }

  // r for (V, I), as the stepping search uses it: onRangeError() is called when exp's argument
  // is out of range, before the fault (if any) of the same evaluation is raised.
  template <class OnRangeError>
  double Residual(double voltage, double current, OnRangeError&& onRangeError) const {
    const TEvaluation ev = Evaluate(voltage, current);
    if (ev.RangeError) [[unlikely]] onRangeError();
    if (ev.Faulted) [[unlikely]] RaiseFault(ev.Fault);
    return ev.R;
  }

  // Bounds on the rounding error of a clean (unfaulted, in-range) evaluation, one per source:
  //   |r^ - r| <= sum of ErrorTerms(...).Terms,
  // where r is the residual computed exactly (exact exp, exact arithmetic) from the same doubles.
  // Each rounding of a stored double (x, e, the shunt term, g, r) and exp's own error (under one
  // ulp) adds at most 2^-52 of one of the first five magnitudes; the error of x, up to
  // X * 2^-52 with X = (|V| + Rs*|I|) * q/(nkT) even when V - Rs*I cancels, reaches exp as a
  // relative error. The extended-precision roundings (2^-64) add at most 2^-63 of the last two
  // (V - Rs*I cancelling before the division by Rsh, and Jph*S). The factors used, 2^-47 and
  // 2^-58, leave a margin of 32. Every term is monotone or V-shaped in I (exp(x) * (X + 2) falls
  // as I grows), so over a stretch of candidates each is largest at one of its ends.
  //
  // Bounds that carry one end of a stretch only, which both searches build on (r_k and r^_k the
  // exact and the computed residual at candidate k, B the sum of the terms), for jumps over
  // stretches where the diode term falls by many orders. With Jo*S >= 0 (or Rs = 0) the exact
  // residual rises with I (dr/dI >= 1). Write r = I - D - Sh + Jph*S, with the diode part
  // D = Jo*S (exp(x) - 1) and the shunt part Sh = (V - Rs*I)/Rsh, both falling as I grows. Between
  // candidates i < q the rise r_q - r_i is at least each of c_q - c_i, D_i - D_q and Sh_i - Sh_q,
  // and every term of B(c_i) exceeds its value at q by at most 2^-47 times one of them, except the
  // diode's 2^-47 Jo*S exp(x) (X + 2), whose excess is at most 2^-47 (X_i + 3) (D_i - D_q): it is
  // Jo*S (exp(x_i) - exp(x_q)) (X_i + 2) + Jo*S exp(x_q) (X_i - X_q), and Jo*S exp(x_q) (X_i -
  // X_q) <= Jo*S exp(x_q) (x_i - x_q) <= D_i - D_q. While X < 2^40 the excesses together stay
  // below 2^-6 of the rise, so, with room for B being made of computed, not exact, magnitudes,
  //     r^_i <= r_i + B(c_i) <= r_q + 2 B(c_q)      for every i < q.
  // Upward, for i > q every term grows by at most the rise r_i - r_q (|r| by the rise itself, the
  // current, shunt and g terms by the rise of those parts, Jo*S |e| by the fall of D), and the
  // diode's exp(x) (X + 2) does not grow at all (exp(x) falls by the factor exp(-a Rs dI) while
  // X + 2 >= 2 grows by at most a Rs dI), so
  //     r^_i >= r_i - B(c_i) >= r_q - 2 B(c_q)      for every i > q.
  struct TErrorTerms {
    std::array<long double, 7> Terms;  // |r^ - r| <= their sum
    long double X;                     // (|V| + Rs*|I|) * q/(nkT)
  };
  TErrorTerms ErrorTerms(double voltage, double current, const TEvaluation& ev) const {
    constexpr long double kDouble = 0x1p-47L;
    constexpr long double kExtended = 0x1p-58L;
    const long double c = std::fabs(static_cast<long double>(current));
    const long double operands = std::fabs(static_cast<long double>(voltage)) + Rs_ * c;
    const long double x = operands * InverseThermalVoltage();
    const long double expX = static_cast<long double>(ev.E) + 1.0L;
    const long double joS = std::fabs(JoS_);
    return {{kDouble * std::fabs(static_cast<long double>(ev.R)),
             kDouble * joS * std::fabs(static_cast<long double>(ev.E)),
             kDouble * joS * expX * (x + 2),
             kDouble * std::fabs(static_cast<long double>(ev.Shunt)),
             kDouble * std::fabs(static_cast<long double>(ev.G)),
             kExtended * operands / Rsh_,
             kExtended * (c + std::fabs(JphS_))},
            x};
  }

  // Bounds on the computed residual r^ at every current from `low` to `high` (low <= high), from
  // their two evaluations, both clean and in range; Rs >= 0 and Rsh > 0. Why they hold: x, the
  // shunt term and g are each a chain of monotone roundings of a quantity monotone in I, so at
  // every current between they lie between their values at the ends (all three falling as I
  // grows). exp is faithful (under one ulp), so at any x' >= x it returns at least the double
  // below exp(x) as computed, and at any x' <= x at most the double above. Every later step
  // (e = exp(x) - 1, Jo*S*e, + g, I - ..., the store as a double) is monotone in its operands,
  // and the bounds are computed by those same steps.
  struct TResidualRange {
    double Low;
    double High;
  };
  TResidualRange ResidualRange(double low, const TEvaluation& atLow, double high,
                               const TEvaluation& atHigh) const {
    // x falls as I grows: e is smallest at `high` and largest at `low`.
    const double eLow = EBound(atHigh.X, -HUGE_VAL), eHigh = EBound(atLow.X, HUGE_VAL);
    const long double diodeA = JoS_ * eLow, diodeB = JoS_ * eHigh;
    const long double sumLow = std::min(diodeA, diodeB) + atHigh.G;
    const long double sumHigh = std::max(diodeA, diodeB) + atLow.G;
    return {static_cast<double>(low - sumHigh), static_cast<double>(high - sumLow)};
  }

  long double Rs() const { return Rs_; }
  long double Rsh() const { return Rsh_; }
  long double JoS() const { return JoS_; }
  long double JphS() const { return JphS_; }
  // q / ((n*T)*k) [1/V]: x per volt across the diode.
  long double InverseThermalVoltage() const { return kElementaryCharge / Thermal_; }

 private:
  // e as Evaluate computes it from the double next to exp(x) toward `direction`: a bound on e at
  // every x' on that side of x.
  static double EBound(double x, double direction) {
    if (x <= kExpUnderflow) return -1.0;
    return static_cast<double>(static_cast<long double>(std::nextafter(std::exp(x), direction)) -
                               1.0L);
  }

  static TEvaluation Fail(TFaultKind kind, TEvaluation& ev) {
    ev.Faulted = true;
    ev.Fault = kind;
    return ev;
  }
  // The faults of StoreFinite and StoreQuotient, reported in ev instead of thrown.
  static bool Store(long double value, double& out, TEvaluation& ev) {
    if (const auto fault = FaultOfStore(value, out)) [[unlikely]] {
      Fail(*fault, ev);
      return false;
    }
    return true;
  }
  static bool Divide(long double numerator, long double denominator, double& out,
                     TEvaluation& ev) {
    if (const auto fault = FaultOfQuotient(numerator, denominator, out)) [[unlikely]] {
      Fail(*fault, ev);
      return false;
    }
    return true;
  }

  long double Rs_;
  long double Rsh_;
  long double JoS_;      // Jo*S [A]; never rounds to 0 in extended unless Jo is 0
  long double JphS_;     // Jph*S [A]
  long double Thermal_;  // (n*T)*k [J]; never 0 in extended, since n >= 1 and T > 0
};

// The residual in plain double arithmetic: the same model, an order of magnitude cheaper, for
// deciding candidates whose residual is far enough from the edges of the tolerance band.
struct TDoubleEvaluation {
  double R = 0;       // residual r_d [A]
  double Bound = 0;   // W [A]: see TDoubleEquation
  // For aiming: r_d = Linear - Diode, and dr/dI (which EarlierResidualBound relies on as well).
  double Linear = 0;  // I + Jo*S - g [A]
  double Diode = 0;   // Jo*S * exp(x) [A]
  double Slope = 0;   // [1]
};

// For (V, I) inside a box that Covers() accepts, with r the residual computed exactly from the same
// doubles and B the extended evaluation's bound (TCellEquation::ErrorTerms) at the same point:
//   Bound >= |r_d - r| + 3 B   and   Bound >= 4 B.
// Why: with u = 2^-53, each of the double operations rounds by at most u of its result, a = q/(nkT)
// carries 3u, and x = (V - Rs*I) * a is off by at most 6u X, X = (|V| + Rs*|I|) * a, which exp
// (under one ulp) turns into a relative error of at most u (6X + 2) (1 + 2^-30) since X <= 2^20.
// Summed, |r_d - r| <= 6.1 u S, where
//   S = |r_d| + JoS (|e_d| + exp(x_d) (X + 2)) + 2 (|V| + Rs*|I|) / Rsh + 2 |JphS| + |I|
// bounds, term by term, each magnitude ErrorTerms multiplies by 2^-47 or 2^-58 (the extended and
// the double values of e, exp(x), the shunt term and r differ by far less than 2^-27 of them), so
// 3 B <= 3 * 2^-47 * S * (1 + 2^-10). Together at most 2^-45.3 S; the bound is 2^-42 S, a margin of
// ten. The constant 2^-996 covers results that underflow (absolute errors near 2^-1074). Covers()
// keeps Jo*S and (n*T)*k normal doubles, so that the relative errors above hold for them.
class TDoubleEquation {
 public:
  explicit TDoubleEquation(const TCellParameters& p)
      : Rs_(p.Rs),
        Conductance_(1 / p.Rsh),
        JoS_(p.Jo * p.S),
        JphS_(p.Jph * p.S),
        Thermal_(p.n * p.T * kBoltzmannConstant),
        A_(kElementaryCharge / Thermal_),
        Parameters_(p) {}

  TDoubleEvaluation Evaluate(double voltage, double current) const {
    const double drop = voltage - Rs_ * current;
    const double expX = std::exp(drop * A_);
    const double e = expX - 1;
    const double shunt = drop * Conductance_;
    const double g = shunt - JphS_;
    const double r = current - (JoS_ * e + g);
    const double magnitude = std::fabs(current);
    const double operands = std::fabs(voltage) + Rs_ * magnitude;  // |V| + Rs*|I|
    const double sum = std::fabs(r) + JoS_ * (std::fabs(e) + expX * (operands * A_ + 2)) +
                       2 * (operands * Conductance_ + std::fabs(JphS_)) + magnitude;
    const double diode = JoS_ * expX;
    return {r, 0x1p-42 * sum + 0x1p-996, current - (g - JoS_), diode,
            LinearSlope() + diode * DiodeRate()};
  }

  // An upper bound on the computed residual r^ (the extended evaluation's, which the stepping
  // search decides by) at every candidate before c_q in the sequence c_{k+1} = fl(c_k + 1e-8),
  // from the double evaluation `ev` at c_q, inside a box that Covers() accepts (Jo >= 0, X below
  // 2^20); +inf where |c_q| > kEarlierCurrentLimit. One look can so prove the candidates before
  // it rejected, below the band, besides deciding its own.
  // Why: between candidates i < q the exact residual rises by
  //   r_q - r_i = (c_q - c_i)(1 + Rs/Rsh) + (D_i - D_q),   D = Jo*S exp(x) the diode term,
  // and D_i - D_q = D_q (exp(a Rs (c_q - c_i)) - 1) >= D_q a Rs (c_q - c_i), so the rise is at
  // least (c_q - c_i) s_q, with s_q = 1 + Rs/Rsh + a Rs D_q the slope at c_q, the least over
  // [c_i, c_q] since D falls as I grows. The one-end bound (TCellEquation::ErrorTerms) gives
  // r^_i <= r_q + 2 B(c_q) by giving up the rise, of which its excesses take less than 2^-6:
  //   r^_i <= r_q + 2 B(c_q) - (63/64)(r_q - r_i).
  // c_q - c_i >= c_q - c_{q-1} >= 1e-8 - ulp(c_q)/2 (c_q is c_{q-1} + 1e-8 rounded to nearest),
  // at least (1 - 2^-15) 1e-8 while |c_q| <= 2^10; Slope is within 2^-29 of s_q (relative errors
  // of a few ulps, and u (6X + 2) from exp, with X <= 2^20); Bound >= |r_d - r_q| + 3 B(c_q).
  // Together, r^_i <= r_d + Bound - (63/64)(1 - 2^-15)(1 - 2^-29) 1e-8 Slope, and 0.98 is below
  // that product.
  static constexpr double kEarlierRiseShare = 0.98;
  static constexpr double kEarlierCurrentLimit = 0x1p10;  // A
  static double EarlierResidualBound(const TDoubleEvaluation& ev, double current) {
    if (!(std::fabs(current) <= kEarlierCurrentLimit)) return HUGE_VAL;
    return ev.R + ev.Bound - kEarlierRiseShare * kCurrentStep * ev.Slope;
  }

  // d(Linear)/dI = 1 + Rs/Rsh [1], and -d(log Diode)/dI = a*Rs [1/A].
  double LinearSlope() const { return 1 + Rs_ * Conductance_; }
  double DiodeRate() const { return A_ * Rs_; }
  double InverseThermalVoltage() const { return A_; }  // a = q/(nkT) [1/V]
  double Conductance() const { return Conductance_; }  // 1/Rsh [1/ohm]

  // Whether every voltage in [voltageLow, voltageHigh] and current in [currentLow, currentHigh]
  // lies where the bound above holds and where the extended evaluation meets neither a fault nor
  // the range error (so that neither needs looking for), and where r rises with I (Jo >= 0).
  bool Covers(double voltageLow, double voltageHigh, double currentLow, double currentHigh) const {
    const TCellParameters& p = Parameters_;
    if (!(p.Jo >= 0 && p.S > 0 && p.Rs >= 0 && p.Rsh > 0 && p.n >= 1 && p.T > 0)) return false;
    // Normal doubles: no underflow in the relative errors above. JphS and 1/Rsh are plain terms.
    if (!(p.Jo == 0 || JoS_ >= DBL_MIN) || !(Thermal_ >= DBL_MIN)) return false;
    if (!(Conductance_ <= 1e300 && std::fabs(JphS_) <= 1e300)) return false;
    const double voltage = std::max(std::fabs(voltageLow), std::fabs(voltageHigh));
    const double current = std::max(std::fabs(currentLow), std::fabs(currentHigh));
    const double operands = voltage + Rs_ * current;  // >= |V - Rs*I| and |V| + Rs*|I|
    const double largestX = operands * A_;
    // x <= a (V_high - Rs * I_low), far enough below exp's range limit for every rounding of it.
    const double topX =
        (std::max(voltageLow, voltageHigh) - Rs_ * std::min(currentLow, currentHigh)) * A_;
    if (!(largestX <= 0x1p20 && topX <= 700)) return false;
    // Every magnitude of both evaluations and of the sum S stays below 1e290: no overflow.
    const double largest = JoS_ * (std::exp(topX) * (largestX + 3) + 1) + current +
                           2 * (operands * Conductance_ + std::fabs(JphS_));
    return largest <= 1e290;
  }

 private:
  double Rs_;
  double Conductance_;  // 1/Rsh [1/ohm]
  double JoS_;          // Jo*S [A]
  double JphS_;         // Jph*S [A]
  double Thermal_;      // (n*T)*k [J]
  double A_;            // q/((n*T)*k) [1/V]
  TCellParameters Parameters_;
};

// The first candidate of the first search: -(Jph*S + 0.0001), stored as a double.
inline double FirstStartCurrent(const TCellParameters& p) {
  return StoreFinite(-(static_cast<long double>(p.Jph) * p.S + kStartOffset));
}

}  // namespace ketrano
