#pragma once
// The least-squares problem of one model on one set of points, as the fit hands it to Ceres
// Solver: the residuals of the objective (fit_objective.h) with the model's analytic
// derivatives, in one residual block of all points, or in one block per point under a robust
// loss (Ceres applies a loss to a block's whole sum of squares); the variables' bounds; and a
// solve from one start, which holds the variables that end on a bound there while the others
// are solved again (fit_problem.cc says why), in the fit's own variables or in the diodes' knee
// variables.

#include <cmath>
#include <functional>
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
  // `loss` may be null (no robust loss); `proceed` as TFitRequest::Proceed (a solve it stops
  // raises EFitError). The model, the points, the form, the loss and `proceed` must outlive the
  // problem.
  TFitProblem(const TFitModel& model, std::span<const TIVPoint> points, const TScaledValues& held,
              const TFitBounds& bounds, const TResidualForm& form,
              const ceres::LossFunction* loss, const std::function<bool()>& proceed);
  ~TFitProblem();
  TFitProblem(const TFitProblem&) = delete;
  TFitProblem& operator=(const TFitProblem&) = delete;

  // Ceres from `start` with the variables not in `free` held, the others first moved into their
  // bounds.
  TRun Solve(const TScaledValues& start, const TParameterMask& free) const;
  // One run in the knee variables of the diodes whose ln Io and ideality are both free
  // (fit_problem.cc), from `start` within the bounds; its end comes back in the fit's scales and
  // within the bounds, to be finished by Solve. For a run that creeps along the valley of ln Io
  // and n; the same as one run of Solve where no diode has both free.
  TRun SolveAlongKnees(const TScaledValues& start, const TParameterMask& free) const;
  // The cost at a cell, HUGE_VAL where it is not finite.
  double Cost(const TScaledValues& cell) const;

 private:
  // A diode whose saturation current and ideality are both free, at its knee (fit_problem.cc).
  struct TKnee {
    TParameterId LogCurrent;  // the row of ln Io
    TParameterId Ideality;    // the row of n
    double Voltage;           // V_k [V]
  };
  using TCosts = std::vector<std::unique_ptr<TCurveCost>>;
  TCosts Costs(const std::vector<TKnee>& knees) const;
  // One run of Ceres; the knees' ln Io unbounded.
  TRun SolveOnce(const TCosts& costs, const TScaledValues& start, const TParameterMask& free,
                 const std::vector<TKnee>& knees) const;
  struct TGradient;
  TGradient Gradient(const TScaledValues& cell) const;

  const TFitModel& Model_;
  std::span<const TIVPoint> Points_;
  TScaledValues Held_;
  TFitBounds Bounds_;
  const TResidualForm& Form_;
  const ceres::LossFunction* Loss_;
  const std::function<bool()>& Proceed_;
  TCosts Costs_;  // in the fit's own variables
};

}  // namespace ketrano
