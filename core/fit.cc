#include "core/fit.h"

#include <ceres/ceres.h>

#include <Eigen/Dense>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/fit_model.h"
#include "core/fit_objective.h"
#include "core/fit_policy.h"
#include "core/fit_problem.h"
#include "core/fit_scale.h"
#include "core/one_diode_fit.h"
#include "core/two_diode_fit.h"

namespace ketrano {

namespace {

// A direction of the column-scaled Jacobian with a singular value below this share of the largest
// is one the data do not determine.
constexpr double kRankTolerance = 1e-10;

std::string Text(double value) {
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return std::string(buffer, end);
}

// The value a request holds a fitted row at, if any.
const std::optional<double>& FixedValue(const TFitRequest& request, TParameterId id) {
  return request.Fixed[static_cast<std::size_t>(*FitParameterOf(id))];
}

bool Freed(const TFitRequest& request, TParameterId id) {
  return request.Freed[static_cast<std::size_t>(*FitParameterOf(id))];
}

// The given rows as requested, every other row at its start value.
TParameterValues GivenValues(const TFitRequest& request) {
  TParameterValues values;
  values[TParameterId::S] = request.S;
  values[TParameterId::T] = request.T;
  values[TParameterId::Ns] = request.Ns;
  values[TParameterId::Np] = request.Np;
  return values;
}

std::string OutsideRange(const TParameter& row, double value) {
  return std::string(row.Symbol) + " = " + Text(value) +
         " is outside the fit's range: " + FitRangeText(row);
}

// The given rows of the fit's road positive and finite and in their ranges, the points finite.
void CheckGivenAndPoints(const TFitRequest& request, const TParameterValues& given) {
  for (const TParameter& row : kParameters) {
    const double value = given[row.Id];
    if (!(row.Roads & kFitRoad) || row.FitRole != TFitRole::Given) continue;
    if (!(value > 0 && std::isfinite(value))) {
      throw EFitError(std::string(row.Symbol) + " must be positive and finite, not " +
                      Text(value));
    }
    if (!InFitRange(row, value)) throw EFitError(OutsideRange(row, value));
  }
  for (const TIVPoint& p : request.Points) {
    if (!std::isfinite(p.Voltage) || !std::isfinite(p.Current)) {
      throw EFitError("a point that is not finite: " + Text(p.Voltage) + " V, " +
                      Text(p.Current) + " A");
    }
  }
}

void CheckObjective(const TFitObjective& objective) {
  if (!objective.LossScale) return;
  if (objective.Loss == TFitLoss::None) {
    throw EFitError("a loss's scale is given without a robust loss");
  }
  const double scale = *objective.LossScale;
  if (!(scale > 0 && std::isfinite(scale))) {
    throw EFitError("the loss's scale must be positive and finite, not " + Text(scale));
  }
}

// The checks of FitCurve (fit.h), in its order, and the held values in the fit's scales: a
// parameter held unless freed stays at its start value, which `given` holds.
TFitSetup Setup(const TFitRequest& request, const TFitModel& model) {
  const TParameterValues given = GivenValues(request);
  CheckGivenAndPoints(request, given);
  const double area = CurrentArea(given);
  TFitSetup setup;
  setup.Held = ScaledValues(given);
  for (const TParameterId id : model.Variables()) {
    const TParameter& row = ParameterRow(id);
    setup.Bounds[id] = VariableBounds(row, area);
    const std::optional<double>& fixed = FixedValue(request, id);
    if (fixed && Freed(request, id)) {
      throw EFitError(std::string(row.Symbol) + " is both fixed and freed");
    }
    setup.Free[id] = !fixed && (row.FitRole != TFitRole::HeldUnlessFreed || Freed(request, id));
    if (setup.Free[id]) {
      ++setup.FreeCount;
      continue;
    }
    if (!fixed) continue;
    if (!InFitRange(row, *fixed)) throw EFitError("the fixed " + OutsideRange(row, *fixed));
    setup.Held[id] = ToFitScale(row.FitScale, *fixed, area);
  }
  CheckObjective(request.Objective);
  const std::size_t count = request.Points.size();
  if (count < static_cast<std::size_t>(std::max(setup.FreeCount, 1))) {
    throw EFitError(std::to_string(count) + " points are too few for " +
                    std::to_string(setup.FreeCount) + " free parameters");
  }
  setup.Sorted = request.Points;
  std::stable_sort(setup.Sorted.begin(), setup.Sorted.end(),
                   [](const TIVPoint& a, const TIVPoint& b) { return a.Voltage < b.Voltage; });
  if (setup.Sorted.front().Voltage == setup.Sorted.back().Voltage) {
    throw EFitError("the points have one voltage only");
  }
  return setup;
}

// The model's starts, or the request's own start with the given and the held values in place.
std::vector<TScaledValues> Starts(const TFitRequest& request, const TFitModel& model,
                                  const TFitSetup& setup) {
  if (!request.Start) return model.Starts(setup.Sorted, setup.Held, setup.Free);
  TParameterValues start = request.Start->Values;
  const TParameterValues given = GivenValues(request);
  for (const TParameter& row : kParameters) {
    if (row.FitRole == TFitRole::Given) start[row.Id] = given[row.Id];
  }
  TScaledValues cell = ScaledValues(start);
  for (const TParameter& row : kParameters) {
    if (!setup.Free[row.Id]) cell[row.Id] = setup.Held[row.Id];
  }
  return {cell};
}

// The cell as reported: the given rows as given, the held values as given, the others from the
// fit.
TParameterValues ReportedCell(const TFitRequest& request, const TFitModel& model,
                              const TScaledValues& fitted) {
  TParameterValues cell = GivenValues(request);
  const double area = CurrentArea(cell);
  for (const TParameterId id : model.Variables()) {
    const double value = FromFitScale(ParameterRow(id).FitScale, fitted[id], area);
    cell[id] = FixedValue(request, id).value_or(value);
  }
  return cell;
}

// At a cell: the sum of squared current residuals [A^2], and the objective's residuals and the
// Jacobian of the free variables' columns (in the order of the model's Variables()), each row
// weighted by the root of the loss's weight rho'(r^2), and the indices of the points whose
// residual lies beyond the loss's scale.
struct TJacobianAtCell {
  long double SumOfSquares = 0;           // of the current residuals [A^2]
  long double ObjectiveSumOfSquares = 0;  // of the weighted objective's residuals
  Eigen::MatrixXd Jacobian;
  std::vector<std::size_t> DownWeighted;
};
TJacobianAtCell JacobianAt(const TFitContext& fit, std::span<const TIVPoint> points,
                           const TScaledValues& cell, double lossScale) {
  const std::span<const TParameterId> variables = fit.Model.Variables();
  const std::size_t count = points.size();
  std::vector<double> currents(count);
  std::vector<std::vector<double>> columns(variables.size(), std::vector<double>(count));
  std::vector<double*> slopes;
  for (std::vector<double>& column : columns) slopes.push_back(column.data());
  fit.Model.Currents(cell, points, currents.data(), slopes.data());
  const bool absolute = fit.Form.Residuals() == TFitResiduals::Absolute;
  TJacobianAtCell at;
  at.Jacobian.resize(static_cast<Eigen::Index>(count), fit.Setup.FreeCount);
  for (std::size_t i = 0; i < count; ++i) {
    const long double r = static_cast<long double>(currents[i]) - points[i].Current;
    at.SumOfSquares += r * r;
    const TResidualForm::TResidual objective = fit.Form.Of(currents[i], points[i].Current);
    double rowScale = absolute ? 1 : objective.Slope;  // d residual / d current
    if (fit.Loss != nullptr) {
      double rho[3];
      fit.Loss->Evaluate(objective.Value * objective.Value, rho);
      rowScale *= std::sqrt(rho[1]);
      const long double influence = static_cast<long double>(rho[1]) * objective.Value;
      at.ObjectiveSumOfSquares += influence * influence;
      if (std::fabs(objective.Value) > lossScale) at.DownWeighted.push_back(i);
    } else {
      at.ObjectiveSumOfSquares += absolute ? r * r
                                           : static_cast<long double>(objective.Value) *
                                                 objective.Value;
    }
    Eigen::Index column = 0;
    for (std::size_t j = 0; j < variables.size(); ++j) {
      if (!fit.Setup.Free[variables[j]]) continue;
      at.Jacobian(static_cast<Eigen::Index>(i), column++) =
          rowScale == 1 ? columns[j][i] : rowScale * columns[j][i];
    }
  }
  return at;
}

// The standard errors of the free variables from the column-scaled Jacobian's singular value
// decomposition; +inf for a variable that takes part in a direction with a negligible singular
// value, which the data leave undetermined.
TPerParameter<double> VariableErrors(const TFitContext& fit, const TJacobianAtCell& at,
                                     Eigen::Index dof) {
  const TFitSetup& setup = fit.Setup;
  TPerParameter<double> errors;
  for (const TParameterId id : fit.Model.Variables()) errors[id] = HUGE_VAL;
  const Eigen::MatrixXd& jacobian = at.Jacobian;
  if (setup.FreeCount == 0 || !jacobian.allFinite()) return errors;
  const Eigen::VectorXd norms = jacobian.colwise().norm();
  Eigen::MatrixXd scaled = jacobian;
  for (Eigen::Index j = 0; j < setup.FreeCount; ++j) {
    if (norms(j) > 0) scaled.col(j) /= norms(j);
  }
  const Eigen::JacobiSVD<Eigen::MatrixXd> svd(scaled, Eigen::ComputeThinV);
  const Eigen::VectorXd& sigma = svd.singularValues();
  const Eigen::MatrixXd& v = svd.matrixV();
  const double variance =
      dof > 0 ? static_cast<double>(at.ObjectiveSumOfSquares) / static_cast<double>(dof) : 0;
  Eigen::Index column = 0;
  for (const TParameterId id : fit.Model.Variables()) {
    if (!setup.Free[id]) continue;
    double share = 0;  // diagonal of (scaled^T scaled)^-1
    bool determined = norms(column) > 0;
    for (Eigen::Index k = 0; k < sigma.size() && determined; ++k) {
      if (sigma(k) <= kRankTolerance * sigma(0)) {
        determined = std::fabs(v(column, k)) <= 1e-3;
      } else {
        share += v(column, k) * v(column, k) / (sigma(k) * sigma(k));
      }
    }
    if (determined) errors[id] = std::sqrt(variance * share) / norms(column);
    ++column;
  }
  return errors;
}

// The RMSE, standard errors, undetermined parameters and down-weighted points of the reported
// cell, so that they hold for its texts; the standard errors in the parameters' units (the
// linearisation of each change of variables).
void AddStandardErrors(TFitResult& result, const TFitContext& fit,
                       std::span<const TIVPoint> points, const TParameterValues& cell,
                       const TScaledValues& fitted) {
  const double lossScale = result.Objective.LossScale.value_or(HUGE_VAL);
  const TJacobianAtCell at = JacobianAt(fit, points, ScaledValues(cell), lossScale);
  const auto count = static_cast<long double>(points.size());
  result.Rmse = static_cast<double>(std::sqrt(at.SumOfSquares / count));
  result.DownWeighted = at.DownWeighted;
  const Eigen::Index dof = static_cast<Eigen::Index>(points.size()) - fit.Setup.FreeCount;
  const TPerParameter<double> errors = VariableErrors(fit, at, dof);
  for (const TParameterId id : fit.Model.Variables()) {
    if (!fit.Setup.Free[id]) continue;
    const TFitScale scale = ParameterRow(id).FitScale;
    const double error = ValueError(scale, errors[id], fitted[id], cell[id], CurrentArea(cell));
    const TFitParameter parameter = *FitParameterOf(id);
    const bool singular = error == HUGE_VAL;
    if (dof > 0 || singular) result.StandardErrors[static_cast<std::size_t>(parameter)] = error;
    if (singular || !(error < std::fabs(cell[id]))) result.Undetermined.push_back(parameter);
  }
}

// Why a result cannot count as converged although the solver converged: a fitted value that is
// not finite (Rsh may be infinite: no shunt), an RMSE that is not finite, or a standard error
// that is not a number or below 0. Absent when there is none.
std::optional<std::string> NonFiniteProblem(const TFitResult& result, const TFitModel& model) {
  for (const TParameterId id : model.Variables()) {
    const double value = result.Values[id];
    if (std::isnan(value) || (std::isinf(value) && id != TParameterId::Rsh)) {
      return "the fit ended at " + std::string(ParameterRow(id).Symbol) + " = " + Text(value);
    }
    const std::optional<double>& error =
        result.StandardErrors[static_cast<std::size_t>(*FitParameterOf(id))];
    if (error && !(*error >= 0)) {
      return "the standard error of " + std::string(ParameterRow(id).Symbol) + " came out as " +
             Text(*error);
    }
  }
  if (!std::isfinite(result.Rmse)) return "the fitted cell's RMSE is " + Text(result.Rmse);
  return std::nullopt;
}

std::unique_ptr<ceres::LossFunction> LossFunction(TFitLoss loss, double scale) {
  switch (loss) {
    case TFitLoss::Huber:
      return std::make_unique<ceres::HuberLoss>(scale);
    case TFitLoss::Cauchy:
      return std::make_unique<ceres::CauchyLoss>(scale);
    case TFitLoss::None:
      break;
  }
  return nullptr;
}

}  // namespace

TFitResult FitModel(const TFitRequest& request, const TFitModel& model) {
  const TFitSetup setup = Setup(request, model);
  const TResidualForm form(request.Objective.Residuals, request.Points);
  TFitResult result;
  result.Objective = request.Objective;
  if (request.Objective.Loss != TFitLoss::None) {
    result.Objective.LossScale = request.Objective.LossScale.value_or(form.DefaultLossScale());
  }
  const std::unique_ptr<ceres::LossFunction> loss =
      LossFunction(request.Objective.Loss, result.Objective.LossScale.value_or(0));
  const TFitContext fit{model, setup, form, loss.get(), request.Proceed};
  const TRun best =
      SearchOptimum(fit, request.Points, Starts(request, model, setup), !request.Start);
  result.Points = static_cast<int>(request.Points.size());
  result.Iterations = best.Iterations;
  result.Converged = best.Converged;
  result.Problem = best.Problem;
  const TParameterValues cell = ReportedCell(request, model, best.Cell);
  result.Cell = cell.Cell();
  result.Values = cell;
  AddStandardErrors(result, fit, request.Points, cell, best.Cell);
  if (result.Converged) {
    if (std::optional<std::string> problem = NonFiniteProblem(result, model)) {
      result.Converged = false;
      result.Problem = std::move(*problem);
    }
  }
  return result;
}

TScaledValues FitFromStarts(const TFitModel& model, const std::vector<TIVPoint>& sorted,
                            const TScaledValues& held, const TParameterMask& free,
                            const std::function<bool()>& proceed) {
  TFitSetup setup;
  setup.Held = held;
  for (const TParameterId id : model.Variables()) {
    setup.Free[id] = free[id];
    setup.FreeCount += free[id];
    setup.Bounds[id] = VariableBounds(ParameterRow(id), CurrentArea(held));
  }
  setup.Sorted = sorted;
  const TResidualForm form(TFitResiduals::Absolute, sorted);
  const TFitContext fit{model, setup, form, nullptr, proceed};
  return SearchOptimum(fit, sorted, model.Starts(sorted, held, setup.Free), false).Cell;
}

TFitResult FitCurve(const TFitRequest& request) {
  const TDiodeModelRow& model = DiodeModelRow(request.Model);
  for (const TParameterId id : kFittedRows) {
    const auto j = static_cast<std::size_t>(*FitParameterOf(id));
    if ((request.Fixed[j] || request.Freed[j]) && !TakesParameter(request.Model, id)) {
      throw EFitError(std::string(model.Description) + " has no parameter " +
                      std::string(ParameterRow(id).Symbol) + " to " +
                      (request.Fixed[j] ? "fix" : "free"));
    }
  }
  switch (request.Model) {
    case TDiodeModel::TwoDiode:
      return FitModel(request, TTwoDiodeFit());
    case TDiodeModel::OneDiode:
      break;
  }
  return FitModel(request, TOneDiodeFit());
}

}  // namespace ketrano
