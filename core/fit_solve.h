#pragma once
// One solve of a fit's Ceres problem, as the fits make it: Levenberg-Marquardt with dense QR on
// the calling thread, stopping tolerances near the rounding of double arithmetic, glog quietened,
// the caller's Proceed asked after every step; and which of several solves won. For the fits'
// own sources (it brings Ceres' headers).

#include <ceres/problem.h>

#include <functional>
#include <limits>
#include <span>
#include <string>

namespace ketrano {

inline constexpr int kFitMaxIterations = 200;  // per solve

// How a solve ended.
struct TFitSolve {
  double Cost = std::numeric_limits<double>::infinity();  // half the sum of squares; +inf unusable
  int Iterations = 0;
  bool Converged = false;
  std::string Problem;  // why it did not converge; empty when it did
};

// Solves the problem in place. Sets glog's FLAGS_minloglevel to FATAL on its first call (Ceres
// tells through glog, on stderr, of trouble it recovers from; a fit reports its own outcome).
// `proceed` as TFitRequest::Proceed: false stops the solve at that step, and this raises
// EFitError(kFitStoppedMessage).
TFitSolve SolveFitProblem(ceres::Problem& problem, const std::function<bool()>& proceed);

// The index of the lowest of the costs of solves from several starts. Solves that reach one
// minimum differ in its last digits: a later one counts as lower only beyond 1e-12 of it, so that
// the earliest start wins a tie. For at least one cost.
std::size_t LowestCost(std::span<const double> costs);

}  // namespace ketrano
