#pragma once
// The one-diode model fitted to a measured curve: the Jo, Jph, Rs, Rsh and n whose exact curve
// (exact_curve.h) comes nearest the measured currents in ordinary least squares, with S and T
// given and any of the five held at given values.
//
// Ceres Solver's Levenberg-Marquardt minimises the sum of squared current residuals
// I(V_i) - I_i over (ln Io, Iph, Rs, G = 1/Rsh, n), bounded by Iph >= 0, Rs >= 0, G >= 0 and
// n >= kMinIdeality, with the analytic derivatives of the exact curve; a parameter that ends on
// its bound is held there while the others are solved again, and freed when the cost falls
// into the interior (fit.cc says why). It starts from estimates read off the curve: Iph from the
// current at 0 V, G from the slope over the lower half of the voltages up to Voc, Rs and
// a = n k T / q from a linear regression V = Rs I + a ln(I + Iph - G V) - a ln Io over the
// points where the diode carries the current, and Io such that the model's open-circuit voltage
// is the measured one. Three spread starts follow: no series resistance, and the ideality factor
// 2/3 and 3/2 times the estimate (Io following it, Voc kept). The lowest sum of squares wins,
// the earliest start on a tie. A curve of more than 100 points compares the starts on 100 of its
// points and finishes the best two on all of them. Single-threaded and deterministic.
//
// The fit's machinery is written against a model (fit_model.h); this is the fit of the one-diode
// cell (one_diode_fit.h), whose starts are described above.

#include <array>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/cell_model.h"
#include "core/parameter_table.h"

namespace ketrano {

// The parameter table's fitted rows (kFittedParameters), in its order.
enum class TFitParameter { Jo, Jph, Rs, Rsh, n };
inline constexpr std::size_t kFitParameterCount = 5;

constexpr TParameterId ParameterOf(TFitParameter parameter) {
  return kFittedParameters[static_cast<std::size_t>(parameter)];
}
static_assert(kFittedParameters.size() == kFitParameterCount &&
                  ParameterOf(TFitParameter::Jo) == TParameterId::Jo &&
                  ParameterOf(TFitParameter::Jph) == TParameterId::Jph &&
                  ParameterOf(TFitParameter::Rs) == TParameterId::Rs &&
                  ParameterOf(TFitParameter::Rsh) == TParameterId::Rsh &&
                  ParameterOf(TFitParameter::n) == TParameterId::n,
              "TFitParameter follows the table's fitted rows");

// The fit parameter of a row; absent for a row that is not fitted.
constexpr std::optional<TFitParameter> FitParameterOf(TParameterId id) {
  for (std::size_t j = 0; j < kFittedParameters.size(); ++j) {
    if (kFittedParameters[j] == id) return static_cast<TFitParameter>(j);
  }
  return std::nullopt;
}

constexpr const TParameter& FitParameterRow(TFitParameter parameter) {
  return ParameterRow(ParameterOf(parameter));
}

// Their symbols, as the table writes them.
inline constexpr std::array<std::string_view, kFitParameterCount> kFitParameterNames = [] {
  std::array<std::string_view, kFitParameterCount> names{};
  for (std::size_t j = 0; j < names.size(); ++j) {
    names[j] = ParameterRow(kFittedParameters[j]).Symbol;
  }
  return names;
}();

// The ideality factor's lower bound in the fit [1].
inline constexpr double kMinIdeality = *ParameterRow(TParameterId::n).FitLowerBound;

// One value for each of Jo [A/cm^2], Jph [A/cm^2], Rs [ohm], Rsh [ohm] and n, by TFitParameter.
using TFitValues = std::array<std::optional<double>, kFitParameterCount>;

struct TFitRequest {
  std::vector<TIVPoint> Points;  // V [V], I [A] (negative while the cell generates), any order
  double S = 0;                  // cell area [cm^2]
  double T = 0;                  // temperature [K]
  TFitValues Fixed;              // the parameters held at these values
  // Start from here alone instead of the estimated and the spread starts (the fixed values still
  // hold): for checks that no other start finds a lower minimum.
  std::optional<TCellParameters> Start;
  // Asked after every step of the solver, on every start, on the fit's thread: false stops the
  // fit at that step, and FitCurve raises EFitError(kFitStoppedMessage). It must not throw (the
  // solver's frames are below it). None: the fit runs to its end.
  std::function<bool()> Proceed;
};

inline constexpr std::string_view kFitStoppedMessage = "the fit was stopped";

struct TFitResult {
  // S and T as given, the fixed parameters as given, the others fitted. Rsh is +inf when the
  // fit found no shunt at all (G = 0).
  TCellParameters Cell;
  // In the parameters' units, from the Jacobian at the optimum: sqrt of the diagonal of
  // s^2 (J^T J)^-1 with s^2 the sum of squares over (points - free parameters). Absent for a
  // fixed parameter and when there are no more points than free parameters; +inf for a
  // parameter the Jacobian does not determine at all.
  TFitValues StandardErrors;
  double Rmse = 0;     // sqrt(mean squared residual) of Cell's exact curve [A]
  int Points = 0;
  int Iterations = 0;  // of the start that won
  bool Converged = false;
  std::string Problem;  // why the fit did not converge; empty when it did
  // The free parameters the data do not determine: standard error not below the value itself
  // (for Jo: an uncertainty of a factor e; for Rsh: a conductance that may be 0), in the order
  // Jo, Jph, Rs, Rsh, n.
  std::vector<TFitParameter> Undetermined;
};

// A request the fit cannot take; the message is one line for the user.
class EFitError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Sets glog's FLAGS_minloglevel to FATAL on its first call (Ceres logs through glog to stderr).
// Raises EFitError for S or T not positive and finite, a point that is not finite, a fixed value
// outside the bounds (Jo > 0, Jph >= 0, Rs >= 0, Rsh > 0, n >= kMinIdeality, all finite but Rsh),
// or fewer points than free parameters, and when Proceed stops it.
TFitResult FitCurve(const TFitRequest& request);

}  // namespace ketrano
