#include "core/fit_solve.h"

#include <ceres/ceres.h>
#include <glog/logging.h>

#include <algorithm>
#include <cmath>

#include "core/fit.h"

namespace ketrano {

namespace {

// Relative changes of the cost and of the parameters, and a gradient, below which Ceres stops:
// near the rounding of double arithmetic, so that the optimum is reached as closely as the
// residuals allow.
constexpr double kFunctionTolerance = 1e-15;
constexpr double kParameterTolerance = 1e-14;
constexpr double kGradientTolerance = 1e-16;
constexpr double kTieTolerance = 1e-12;  // relative, of a cost

void QuietenCeres() {
  // A function-local static is initialised once, whichever thread comes first.
  [[maybe_unused]] static const bool quiet = [] {
    FLAGS_minloglevel = google::GLOG_FATAL;
    return true;
  }();
}

// Asks Proceed after every step; iteration 0 is a solve's first evaluation.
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

}  // namespace

TFitSolve SolveFitProblem(ceres::Problem& problem, const std::function<bool()>& proceed) {
  QuietenCeres();
  ceres::Solver::Options options;
  options.linear_solver_type = ceres::DENSE_QR;
  options.num_threads = 1;
  options.max_num_iterations = kFitMaxIterations;
  options.function_tolerance = kFunctionTolerance;
  options.parameter_tolerance = kParameterTolerance;
  options.gradient_tolerance = kGradientTolerance;
  options.logging_type = ceres::SILENT;
  TProceedCallback callback(proceed);
  options.callbacks.push_back(&callback);
  ceres::Solver::Summary summary;
  ceres::Solve(options, &problem, &summary);
  // Only the callback ends a solve as USER_FAILURE.
  if (summary.termination_type == ceres::USER_FAILURE) {
    throw EFitError(std::string(kFitStoppedMessage));
  }
  TFitSolve solve;
  // Ceres counts -1 for a solve that never took a step.
  solve.Iterations =
      std::max(summary.num_successful_steps, 0) + std::max(summary.num_unsuccessful_steps, 0);
  solve.Converged = summary.termination_type == ceres::CONVERGENCE;
  if (summary.termination_type == ceres::NO_CONVERGENCE) {
    solve.Problem = "no convergence in " + std::to_string(kFitMaxIterations) + " iterations";
  } else if (!solve.Converged) {
    // Ceres' own message names its internals; the one way a fit's problem fails is a current
    // that is not finite.
    solve.Problem = "the solver stopped where the model's current is not finite";
  }
  if (summary.IsSolutionUsable() && std::isfinite(summary.final_cost)) {
    solve.Cost = summary.final_cost;
  } else {
    solve.Converged = false;
  }
  return solve;
}

std::size_t LowestCost(std::span<const double> costs) {
  std::size_t best = 0;
  for (std::size_t k = 1; k < costs.size(); ++k) {
    if (costs[k] < costs[best] * (1 - kTieTolerance)) best = k;
  }
  return best;
}

}  // namespace ketrano
