#pragma once
// A cell's parameters at another irradiance and temperature, by the model of De Soto, Klein and
// Beckman (Solar Energy 80 (2006) 78-88) as pvlib's calcparams_desoto writes it, in Ketrano's
// per-area terms. From a reference cell at the irradiance G_ref and its own temperature T_ref:
//   Jph = G/G_ref * (Jph_ref + alpha (T - T_ref))
//   Eg(T) = Eg_ref (1 + dEgdT (T - T_ref))
//   Jo = Jo_ref (T/T_ref)^3 exp(Eg_ref/(k T_ref) - Eg(T)/(k T)),   k in eV/K: Ketrano's k/q
//   Rsh = Rsh_ref * (G_ref/G)
// S, Rs and n are carried over, T becomes the target's, so that n k T/q grows with T as pvlib's
// nNsVth = a_ref T/T_ref does. S, Rs and n are not examined: the checks of a cell (parameters.h,
// exact_figures.h) apply to the translated cell as to any other.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "core/cell_model.h"
#include "core/physical_constants.h"

namespace ketrano {

// An operating condition of a cell.
struct TConditions {
  double Irradiance = 0;   // G [W/m^2]
  double Temperature = 0;  // T [K]
};

// W/m^2: the light Ketrano's figures hold for (η is referred to it), 0.1 W/cm^2.
inline constexpr double kReferenceIrradiance = kStandardPowerDensity * 1e4;
static_assert(kReferenceIrradiance == 1000);
inline constexpr double kZeroCelsius = 273.15;  // K
// The standard test conditions: 1000 W/m^2 at 25 degrees C (298.15 K).
inline constexpr TConditions kStandardTestConditions = {kReferenceIrradiance, 25 + kZeroCelsius};

// Crystalline silicon's band gap and its relative slope, as De Soto et al. take them (and
// calcparams_desoto by default, and the CEC module library's parameters with it).
inline constexpr double kSiliconBandGap = 1.121;          // Eg_ref [eV]
inline constexpr double kSiliconBandGapSlope = -0.0002677;  // dEgdT [1/K]

// The model's coefficients beside the reference cell.
struct TDeSotoCoefficients {
  // alpha: dJph/dT at the reference irradiance [A/(cm^2 K)] (AlphaFromPercent for %/K).
  double Alpha = 0;
  double BandGap = kSiliconBandGap;            // Eg_ref at the reference temperature [eV]
  double BandGapSlope = kSiliconBandGapSlope;  // dEgdT [1/K], relative to Eg_ref
  double ReferenceIrradiance = kReferenceIrradiance;  // G_ref [W/m^2]
};

// alpha [A/(cm^2 K)] from a coefficient in %/K of the reference photocurrent density, as data
// sheets give the short-circuit current's: 0.05 %/K of 0.04 A/cm^2 is 2e-5 A/(cm^2 K).
constexpr double AlphaFromPercent(double percentPerKelvin, double referenceJph) {
  return percentPerKelvin / 100 * referenceJph;
}

// Why a translation gives no cell, in the order they are looked for: the target, the reference,
// the coefficients, then the results.
enum class TTranslationRefusal {
  Irradiance,
  Temperature,
  ReferenceIrradiance,
  ReferenceTemperature,
  ReferencePhotocurrent,
  ReferenceSaturationCurrent,
  ReferenceShunt,
  Alpha,
  BandGap,
  BandGapSlope,
  Photocurrent,
  SaturationCurrent,
  Shunt,
};

struct TTranslationRefusalRow {
  TTranslationRefusal Id;
  std::string_view Message;  // one line for the user
};

// The rows in TTranslationRefusal's order.
inline constexpr std::array<TTranslationRefusalRow, 13> kTranslationRefusals = {{
    {TTranslationRefusal::Irradiance, "the irradiance G must be positive and finite"},
    {TTranslationRefusal::Temperature, "the temperature T must be positive and finite"},
    {TTranslationRefusal::ReferenceIrradiance,
     "the reference irradiance must be positive and finite"},
    {TTranslationRefusal::ReferenceTemperature,
     "the reference cell's T must be positive and finite"},
    {TTranslationRefusal::ReferencePhotocurrent, "the reference cell's Jph must be finite"},
    {TTranslationRefusal::ReferenceSaturationCurrent,
     "the reference cell's Jo must be positive and finite"},
    {TTranslationRefusal::ReferenceShunt, "the reference cell's Rsh must be positive"},
    {TTranslationRefusal::Alpha, "the coefficient alpha must be finite"},
    {TTranslationRefusal::BandGap, "the band gap must be positive and finite"},
    {TTranslationRefusal::BandGapSlope, "the band gap's temperature slope must be finite"},
    {TTranslationRefusal::Photocurrent, "Jph at these conditions is not finite"},
    {TTranslationRefusal::SaturationCurrent,
     "Jo at these conditions lies outside the range of numbers"},
    {TTranslationRefusal::Shunt, "Rsh at these conditions lies outside the range of numbers"},
}};

static_assert(
    [] {
      for (std::size_t i = 0; i < kTranslationRefusals.size(); ++i) {
        if (kTranslationRefusals[i].Id != static_cast<TTranslationRefusal>(i)) return false;
        if (kTranslationRefusals[i].Message.empty()) return false;
      }
      return true;
    }(),
    "kTranslationRefusals is indexed by TTranslationRefusal and every row has a message");

constexpr std::string_view RefusalMessage(TTranslationRefusal refusal) {
  return kTranslationRefusals[static_cast<std::size_t>(refusal)].Message;
}

// ln(Jo/Jo_ref) [1] at T for a reference cell at T_ref,
//   3 ln(T/T_ref) + Eg_ref (1 - dEgdT T_ref) / (k T_ref) * (T - T_ref)/T,
// the difference of the two band-gap terms (each near 45 for silicon) formed as the one product
// it equals, which cancels nothing and is 0 exactly at T = T_ref; and its slope by Eg_ref
// [1/eV], the same product without Eg_ref. T/T_ref leaves the doubles only where T_ref or T lies
// below 1e-300 K, and there the band-gap term takes Jo out of them too. For T and T_ref positive.
struct TSaturationExponent {
  double Log = 0;         // [1]
  double PerBandGap = 0;  // d Log / d Eg_ref [1/eV]
};
TSaturationExponent SaturationExponent(const TDeSotoCoefficients& coefficients,
                                       double referenceT, double t);

// The translated cell, or why there is none.
struct TTranslation {
  std::optional<TCellParameters> Cell;
  TTranslationRefusal Refusal = TTranslationRefusal::Irradiance;  // only when Cell is absent
};

// The reference cell, at the coefficients' reference irradiance and at its own T (T_ref),
// translated to the target. Refused for inputs outside the model (G, T, G_ref and T_ref positive
// and finite; Jph_ref, alpha and dEgdT finite; Jo_ref and Eg_ref positive and finite; Rsh_ref > 0,
// +inf for no shunt), and where a result leaves the doubles: Jph overflows, Jo overflows or
// underflows to 0, Rsh overflows from a finite Rsh_ref or underflows to 0. Jo's factor is taken
// as a logarithm where its exponential would leave the doubles, so that no intermediate
// overflows where Jo is finite. At the reference conditions the result is the reference cell,
// bit for bit.
TTranslation TranslateCell(const TCellParameters& reference,
                           const TDeSotoCoefficients& coefficients, const TConditions& target);

}  // namespace ketrano
