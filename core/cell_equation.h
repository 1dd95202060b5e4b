#pragma once
// The one-diode equation as the current search evaluates it, with the sweep's constants.
//
// For a voltage V [V] and a candidate current I [A]:
//   x = ((V - Rs*I) * q) / ((n * T) * k)
//   e = exp(x) - 1
//   g = (V - Rs*I) / Rsh - Jph*S
//   r = I - (Jo*S*e + g)
// Intermediates are long double (x87 extended on x86-64); x, e, (V - Rs*I)/Rsh, g and r are stored
// as doubles, and each store raises the fault IEEE 754 flags for it (float_faults.h). The
// evaluation allocates nothing and calls nothing but exp.

#include <cmath>

#include "cell_model.h"
#include "float_faults.h"

namespace ketrano {

inline constexpr double ELEMENTARY_CHARGE = 1.602e-19;    // q [C]
inline constexpr double BOLTZMANN_CONSTANT = 1.381e-23;   // k [J/K]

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
inline int ProgressOf(double voltage) {
  return static_cast<int>((static_cast<long double>(voltage) - kFirstVoltage) * kProgressScale);
}

class TCellEquation {
 public:
  explicit TCellEquation(const TCellParameters& p)
      : Rs_(p.Rs),
        Rsh_(p.Rsh),
        JoS_(static_cast<long double>(p.Jo) * p.S),
        JphS_(static_cast<long double>(p.Jph) * p.S),
        Thermal_(static_cast<long double>(p.n) * p.T * BOLTZMANN_CONSTANT) {}

  // x for (V, I), stored as a double.
  double Exponent(double voltage, double current) const {
    const long double drop = voltage - Rs_ * current;  // V - Rs*I
    return StoreQuotient(drop * ELEMENTARY_CHARGE, Thermal_);
  }

  // r for (V, I). onRangeError() is called when exp's argument is out of range, before any fault
  // that the rest of this evaluation raises.
  template <class OnRangeError>
  double Residual(double voltage, double current, OnRangeError&& onRangeError) const {
    const double x = Exponent(voltage, current);
    double e;
    bool eIsRangeInfinity = false;
    if (x >= kExpOverflow) [[unlikely]] {
      onRangeError();
      e = HUGE_VAL;
      eIsRangeInfinity = true;
    } else if (x <= kExpUnderflow) {
      e = -1.0;
    } else {
      e = StoreFinite(static_cast<long double>(std::exp(x)) - 1.0L);
    }
    const long double drop = voltage - Rs_ * current;
    const double shunt = StoreQuotient(drop, Rsh_);  // (V - Rs*I) / Rsh [A]
    const double g = StoreFinite(shunt - JphS_);
    if (eIsRangeInfinity) [[unlikely]] {
      // The infinity carries on quietly, except that 0 * inf is the invalid operation.
      if (JoS_ == 0) RaiseFault(TFaultKind::InvalidOp);
      return JoS_ > 0 ? -HUGE_VAL : HUGE_VAL;
    }
    return StoreFinite(current - (JoS_ * e + g));
  }

  long double JphS() const { return JphS_; }

 private:
  long double Rs_;
  long double Rsh_;
  long double JoS_;      // Jo*S [A]; never rounds to 0 in extended unless Jo is 0
  long double JphS_;     // Jph*S [A]
  long double Thermal_;  // (n*T)*k [J]; never 0 in extended, since n >= 1 and T > 0
};

// The first candidate of the first search: -(Jph*S + 0.0001), stored as a double.
inline double FirstStartCurrent(const TCellParameters& p) {
  return StoreFinite(-(static_cast<long double>(p.Jph) * p.S + kStartOffset));
}

}  // namespace ketrano
