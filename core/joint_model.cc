/*
 * Converts between the joint fit's variables, one curve's circuit and a reference cell, keeping no
 * state between calls. JointCircuit fills the circuit and its derivative matrix side by side, so a
 * changed formula needs the matching Chain entry changed too. JointVariables and JointReferenceOf
 * are inverses over the same table and area.
 */
#include "core/joint_model.h"

#include "core/fit_scale.h"

namespace ketrano {

namespace {

// The circuit's variables in TExactCurve::kVariables' order.
enum TCircuitVariable : std::size_t { kLogIo, kIph, kRs, kG, kN };
// JointSlopes pairs Chain's rows with the exact curve's slopes by position alone, so a reordered
// kVariables must stop the build here.
static_assert(TExactCurve::kVariables[kLogIo] == TParameterId::Jo &&
              TExactCurve::kVariables[kIph] == TParameterId::Jph &&
              TExactCurve::kVariables[kRs] == TParameterId::Rs &&
              TExactCurve::kVariables[kG] == TParameterId::Rsh &&
              TExactCurve::kVariables[kN] == TParameterId::n);

constexpr std::size_t Index(TJointParameter id) { return static_cast<std::size_t>(id); }

double Area(const TJointDevice& device) { return CurrentArea(device.S, device.Np); }

}  // namespace

TJointCircuit JointCircuit(const TJointVariables& x, const TJointDevice& device,
                           const TConditions& target) {
  using enum TJointParameter;
  const double referenceT = device.Reference.Temperature;
  const double ratio = target.Irradiance / device.Reference.Irradiance;  // r [1]
  const double step = target.Temperature - referenceT;                    // T - T_ref [K]
  TDeSotoCoefficients coefficients;
  coefficients.BandGap = x[Index(BandGap)];
  coefficients.BandGapSlope = device.BandGapSlope;
  const TSaturationExponent exponent =
      SaturationExponent(coefficients, referenceT, target.Temperature);

  TJointCircuit result;
  TCircuit& c = result.Circuit;
  c.LogIo = x[Index(Jo)] + exponent.Log;
  c.Iph = ratio * (x[Index(Jph)] + x[Index(Alpha)] * step);
  c.Rs = x[Index(Rs)];
  // The variable is 1/Rsh, so a cell without a shunt is 0 here and stays 0 at every irradiance.
  c.G = ratio * x[Index(Rsh)];
  c.n = x[Index(n)];
  c.T = target.Temperature;
  c.Ns = device.Ns;

  // Entries not set below keep the 0 of Chain's initializer, which JointSlopes sums over.
  auto& chain = result.Chain;
  chain[kLogIo][Index(Jo)] = 1;
  chain[kLogIo][Index(BandGap)] = exponent.PerBandGap;
  chain[kIph][Index(Jph)] = ratio;
  // With r = 0.5 and T 25 K above T_ref this is 12.5; at T_ref it is 0, and the curve tells
  // nothing of alpha.
  chain[kIph][Index(Alpha)] = ratio * step;
  chain[kRs][Index(Rs)] = 1;
  chain[kG][Index(Rsh)] = ratio;
  chain[kN][Index(n)] = 1;
  return result;
}

TJointVariables JointVariables(const TJointReference& reference, const TJointDevice& device) {
  TJointVariables x{};
  for (const TJointParameterRow& row : kJointParameters) {
    x[Index(row.Id)] = ToFitScale(row.FitScale, ValueOf(reference, row.Id), Area(device));
  }
  return x;
}

TJointReference JointReferenceOf(const TJointVariables& x, const TJointDevice& device) {
  TJointReference reference;
  reference.Cell.S = device.S;
  reference.Cell.T = device.Reference.Temperature;
  reference.Coefficients.ReferenceIrradiance = device.Reference.Irradiance;
  reference.Coefficients.BandGapSlope = device.BandGapSlope;
  for (const TJointParameterRow& row : kJointParameters) {
    // The round trip through logarithm or reciprocal can change last digits, hence
    // ReportedReference restores held values afterwards.
    ValueOf(reference, row.Id) = FromFitScale(row.FitScale, x[Index(row.Id)], Area(device));
  }
  return reference;
}

}  // namespace ketrano
