#pragma once
// The fit's search for the optimum from its starts, as fit.h states it: the starts compared on
// the curve (on a subset of a long one) and the best finished; a run that did not converge
// solved again; and where the best end shows outliers, or did not converge, or has no diode to
// speak of, fits with the worst points set aside, each finished on every point. Written against
// a model (fit_model.h); single-threaded and deterministic.

#include <functional>
#include <span>
#include <vector>

#include "core/fit_model.h"
#include "core/fit_objective.h"
#include "core/fit_problem.h"

namespace ceres {
class LossFunction;
}

namespace ketrano {

// A request after its checks, in the fit's scales.
struct TFitSetup {
  // The given rows (S, T, Ns, Np) as requested and the held variables at their values; the free
  // variables' entries are the starts' to fill.
  TScaledValues Held;
  TParameterMask Free;  // the variables the fit moves
  int FreeCount = 0;
  TFitBounds Bounds;             // of every variable, for the request's current area
  std::vector<TIVPoint> Sorted;  // the points in voltage order, equal voltages as given
};

// What the problems of one fit share: the model, the request after its checks, the objective's
// residuals, its robust loss (null without one) and the request's Proceed.
struct TFitContext {
  const TFitModel& Model;
  const TFitSetup& Setup;
  const TResidualForm& Form;
  const ceres::LossFunction* Loss;
  const std::function<bool()>& Proceed;
};

// The best run from the starts on the points (in the request's order; fit.Setup.Sorted holds
// them in voltage order). `widen`: the model's own starts, which the policy widens where the
// residuals ask for it; otherwise the starts are only finished.
TRun SearchOptimum(const TFitContext& fit, std::span<const TIVPoint> points,
                   std::vector<TScaledValues> starts, bool widen);

}  // namespace ketrano
