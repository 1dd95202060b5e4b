#include "core/desoto_translation.h"

#include <cmath>

#include "core/physical_constants.h"

namespace ketrano {

namespace {

// k/q [eV/K]: Boltzmann's constant in electronvolts per kelvin, from the sweep's constants.
constexpr double kBoltzmannElectronvolts = kBoltzmannConstant / kElementaryCharge;

// |x| at most this has exp(x) a normal double with room to spare (exp overflows above 709.78 and
// leaves the normal doubles below -708.39), so that Jo_ref * exp(x) rounds twice at most.
constexpr double kDirectExponentLimit = 700;

bool PositiveFinite(double x) { return x > 0 && std::isfinite(x); }

TTranslation Refused(TTranslationRefusal refusal) { return {std::nullopt, refusal}; }

// Jo_ref exp(logFactor) [A/cm^2]: directly while the exponential is a normal double, else as one
// exponential of the sum of logarithms, which overflows or underflows only where Jo does.
double ScaledSaturationCurrent(double referenceJo, double logFactor) {
  if (std::fabs(logFactor) <= kDirectExponentLimit) return referenceJo * std::exp(logFactor);
  return std::exp(std::log(referenceJo) + logFactor);
}

}  // namespace

TSaturationExponent SaturationExponent(const TDeSotoCoefficients& c, double referenceT,
                                       double t) {
  const double gapFactor = 1 - c.BandGapSlope * referenceT;  // [1]
  const double thermalEnergy = kBoltzmannElectronvolts * referenceT;  // k T_ref [eV]
  const double step = (t - referenceT) / t;  // [1]
  // Eg_ref times gapFactor first, as TranslateCell has always rounded it.
  const double gapScale = c.BandGap * gapFactor / thermalEnergy;  // [1]
  return {3 * std::log(t / referenceT) + gapScale * step, gapFactor / thermalEnergy * step};
}

TTranslation TranslateCell(const TCellParameters& reference,
                           const TDeSotoCoefficients& coefficients, const TConditions& target) {
  using R = TTranslationRefusal;
  const double g = target.Irradiance, t = target.Temperature;
  const double referenceG = coefficients.ReferenceIrradiance, referenceT = reference.T;
  if (!PositiveFinite(g)) return Refused(R::Irradiance);
  if (!PositiveFinite(t)) return Refused(R::Temperature);
  if (!PositiveFinite(referenceG)) return Refused(R::ReferenceIrradiance);
  if (!PositiveFinite(referenceT)) return Refused(R::ReferenceTemperature);
  if (!std::isfinite(reference.Jph)) return Refused(R::ReferencePhotocurrent);
  if (!PositiveFinite(reference.Jo)) return Refused(R::ReferenceSaturationCurrent);
  if (!(reference.Rsh > 0)) return Refused(R::ReferenceShunt);
  if (!std::isfinite(coefficients.Alpha)) return Refused(R::Alpha);
  if (!PositiveFinite(coefficients.BandGap)) return Refused(R::BandGap);
  if (!std::isfinite(coefficients.BandGapSlope)) return Refused(R::BandGapSlope);

  TCellParameters cell = reference;
  cell.T = t;
  // In calcparams_desoto's order of operations.
  cell.Jph = g / referenceG * (reference.Jph + coefficients.Alpha * (t - referenceT));
  if (!std::isfinite(cell.Jph)) return Refused(R::Photocurrent);
  cell.Jo =
      ScaledSaturationCurrent(reference.Jo, SaturationExponent(coefficients, referenceT, t).Log);
  if (!PositiveFinite(cell.Jo)) return Refused(R::SaturationCurrent);
  cell.Rsh = reference.Rsh * (referenceG / g);
  if (!(cell.Rsh > 0) || (std::isinf(cell.Rsh) && std::isfinite(reference.Rsh))) {
    return Refused(R::Shunt);
  }
  return {cell};
}

}  // namespace ketrano
