#include "core/fit.h"

#include <ceres/ceres.h>
#include <glog/logging.h>

#include <Eigen/Dense>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/fit_model.h"
#include "core/fit_scale.h"
#include "core/one_diode_fit.h"
#include "core/two_diode_fit.h"

namespace ketrano {

namespace {

constexpr int kMaxIterations = 200;  // per start
// Curves of more points than this compare their starts on a subset of this many (FitModel).
constexpr std::size_t kScoutPoints = 100;
constexpr std::size_t kFinalists = 2;
// Relative changes of the cost and of the parameters, and a gradient, below which Ceres stops:
// near the rounding of double arithmetic, so that the optimum is reached as closely as the
// residuals allow.
constexpr double kFunctionTolerance = 1e-15;
constexpr double kParameterTolerance = 1e-14;
constexpr double kGradientTolerance = 1e-16;
// A direction of the column-scaled Jacobian with a singular value below this share of the largest
// is one the data do not determine.
constexpr double kRankTolerance = 1e-10;

std::string Text(double value) {
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return std::string(buffer, end);
}

// The lower bound of a row's fit variable; -inf for one without (ln Io).
double LowerBound(TParameterId id) { return ParameterRow(id).FitLowerBound.value_or(-HUGE_VAL); }

// The residuals I(V_i) - I_i of a model, with its analytic derivatives, for one parameter block
// of one value per variable, in the order of the model's Variables().
class TCurveCost final : public ceres::CostFunction {
 public:
  // `held` gives the model the rows that are not variables (S, T).
  TCurveCost(const TFitModel& model, std::span<const TIVPoint> points, const TScaledValues& held)
      : Model_(model), Points_(points), Held_(held) {
    set_num_residuals(static_cast<int>(points.size()));
    mutable_parameter_block_sizes()->assign(model.Variables().size(), 1);
  }

  bool Evaluate(double const* const* parameters, double* residuals,
                double** jacobians) const override {
    TScaledValues cell = Held_;
    const std::span<const TParameterId> variables = Model_.Variables();
    for (std::size_t j = 0; j < variables.size(); ++j) cell[variables[j]] = parameters[j][0];
    bool finite = Model_.Currents(cell, Points_, residuals, jacobians);
    for (std::size_t i = 0; i < Points_.size(); ++i) {
      residuals[i] -= Points_[i].Current;
      finite = finite && std::isfinite(residuals[i]);
    }
    return finite;
  }

  const TFitModel& Model() const { return Model_; }

 private:
  const TFitModel& Model_;
  std::span<const TIVPoint> Points_;
  TScaledValues Held_;
};

struct TRun {
  TScaledValues Cell;
  double Cost = HUGE_VAL;  // Ceres' cost: half the sum of squares [A^2]
  int Iterations = 0;
  bool Converged = false;
  std::string Problem;
};

// Ceres tells of trouble it recovers from (a line search along a bound that cannot interpolate,
// say) through glog, which writes to stderr; the fit reports its own outcome, so glog is told
// once to keep quiet below FATAL. Safe from any thread: a function-local static.
void QuietenCeres() {
  static const bool quiet = [] {
    FLAGS_minloglevel = google::GLOG_FATAL;
    return true;
  }();
  static_cast<void>(quiet);
}

// The run with the lowest cost. Runs that reach the same minimum differ in the last digits of
// their cost; a later one counts as lower only beyond that, so that the earliest start wins a
// tie (and its fewer iterations are reported).
constexpr double kTieTolerance = 1e-12;  // relative

std::size_t Best(const std::vector<TRun>& runs) {
  std::size_t best = 0;
  for (std::size_t k = 1; k < runs.size(); ++k) {
    if (runs[k].Cost < runs[best].Cost * (1 - kTieTolerance)) best = k;
  }
  return best;
}

// Asks the request's Proceed after every step; iteration 0 is a start's first evaluation.
class TProceedCallback final : public ceres::IterationCallback {
 public:
  explicit TProceedCallback(const std::function<bool()>& proceed) : Proceed_(proceed) {}
  ceres::CallbackReturnType operator()(const ceres::IterationSummary& summary) override {
    if (summary.iteration == 0 || !Proceed_ || Proceed_()) return ceres::SOLVER_CONTINUE;
    return ceres::SOLVER_ABORT;
  }

 private:
  const std::function<bool()>& Proceed_;
};

ceres::Solver::Options SolverOptions() {
  ceres::Solver::Options options;
  options.linear_solver_type = ceres::DENSE_QR;
  options.num_threads = 1;
  options.max_num_iterations = kMaxIterations;
  options.function_tolerance = kFunctionTolerance;
  options.parameter_tolerance = kParameterTolerance;
  options.gradient_tolerance = kGradientTolerance;
  options.logging_type = ceres::SILENT;
  options.minimizer_progress_to_stdout = false;
  return options;
}

// One run of Ceres from `start` with the variables not in `free` held.
TRun SolveOnce(TCurveCost& cost, const TScaledValues& start, const TParameterMask& free,
               const std::function<bool()>& proceed) {
  TRun run;
  run.Cell = start;
  ceres::Problem::Options problemOptions;
  problemOptions.cost_function_ownership = ceres::DO_NOT_TAKE_OWNERSHIP;
  ceres::Problem problem(problemOptions);
  std::vector<double*> blocks;
  for (const TParameterId id : cost.Model().Variables()) blocks.push_back(&run.Cell[id]);
  problem.AddResidualBlock(&cost, nullptr, blocks);
  for (const TParameterId id : cost.Model().Variables()) {
    if (!free[id]) {
      problem.SetParameterBlockConstant(&run.Cell[id]);
    } else if (const std::optional<double> bound = ParameterRow(id).FitLowerBound) {
      problem.SetParameterLowerBound(&run.Cell[id], 0, *bound);
    }
  }
  ceres::Solver::Options options = SolverOptions();
  TProceedCallback callback(proceed);
  options.callbacks.push_back(&callback);
  ceres::Solver::Summary summary;
  ceres::Solve(options, &problem, &summary);
  // Only a callback ends a solve as USER_FAILURE.
  if (summary.termination_type == ceres::USER_FAILURE) {
    throw EFitError(std::string(kFitStoppedMessage));
  }
  run.Iterations = summary.num_successful_steps + summary.num_unsuccessful_steps;
  run.Converged = summary.termination_type == ceres::CONVERGENCE;
  if (summary.termination_type == ceres::NO_CONVERGENCE) {
    run.Problem = "no convergence in " + std::to_string(kMaxIterations) + " iterations";
  } else if (!run.Converged) {
    run.Problem = summary.message;
  }
  run.Cost = summary.IsSolutionUsable() ? summary.final_cost : HUGE_VAL;
  if (!std::isfinite(run.Cost)) run.Converged = false;
  return run;
}

// d cost / d variable for every variable at the cell (cost: half the sum of squares), and the
// diagonal of the Gauss-Newton Hessian J^T J.
struct TGradient {
  TPerParameter<double> Slope;
  TPerParameter<double> Curvature;
};
TGradient Gradient(const TCurveCost& cost, const TScaledValues& cell) {
  const auto size = static_cast<std::size_t>(cost.num_residuals());
  const std::span<const TParameterId> variables = cost.Model().Variables();
  std::vector<double> residuals(size);
  std::vector<std::vector<double>> columns(variables.size(), std::vector<double>(size));
  std::vector<const double*> parameters;
  std::vector<double*> jacobians;
  for (std::size_t j = 0; j < variables.size(); ++j) {
    parameters.push_back(&cell[variables[j]]);
    jacobians.push_back(columns[j].data());
  }
  TGradient gradient;
  if (!cost.Evaluate(parameters.data(), residuals.data(), jacobians.data())) return gradient;
  for (std::size_t j = 0; j < variables.size(); ++j) {
    for (std::size_t i = 0; i < size; ++i) {
      gradient.Slope[variables[j]] += residuals[i] * columns[j][i];
      gradient.Curvature[variables[j]] += columns[j][i] * columns[j][i];
    }
  }
  return gradient;
}

// Ceres projects its steps onto the bounds, and once a variable rests on its bound the others
// creep toward their optimum over many short steps and may stop short of it; a variable on its
// bound may also stay there when the optimum lies inside, because every step that would move it
// in is projected back. So the variables found on their bounds are then held there and the
// others solved again, an unconstrained problem that converges as fast as any; a held variable
// whose gradient points into the interior (the cost falls as it rises) is freed again, from the
// Newton step along it (-slope / curvature) inside its bound, and the round repeated.
// A start whose variables already rest on their bounds (the end of an earlier run) holds them
// there from the first run on.
TRun Solve(TCurveCost& cost, const TScaledValues& start, const TParameterMask& free,
           const std::function<bool()>& proceed) {
  const std::span<const TParameterId> variables = cost.Model().Variables();
  TParameterMask held;  // free variables held on their bounds in the last run
  for (const TParameterId id : variables) held[id] = free[id] && start[id] == LowerBound(id);
  const auto rest = [&] {
    TParameterMask mask = free;
    for (const TParameterId id : variables) mask[id] = free[id] && !held[id];
    return mask;
  };
  TRun run = SolveOnce(cost, start, rest(), proceed);
  for (std::size_t round = 0; round < variables.size() && run.Converged; ++round) {
    // Released: held in the last run, with the cost falling into the interior. Newly held: free
    // in the last run, and ended on the bound.
    bool changed = false;
    if (held != TParameterMask{}) {
      const TGradient gradient = Gradient(cost, run.Cell);
      for (const TParameterId id : variables) {
        if (held[id] && gradient.Slope[id] < 0 && gradient.Curvature[id] > 0) {
          held[id] = false;
          changed = true;
          run.Cell[id] = LowerBound(id) - gradient.Slope[id] / gradient.Curvature[id];
        }
      }
    }
    for (const TParameterId id : variables) {
      if (free[id] && !held[id] && run.Cell[id] == LowerBound(id)) held[id] = changed = true;
    }
    if (!changed) break;
    TRun next = SolveOnce(cost, run.Cell, rest(), proceed);
    next.Iterations += run.Iterations;
    if (!(next.Cost <= run.Cost)) break;
    run = std::move(next);
  }
  return run;
}

// The request after its checks, in the fit's scales.
struct TFitSetup {
  // The given rows (S, T, Ns, Np) as requested and the held variables at their values; the free
  // variables' entries are the starts' to fill.
  TScaledValues Held;
  TParameterMask Free;  // the variables the fit moves
  int FreeCount = 0;
  std::vector<TIVPoint> Sorted;  // the points in voltage order, equal voltages as given
};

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

// The given rows of the fit's road positive and finite, the points finite.
void CheckGivenAndPoints(const TFitRequest& request, const TParameterValues& given) {
  for (const TParameter& row : kParameters) {
    const double value = given[row.Id];
    if (!(row.Roads & kFitRoad) || row.FitRole != TFitRole::Given) continue;
    if (!(value > 0 && std::isfinite(value))) {
      throw EFitError(std::string(row.Symbol) + " must be positive and finite, not " +
                      Text(value));
    }
  }
  for (const TIVPoint& p : request.Points) {
    if (!std::isfinite(p.Voltage) || !std::isfinite(p.Current)) {
      throw EFitError("a point that is not finite: " + Text(p.Voltage) + " V, " +
                      Text(p.Current) + " A");
    }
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
    if (!InFitRange(row, *fixed, area)) {
      throw EFitError("the fixed " + std::string(row.Symbol) + " = " + Text(*fixed) +
                      " is outside the fit's range: " + std::string(row.FitRange));
    }
    setup.Held[id] = ToFitScale(row.FitScale, *fixed, area);
  }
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

// Long curves: the starts are compared on every k-th point in voltage order (at most
// kScoutPoints of them), and only the best kFinalists go on to the whole curve, from where they
// ended. Their basins are the same, and most of the iterations run on the short curve.
TRun ScoutAndFinish(const TFitModel& model, const TFitSetup& setup,
                    const std::vector<TIVPoint>& points,
                    const std::vector<TScaledValues>& starts,
                    const std::function<bool()>& proceed) {
  const std::size_t count = points.size();
  const std::size_t stride = (count + kScoutPoints - 1) / kScoutPoints;
  std::vector<TIVPoint> scout;
  for (std::size_t i = 0; i < count; i += stride) scout.push_back(setup.Sorted[i]);
  TCurveCost scoutCost(model, scout, setup.Held);
  TCurveCost cost(model, points, setup.Held);
  TCurveCost& first = stride > 1 ? scoutCost : cost;
  std::vector<TRun> runs;
  for (const TScaledValues& start : starts) {
    runs.push_back(setup.FreeCount > 0 ? Solve(first, start, setup.Free, proceed)
                                       : TRun{start, 0, 0, true, {}});
  }
  if (stride > 1) {
    std::vector<TRun> finalists;
    while (finalists.size() < kFinalists && !runs.empty()) {
      const auto chosen = runs.begin() + static_cast<std::ptrdiff_t>(Best(runs));
      TRun run = Solve(cost, chosen->Cell, setup.Free, proceed);
      run.Iterations += chosen->Iterations;
      finalists.push_back(std::move(run));
      runs.erase(chosen);
    }
    runs = std::move(finalists);
  }
  return runs[Best(runs)];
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

// The sum of squared residuals [A^2] and the Jacobian of the free variables' columns, in the
// order of the model's Variables(), for a cell.
struct TJacobianAtCell {
  long double SumOfSquares = 0;
  Eigen::MatrixXd Jacobian;
};
TJacobianAtCell JacobianAt(const TFitModel& model, const TFitSetup& setup,
                           const std::vector<TIVPoint>& points, const TScaledValues& cell) {
  const std::span<const TParameterId> variables = model.Variables();
  const std::size_t count = points.size();
  std::vector<double> currents(count);
  std::vector<std::vector<double>> columns(variables.size(), std::vector<double>(count));
  std::vector<double*> slopes;
  for (std::vector<double>& column : columns) slopes.push_back(column.data());
  model.Currents(cell, points, currents.data(), slopes.data());
  TJacobianAtCell at;
  at.Jacobian.resize(static_cast<Eigen::Index>(count), setup.FreeCount);
  for (std::size_t i = 0; i < count; ++i) {
    const long double r = static_cast<long double>(currents[i]) - points[i].Current;
    at.SumOfSquares += r * r;
    Eigen::Index column = 0;
    for (std::size_t j = 0; j < variables.size(); ++j) {
      if (!setup.Free[variables[j]]) continue;
      at.Jacobian(static_cast<Eigen::Index>(i), column++) = columns[j][i];
    }
  }
  return at;
}

// The standard errors of the free variables from the column-scaled Jacobian's singular value
// decomposition; +inf for a variable that takes part in a direction with a negligible singular
// value, which the data leave undetermined.
TPerParameter<double> VariableErrors(const TFitModel& model, const TFitSetup& setup,
                                     const TJacobianAtCell& at, Eigen::Index dof) {
  TPerParameter<double> errors;
  for (const TParameterId id : model.Variables()) errors[id] = HUGE_VAL;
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
      dof > 0 ? static_cast<double>(at.SumOfSquares) / static_cast<double>(dof) : 0;
  Eigen::Index column = 0;
  for (const TParameterId id : model.Variables()) {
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

// The RMSE, standard errors and undetermined parameters of the reported cell, so that they hold
// for its texts; the standard errors in the parameters' units (the linearisation of each change
// of variables).
void AddStandardErrors(TFitResult& result, const TFitModel& model, const TFitSetup& setup,
                       const std::vector<TIVPoint>& points, const TParameterValues& cell,
                       const TScaledValues& fitted) {
  const TJacobianAtCell at = JacobianAt(model, setup, points, ScaledValues(cell));
  const auto count = static_cast<long double>(points.size());
  result.Rmse = static_cast<double>(std::sqrt(at.SumOfSquares / count));
  const Eigen::Index dof = static_cast<Eigen::Index>(points.size()) - setup.FreeCount;
  const TPerParameter<double> errors = VariableErrors(model, setup, at, dof);
  for (const TParameterId id : model.Variables()) {
    if (!setup.Free[id]) continue;
    const TFitScale scale = ParameterRow(id).FitScale;
    const double error = ValueError(scale, errors[id], fitted[id], cell[id], CurrentArea(cell));
    const TFitParameter parameter = *FitParameterOf(id);
    const bool singular = error == HUGE_VAL;
    if (dof > 0 || singular) result.StandardErrors[static_cast<std::size_t>(parameter)] = error;
    if (singular || !(error < std::fabs(cell[id]))) result.Undetermined.push_back(parameter);
  }
}

}  // namespace

TFitResult FitModel(const TFitRequest& request, const TFitModel& model) {
  QuietenCeres();
  const TFitSetup setup = Setup(request, model);
  const TRun best =
      ScoutAndFinish(model, setup, request.Points, Starts(request, model, setup), request.Proceed);
  TFitResult result;
  result.Points = static_cast<int>(request.Points.size());
  result.Iterations = best.Iterations;
  result.Converged = best.Converged;
  result.Problem = best.Problem;
  const TParameterValues cell = ReportedCell(request, model, best.Cell);
  result.Cell = cell.Cell();
  result.Values = cell;
  AddStandardErrors(result, model, setup, request.Points, cell, best.Cell);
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
  }
  setup.Sorted = sorted;
  return ScoutAndFinish(model, setup, sorted, model.Starts(sorted, held, setup.Free), proceed)
      .Cell;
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
