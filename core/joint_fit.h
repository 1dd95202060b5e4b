#pragma once
// One fit of several curves of one device, measured at several irradiances G and temperatures T
// (an IEC 61853-1 matrix, say), to one reference cell at G_ref and T_ref and the coefficients of
// the De Soto translation (desoto_translation.h) that carry it to every curve's conditions: Jo,
// Jph, Rs, Rsh and n of the reference cell and alpha, with Eg_ref freed on request; dEgdT given.
//
// Ceres Solver's Levenberg-Marquardt minimises the weighted sum of squares over all curves at once,
//   sum over curves k, points i of ((I_k(V_i) - I_i) / scale_k)^2,
// I_k the exact current (exact_curve.h) of the reference cell translated to curve k
// (joint_model.h), with analytic derivatives through the translation; bounded as the single
// curve's fit (fit.h) bounds its variables (Jph, Rs, 1/Rsh >= 0, n >= its least), Eg_ref >= 0.
// scale_k is the curve's largest |I| (TJointWeighting says why). Standard errors come from the
// weighted Jacobian at the optimum (jacobian_errors.h).
//
// Starts: the single-curve fits (FitCurve) of the curve nearest the reference conditions and of
// the brightest curve (a curve the single fit refuses is passed over for the next nearest), each
// translated back to the reference conditions, alpha from the measured short-circuit currents
// over T (each taken back to G_ref); the lowest weighted sum of squares wins, the earlier start
// on a tie (fit_solve.h). Single-threaded and deterministic.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cell_model.h"
#include "core/desoto_translation.h"
#include "core/fit.h"
#include "core/joint_model.h"
#include "core/joint_parameters.h"

namespace ketrano {

// One measured curve of the device.
struct TJointCurve {
  std::vector<TIVPoint> Points;  // V [V], I [A] in Ketrano's convention, any order
  TConditions Conditions;        // G [W/m^2], T [K] of the measurement
  std::string Label;             // what messages call it; "curve 3" (from 1) when empty
};

struct TJointFitRequest {
  std::vector<TJointCurve> Curves;
  // S, Ns, Np as the single curve's fit takes them (Rs and Rsh the whole module's); the
  // reference conditions G_ref, T_ref; dEgdT.
  TJointDevice Device;
  // Eg_ref [eV]: held here unless FreeBandGap, then the fit's start.
  double BandGap = kSiliconBandGap;
  bool FreeBandGap = false;
  // The parameters held at these values, in their units, by TJointParameter; Eg_ref's entry
  // must stay empty (BandGap holds it).
  TJointValues Fixed;
  // As TFitRequest::Proceed: false stops the fit, which raises EFitError(kFitStoppedMessage).
  std::function<bool()> Proceed;
};

// How each curve's residuals are weighted in the joint sum of squares.
enum class TJointWeighting {
  // Divided by the curve's largest |I| among its points. A tracer measures the current to a
  // share of its range, which follows the curve's largest current, so that this is the weighting
  // of equal relative errors; and without it the squares of a 1000 W/m^2 curve outweigh those of
  // a 100 W/m^2 one a hundredfold, so that the brightest curves alone would decide. Fixed by the
  // points before the fit, so that the fit minimises one weighted sum of squares. Dark curves
  // (G = 0) have no place in the translation and are refused anyway.
  LargestCurrent,
};
inline constexpr std::string_view kJointWeightingText =
    "each curve's residuals divided by its largest |I|";

struct TJointCurveResult {
  TConditions Conditions;
  // The reference cell translated to the curve's conditions (S as given, T the curve's).
  TCellParameters Cell;
  double CurrentScale = 0;  // the curve's largest |I| [A], its residuals' divisor
  double Rmse = 0;          // of Cell's exact current at the curve's points [A], unweighted
  int Points = 0;
};

struct TJointFitResult {
  // The fitted reference cell (S, T_ref) and coefficients (alpha, Eg_ref fitted or held, dEgdT,
  // G_ref as given); a fixed parameter as given. Rsh is +inf where the fit found no shunt.
  TJointReference Reference;
  // In the parameters' units, from the weighted Jacobian at the optimum: sqrt of the diagonal of
  // s^2 (J^T J)^-1, s^2 the weighted sum of squares over (points - free parameters). Absent for
  // a held parameter and when there are no more points than free parameters; +inf for one the
  // Jacobian does not determine at all.
  TJointValues StandardErrors;
  // The free parameters the data do not determine (standard error not below the value, as the
  // single curve's fit says it), in the order of TJointParameter. alpha where every curve has one
  // T, say.
  std::vector<TJointParameter> Undetermined;
  TJointWeighting Weighting = TJointWeighting::LargestCurrent;
  double Rmse = 0;          // over every point of every curve [A], unweighted
  double WeightedRmse = 0;  // sqrt(mean of (residual / scale)^2) [1]: what the fit minimised
  std::vector<TJointCurveResult> Curves;  // in the request's order
  int Points = 0;
  int Iterations = 0;  // of the start that won
  bool Converged = false;
  std::string Problem;  // why the fit did not converge; empty when it did
};

// Raises EFitError, one line each and in this order, for: S, Ns or Np not positive and finite;
// G_ref or T_ref not positive and finite, dEgdT or Eg_ref not finite or Eg_ref not positive; no
// curves; then curve by curve, a G or T not positive and finite, no points, a point that is not
// finite, all of its currents 0; a fixed Eg_ref, a fixed value outside its range; fewer points
// in all than free parameters; no curve whose single fit gives a start; and when Proceed stops
// it. A curve's messages start with its label.
TJointFitResult JointFit(const TJointFitRequest& request);

}  // namespace ketrano
