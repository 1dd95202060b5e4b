#pragma once
// A model of the cell fitted to a measured curve: the one-diode model's Jo, Jph, Rs, Rsh and n
// whose exact curve (exact_curve.h) comes nearest the measured currents in ordinary least squares,
// or the two-diode model's (two_diode_curve.h), which adds J02 and n2; S and T given, and Ns and
// Np for a module of Ns cells in series and Np strings in parallel (Rs and Rsh then the whole
// module's); any of the fitted parameters held at given values, n2 held at 2 unless freed.
//
// Ceres Solver's Levenberg-Marquardt minimises the sum of squared current residuals
// I(V_i) - I_i (or another objective, fit_objective.h) over the model's variables (ln Io, Iph,
// Rs, G = 1/Rsh, n; ln Io2, n2), each bounded to its row's range (parameter_table.h: Jo from
// 1e-300 to 1 A/cm^2, Jph from 0 to 1e4 A/cm^2, Rs from 0 to 1e9 ohm, Rsh from 1e-6 ohm up, n
// from 0.01 to 100), with the analytic derivatives of the exact curve; a parameter that ends on a
// bound is held there while the others are solved again, and freed when the cost falls into the
// interior (fit_problem.cc says why).
//
// The start policy (fit_policy.h):
//  1. The model's starts. The one-diode fit's are read off the curve: Iph from the current at
//     0 V, G from the slope over the lower half of the voltages up to Voc, Rs and
//     a = n Ns k T / q from a linear regression V = Rs I + a ln(I + Iph - G V) - a ln Io over the
//     points where the diode carries the current, and Io such that the model's open-circuit
//     voltage is the measured one; then three spread starts: no series resistance, and the
//     ideality factor 2/3 and 3/2 times the estimate (Io following it, Voc kept). The two-diode
//     fit's start from the one-diode fit's optimum, its diode current shared between the two
//     diodes (two_diode_fit.h). A start whose current is not finite at every point (no series
//     resistance against a voltage typed a hundred times too large) gets a series resistance
//     that bounds it. A curve of more than 100 points compares the starts on 100 of its points
//     and finishes the best two on all of them. The lowest cost wins, the earliest on a tie.
//  2. A best run that did not converge in 200 iterations is solved again, up to ten times while
//     its cost falls: first along the diodes' knees (fit_problem.h), where Levenberg-Marquardt
//     otherwise creeps along the valley of ln Io and n, then from its own end.
//  3. Where the residuals of the best end show outliers (beyond eight robust standard deviations,
//     1.4826 times the median |r|), or it did not converge, or it has Jo at the lower end of its
//     range (no diode: where wild points pull the fit), the model's starts for wild points are
//     solved too (the one-diode fit's: an ideal-diode switch, Jo at the lower end of its range
//     with n for the measured Voc, Rs 0.003 Voc / Isc and no shunt; and n = 1 with Rs
//     0.03 Voc / Isc and G 0.3 Isc / Voc; Isc the median current of the three points nearest
//     0 V, Voc the median zero crossing, which a few wild points barely move), each restarted as
//     in 2, and the fit is made again with the worst points set aside: the 1 to 3 worst by residual (as many as are outliers, one at least) and
//     the 1 to 3 whose currents lie farthest from their neighbours', each fit from the model's
//     starts read off the rest and from the best end, then solved on every point. The lowest
//     cost on every point wins; a run that did not converge replaces a converged one only when
//     lower by more than 1e-9 of it.
// A curve without outliers that converges costs what its starts cost, and its result is theirs.
// Single-threaded and deterministic.
//
// The fit's machinery is written against a model (fit_model.h); the starts are each model's
// (one_diode_fit.h, two_diode_fit.h).

#include <array>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/cell_model.h"
#include "core/diode_model.h"
#include "core/fit_objective.h"
#include "core/parameter_table.h"

namespace ketrano {

// The parameter table's fitted rows (kFittedRows), in its order. The first kFitParameterCount of
// them are those the fit's options and reports list (kFittedParameters).
enum class TFitParameter { Jo, Jph, Rs, Rsh, n, J02, n2 };
inline constexpr std::size_t kFitRowCount = kFittedRows.size();
inline constexpr std::size_t kFitParameterCount = kFittedParameters.size();

constexpr TParameterId ParameterOf(TFitParameter parameter) {
  return kFittedRows[static_cast<std::size_t>(parameter)];
}
static_assert(kFitRowCount == 7 && ParameterOf(TFitParameter::Jo) == TParameterId::Jo &&
                  ParameterOf(TFitParameter::Jph) == TParameterId::Jph &&
                  ParameterOf(TFitParameter::Rs) == TParameterId::Rs &&
                  ParameterOf(TFitParameter::Rsh) == TParameterId::Rsh &&
                  ParameterOf(TFitParameter::n) == TParameterId::n &&
                  ParameterOf(TFitParameter::J02) == TParameterId::J02 &&
                  ParameterOf(TFitParameter::n2) == TParameterId::n2,
              "TFitParameter follows the table's fitted rows");

// The fit parameter of a row; absent for a row that is not fitted.
constexpr std::optional<TFitParameter> FitParameterOf(TParameterId id) {
  for (std::size_t j = 0; j < kFittedRows.size(); ++j) {
    if (kFittedRows[j] == id) return static_cast<TFitParameter>(j);
  }
  return std::nullopt;
}

constexpr const TParameter& FitParameterRow(TFitParameter parameter) {
  return ParameterRow(ParameterOf(parameter));
}

// The symbols of the parameters the fit's options and reports list, as the table writes them.
inline constexpr std::array<std::string_view, kFitParameterCount> kFitParameterNames = [] {
  std::array<std::string_view, kFitParameterCount> names{};
  for (std::size_t j = 0; j < names.size(); ++j) {
    names[j] = ParameterRow(kFittedParameters[j]).Symbol;
  }
  return names;
}();

// The ideality factor's lower bound in the fit [1].
inline constexpr double kMinIdeality = ParameterRow(TParameterId::n).FitRange.Min;

// One value for each of Jo [A/cm^2], Jph [A/cm^2], Rs [ohm], Rsh [ohm], n, J02 [A/cm^2] and n2,
// by TFitParameter.
using TFitValues = std::array<std::optional<double>, kFitRowCount>;
// One flag for each, by TFitParameter.
using TFitFlags = std::array<bool, kFitRowCount>;

// A start for every row: from a cell's seven, the rows beyond them at their start values, or
// from all rows.
struct TFitStart {
  TFitStart(const TCellParameters& cell) : Values(cell) {}  // NOLINT: a cell is a start
  TFitStart(const TParameterValues& values) : Values(values) {}  // NOLINT: so are all rows
  TParameterValues Values;
};

struct TFitRequest {
  std::vector<TIVPoint> Points;  // V [V], I [A] (negative while the cell generates), any order
  double S = 0;                  // cell area [cm^2]
  double T = 0;                  // temperature [K]
  // A module of Ns cells in series and Np strings in parallel, whose Rs and Rsh the fit gives as
  // the whole module's, as a tracer measures them; 1 and 1 for a single cell.
  double Ns = 1;  // [1]
  double Np = 1;  // [1]
  TDiodeModel Model = TDiodeModel::OneDiode;
  TFitValues Fixed;              // the parameters held at these values
  // The parameters a model holds at their start values unless freed (n2, TFitRole::
  // HeldUnlessFreed) that the fit moves; for the others a flag changes nothing.
  TFitFlags Freed{};
  // Start from here alone instead of the model's starts (the given and the fixed values still
  // hold): for checks that no other start finds a lower minimum.
  std::optional<TFitStart> Start;
  // What the fit minimises (fit_objective.h): by default the sum of squared current residuals.
  TFitObjective Objective;
  // Asked after every step of the solver, on every start, on the fit's thread: false stops the
  // fit at that step, and FitCurve raises EFitError(kFitStoppedMessage). It must not throw (the
  // solver's frames are below it). None: the fit runs to its end.
  std::function<bool()> Proceed;
};

inline constexpr std::string_view kFitStoppedMessage = "the fit was stopped";

struct TFitResult {
  // S and T as given, the fixed parameters as given, the others fitted. Rsh is +inf when the
  // fit found no shunt at all (G = 0). The model's rows beyond these seven are in Values.
  TCellParameters Cell;
  // Every row: Cell's seven, J02 and n2 (as fitted or held; J02 = 0 for the one-diode model), Ns
  // and Np as given.
  TParameterValues Values;
  // In the parameters' units, from the Jacobian at the optimum: sqrt of the diagonal of
  // s^2 (J^T W J)^-1, J the Jacobian of the objective's residuals r_i, W the robust loss's
  // weights w_i = rho'(r_i^2) (1 without a loss), and s^2 the sum of the squared influences
  // (w_i r_i)^2 over (points - free parameters): for absolute residuals without a loss, the
  // sum of squares over (points - free parameters). Absent for a fixed parameter and when there
  // are no more points than free parameters; +inf for a parameter the Jacobian does not
  // determine at all.
  TFitValues StandardErrors;
  // sqrt(mean squared current residual) of Cell's exact curve [A], whatever the objective.
  double Rmse = 0;
  int Points = 0;
  int Iterations = 0;  // of the start that won
  bool Converged = false;
  std::string Problem;  // why the fit did not converge; empty when it did
  // The free parameters the data do not determine: standard error not below the value itself
  // (for Jo and J02: an uncertainty of a factor e; for Rsh: a conductance that may be 0), in the
  // order of TFitParameter.
  std::vector<TFitParameter> Undetermined;
  // The objective minimised: the request's, with the robust loss's scale as used (absent
  // without a loss).
  TFitObjective Objective;
  // Under a robust loss, the points whose residual ends beyond the loss's scale, which it gave
  // less weight: their indices in the request's Points, ascending. Empty without a loss.
  std::vector<std::size_t> DownWeighted;
};

// A request the fit cannot take; the message is one line for the user.
class EFitError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Sets glog's FLAGS_minloglevel to FATAL on its first call (Ceres logs through glog to stderr).
// Raises EFitError, in this order, for a fixed or freed parameter the model does not take, S, T,
// Ns or Np not positive and finite or outside its range (S from 1e-6 to 1e6 cm^2, T from 1 to
// 1000 K, Ns and Np from 1 to 1e6), a point that is not finite, a parameter both fixed and
// freed, a fixed value outside its row's range (FitRangeText), a loss's scale without a loss or
// not positive and finite, fewer points than free parameters, or one voltage only; and when
// Proceed stops it. A result that would hold a value, an RMSE or a standard error that is not
// finite where it should be is not converged, with the reason in Problem; so is one where Ceres
// fails.
TFitResult FitCurve(const TFitRequest& request);

}  // namespace ketrano
