#pragma once
// The least-squares problem of one model on one set of points, as the fit hands it to Ceres
// Solver: the residuals of the objective (fit_objective.h) with the model's analytic
// derivatives, in one residual block of all points, or in one block per point under a robust
// loss (Ceres applies a loss to a block's whole sum of squares); the variables' bounds; and a
// solve from one start, which holds the variables that end on a bound there while the others
// are solved again (fit_problem.cc says why).

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/fit_model.h"
#include "core/fit_objective.h"
#include "core/fit_scale.h"

namespace ceres {
class LossFunction;
}

namespace ketrano {

// The bounds of every variable, by row.
using TFitBounds = TPerParameter<TVariableBounds>;

// The end of a solve.
struct TRun {
  TScaledValues Cell;
  double Cost = HUGE_VAL;  // Ceres' cost: half the (robustified) sum of squares
  int Iterations = 0;
  bool Converged = false;
  std::string Problem;  // why it did not converge, in the fit's own words
};

class TCurveCost;

class TFitProblem {
 public:
  // `held` holds the rows that are not variables (S, T, ...) and the held variables' values;
  // `loss` may be null (no robust loss). The model, the points, the form and the loss must
  // outlive the problem.
  TFitProblem(const TFitModel& model, std::span<const TIVPoint> points, const TScaledValues& held,
              const TFitBounds& bounds, const TResidualForm& form,
              const ceres::LossFunction* loss);
  ~TFitProblem();
  TFitProblem(const TFitProblem&) = delete;
  TFitProblem& operator=(const TFitProblem&) = delete;

  // Ceres from `start` with the variables not in `free` held, the others first moved into their
  // bounds.
  TRun Solve(const TScaledValues& start, const TParameterMask& free) const;
  // The cost at a cell, HUGE_VAL where it is not finite.
  double Cost(const TScaledValues& cell) const;

  std::span<const TIVPoint> Points() const { return Points_; }

 private:
  TRun SolveOnce(const TScaledValues& start, const TParameterMask& free) const;
  struct TGradient;
  TGradient Gradient(const TScaledValues& cell) const;

  const TFitModel& Model_;
  std::span<const TIVPoint> Points_;
  TFitBounds Bounds_;
  const ceres::LossFunction* Loss_;
  std::vector<std::unique_ptr<TCurveCost>> Costs_;
};

}  // namespace ketrano
