#include "core/fit_problem.h"

#include <ceres/ceres.h>

#include <algorithm>
#include <cmath>

namespace ketrano {

namespace {

constexpr int kMaxIterations = 200;  // per solve
// Relative changes of the cost and of the parameters, and a gradient, below which Ceres stops:
// near the rounding of double arithmetic, so that the optimum is reached as closely as the
// residuals allow.
constexpr double kFunctionTolerance = 1e-15;
constexpr double kParameterTolerance = 1e-14;
constexpr double kGradientTolerance = 1e-16;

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

// The weight rho'(r^2) a loss gives a squared residual; 1 without a loss.
double LossWeight(const ceres::LossFunction* loss, double square) {
  if (loss == nullptr) return 1;
  double rho[3];
  loss->Evaluate(square, rho);
  return rho[1];
}

}  // namespace

// The residuals of the objective for a span of points, with the model's analytic derivatives,
// for one parameter block of one value per variable, in the order of the model's Variables().
class TCurveCost final : public ceres::CostFunction {
 public:
  TCurveCost(const TFitModel& model, std::span<const TIVPoint> points, const TScaledValues& held,
             const TResidualForm& form)
      : Model_(model), Points_(points), Held_(held), Form_(form) {
    set_num_residuals(static_cast<int>(points.size()));
    mutable_parameter_block_sizes()->assign(model.Variables().size(), 1);
  }

  bool Evaluate(double const* const* parameters, double* residuals,
                double** jacobians) const override {
    TScaledValues cell = Held_;
    const std::span<const TParameterId> variables = Model_.Variables();
    for (std::size_t j = 0; j < variables.size(); ++j) cell[variables[j]] = parameters[j][0];
    bool finite = Model_.Currents(cell, Points_, residuals, jacobians);
    if (Form_.Residuals() == TFitResiduals::Absolute) {
      for (std::size_t i = 0; i < Points_.size(); ++i) {
        residuals[i] -= Points_[i].Current;
        finite = finite && std::isfinite(residuals[i]);
      }
      return finite;
    }
    for (std::size_t i = 0; i < Points_.size(); ++i) {
      const TResidualForm::TResidual r = Form_.Of(residuals[i], Points_[i].Current);
      residuals[i] = r.Value;
      finite = finite && std::isfinite(r.Value) && std::isfinite(r.Slope);
      if (jacobians == nullptr) continue;
      for (std::size_t j = 0; j < variables.size(); ++j) {
        if (jacobians[j] != nullptr) jacobians[j][i] *= r.Slope;
      }
    }
    return finite;
  }

  std::span<const TParameterId> Variables() const { return Model_.Variables(); }

 private:
  const TFitModel& Model_;
  std::span<const TIVPoint> Points_;
  TScaledValues Held_;
  const TResidualForm& Form_;
};

TFitProblem::TFitProblem(const TFitModel& model, std::span<const TIVPoint> points,
                         const TScaledValues& held, const TFitBounds& bounds,
                         const TResidualForm& form, const ceres::LossFunction* loss)
    : Model_(model), Points_(points), Bounds_(bounds), Loss_(loss) {
  if (loss == nullptr) {
    Costs_.push_back(std::make_unique<TCurveCost>(model, points, held, form));
    return;
  }
  for (std::size_t i = 0; i < points.size(); ++i) {
    Costs_.push_back(std::make_unique<TCurveCost>(model, points.subspan(i, 1), held, form));
  }
}

TFitProblem::~TFitProblem() = default;

TRun TFitProblem::SolveOnce(const TScaledValues& start, const TParameterMask& free) const {
  TRun run;
  run.Cell = start;
  ceres::Problem::Options problemOptions;
  problemOptions.cost_function_ownership = ceres::DO_NOT_TAKE_OWNERSHIP;
  problemOptions.loss_function_ownership = ceres::DO_NOT_TAKE_OWNERSHIP;
  ceres::Problem problem(problemOptions);
  std::vector<double*> blocks;
  for (const TParameterId id : Model_.Variables()) blocks.push_back(&run.Cell[id]);
  // Ceres takes a loss as non-const, and only evaluates it.
  auto* loss = const_cast<ceres::LossFunction*>(Loss_);
  for (const std::unique_ptr<TCurveCost>& cost : Costs_) {
    problem.AddResidualBlock(cost.get(), loss, blocks);
  }
  for (const TParameterId id : Model_.Variables()) {
    if (!free[id]) {
      problem.SetParameterBlockConstant(&run.Cell[id]);
      continue;
    }
    if (std::isfinite(Bounds_[id].Lower)) {
      problem.SetParameterLowerBound(&run.Cell[id], 0, Bounds_[id].Lower);
    }
    if (std::isfinite(Bounds_[id].Upper)) {
      problem.SetParameterUpperBound(&run.Cell[id], 0, Bounds_[id].Upper);
    }
  }
  if (!std::isfinite(Cost(start))) {
    run.Problem = "the model's current is not finite at the start";
    return run;
  }
  ceres::Solver::Summary summary;
  ceres::Solve(SolverOptions(), &problem, &summary);
  run.Iterations = std::max(summary.num_successful_steps, 0) +
                   std::max(summary.num_unsuccessful_steps, 0);
  run.Converged = summary.termination_type == ceres::CONVERGENCE;
  if (summary.termination_type == ceres::NO_CONVERGENCE) {
    run.Problem = "no convergence in " + std::to_string(kMaxIterations) + " iterations";
  } else if (!run.Converged) {
    run.Problem = "the solver stopped where the model's current is not finite";
  }
  run.Cost = summary.IsSolutionUsable() ? summary.final_cost : HUGE_VAL;
  if (!std::isfinite(run.Cost)) run.Converged = false;
  return run;
}

double TFitProblem::Cost(const TScaledValues& cell) const {
  const std::span<const TParameterId> variables = Model_.Variables();
  std::vector<const double*> parameters;
  for (const TParameterId id : variables) parameters.push_back(&cell[id]);
  double cost = 0;
  std::vector<double> residuals;
  for (const std::unique_ptr<TCurveCost>& block : Costs_) {
    residuals.resize(static_cast<std::size_t>(block->num_residuals()));
    if (!block->Evaluate(parameters.data(), residuals.data(), nullptr)) return HUGE_VAL;
    double square = 0;
    for (const double r : residuals) square += r * r;
    if (Loss_ == nullptr) {
      cost += square / 2;
    } else {
      double rho[3];
      Loss_->Evaluate(square, rho);
      cost += rho[0] / 2;
    }
  }
  return std::isfinite(cost) ? cost : HUGE_VAL;
}

// d cost / d variable for every variable at the cell (cost: half the robustified sum of
// squares), and the diagonal of the Gauss-Newton Hessian J^T W J (W the loss's weights).
struct TFitProblem::TGradient {
  TPerParameter<double> Slope;
  TPerParameter<double> Curvature;
};

TFitProblem::TGradient TFitProblem::Gradient(const TScaledValues& cell) const {
  const std::span<const TParameterId> variables = Model_.Variables();
  std::vector<const double*> parameters;
  for (const TParameterId id : variables) parameters.push_back(&cell[id]);
  TGradient gradient;
  for (const std::unique_ptr<TCurveCost>& block : Costs_) {
    const auto size = static_cast<std::size_t>(block->num_residuals());
    std::vector<double> residuals(size);
    std::vector<std::vector<double>> columns(variables.size(), std::vector<double>(size));
    std::vector<double*> jacobians;
    for (std::vector<double>& column : columns) jacobians.push_back(column.data());
    if (!block->Evaluate(parameters.data(), residuals.data(), jacobians.data())) return {};
    double square = 0;
    for (const double r : residuals) square += r * r;
    const double weight = LossWeight(Loss_, square);
    for (std::size_t j = 0; j < variables.size(); ++j) {
      for (std::size_t i = 0; i < size; ++i) {
        gradient.Slope[variables[j]] += weight * residuals[i] * columns[j][i];
        gradient.Curvature[variables[j]] += weight * columns[j][i] * columns[j][i];
      }
    }
  }
  return gradient;
}

// Ceres projects its steps onto the bounds, and once a variable rests on its bound the others
// creep toward their optimum over many short steps and may stop short of it; a variable on its
// bound may also stay there when the optimum lies inside, because every step that would move it
// in is projected back. So the variables found on their bounds are then held there and the
// others solved again, an unconstrained problem that converges as fast as any; a held variable
// whose gradient points into the interior (the cost falls as it leaves its bound) is freed
// again, from the Newton step along it (-slope / curvature) within its bounds, and the round
// repeated. A start whose variables already rest on their bounds (the end of an earlier run)
// holds them there from the first run on.
TRun TFitProblem::Solve(const TScaledValues& from, const TParameterMask& free) const {
  const std::span<const TParameterId> variables = Model_.Variables();
  TScaledValues start = from;  // within the bounds, which Ceres requires of a start
  for (const TParameterId id : variables) {
    if (free[id]) start[id] = std::clamp(start[id], Bounds_[id].Lower, Bounds_[id].Upper);
  }
  const auto onBound = [&](const TScaledValues& cell, TParameterId id) {
    return cell[id] == Bounds_[id].Lower || cell[id] == Bounds_[id].Upper;
  };
  TParameterMask held;  // free variables held on their bounds in the last run
  for (const TParameterId id : variables) held[id] = free[id] && onBound(start, id);
  const auto rest = [&] {
    TParameterMask mask = free;
    for (const TParameterId id : variables) mask[id] = free[id] && !held[id];
    return mask;
  };
  TRun run = SolveOnce(start, rest());
  for (std::size_t round = 0; round < variables.size() && run.Converged; ++round) {
    // Released: held in the last run, with the cost falling into the interior. Newly held: free
    // in the last run, and ended on a bound.
    bool changed = false;
    if (held != TParameterMask{}) {
      const TGradient gradient = Gradient(run.Cell);
      for (const TParameterId id : variables) {
        const double slope = gradient.Slope[id], curvature = gradient.Curvature[id];
        const bool atLower = run.Cell[id] == Bounds_[id].Lower;
        if (held[id] && curvature > 0 && (atLower ? slope < 0 : slope > 0)) {
          held[id] = false;
          changed = true;
          run.Cell[id] = std::clamp(run.Cell[id] - slope / curvature, Bounds_[id].Lower,
                                    Bounds_[id].Upper);
        }
      }
    }
    for (const TParameterId id : variables) {
      if (free[id] && !held[id] && onBound(run.Cell, id)) held[id] = changed = true;
    }
    if (!changed) break;
    TRun next = SolveOnce(run.Cell, rest());
    next.Iterations += run.Iterations;
    if (!(next.Cost <= run.Cost)) break;
    run = std::move(next);
  }
  return run;
}

}  // namespace ketrano
