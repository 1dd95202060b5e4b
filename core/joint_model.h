#pragma once
// The De Soto translation (desoto_translation.h) in the variables of the joint fit: the circuit
// (exact_curve.h) of a reference cell at one curve's irradiance G and temperature T, and the
// slopes of the circuit's variables by the reference's, for the chain rule of the fit's
// derivatives, dI/dx = sum over the circuit's variables c of dI/dc * dc/dx.
//
// The variables x are the reference's parameters in their fit scales (joint_parameters.h):
// ln(Jo S Np), Jph S Np, Rs, 1/Rsh, n, alpha S Np and Eg_ref. With r = G/G_ref,
//   ln Io = x_Jo + ln(Jo/Jo_ref),    Iph = r (x_Jph + x_alpha (T - T_ref)),
//   G = r x_G,    Rs = x_Rs,    n = x_n,
// the translation's formulas with the saturation current as its logarithm throughout
// (SaturationExponent gives ln(Jo/Jo_ref) and its slope by Eg_ref), so that no Jo leaves the
// doubles where its logarithm does not.

#include <array>
#include <cstddef>

#include "core/desoto_translation.h"
#include "core/exact_curve.h"
#include "core/joint_parameters.h"

namespace ketrano {

// What the joint fit is given of the device besides its curves.
struct TJointDevice {
  double S = 0;   // one cell's area [cm^2]
  double Ns = 1;  // cells in series [1]
  double Np = 1;  // strings in parallel [1]
  TConditions Reference = kStandardTestConditions;  // G_ref [W/m^2], T_ref [K]
  double BandGapSlope = kSiliconBandGapSlope;       // dEgdT [1/K]
};

inline constexpr std::size_t kCircuitVariableCount = TExactCurve::kVariables.size();

// A curve's circuit and Chain[c][j] = d(circuit variable c)/d x_j: c in TExactCurve::kVariables'
// order (ln Io, Iph, Rs, G, n), j by TJointParameter.
struct TJointCircuit {
  TCircuit Circuit;
  std::array<TJointVariables, kCircuitVariableCount> Chain{};
};

// For G, T, G_ref and T_ref positive and finite; the translation's checks of its results are
// the exact curve's to make (a current that is not finite).
TJointCircuit JointCircuit(const TJointVariables& x, const TJointDevice& device,
                           const TConditions& target);

// dI/dx_j [A per unit of x_j] of the exact curve's slopes by its variables, through the chain.
inline TJointVariables JointSlopes(const TModelSlopes<kCircuitVariableCount>& slopes,
                                   const TJointCircuit& circuit) {
  TJointVariables result{};
  for (std::size_t c = 0; c < kCircuitVariableCount; ++c) {
    for (std::size_t j = 0; j < kJointParameterCount; ++j) {
      result[j] += slopes.Variables[c] * circuit.Chain[c][j];
    }
  }
  return result;
}

// The variables of a reference for the device's current area S Np, and the reference of
// variables: the device's S, T_ref, G_ref and dEgdT in its cell and coefficients.
TJointVariables JointVariables(const TJointReference& reference, const TJointDevice& device);
TJointReference JointReferenceOf(const TJointVariables& x, const TJointDevice& device);

}  // namespace ketrano
