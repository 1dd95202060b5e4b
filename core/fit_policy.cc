#include "core/fit_policy.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace ketrano {

namespace {

// Curves of more points than this compare their starts on a subset of this many.
constexpr std::size_t kScoutPoints = 100;
constexpr std::size_t kFinalists = 2;
// Further solves of a run that did not converge, each of at most 200 iterations.
constexpr int kRestarts = 10;
// A residual beyond this many robust standard deviations (1.4826 times the median |r|, which
// the outliers themselves barely move) marks its point as an outlier, when it also exceeds
// kOutlierFloorShare of the largest measured |I| (so that the rounding of an exact fit marks
// none). Gaussian noise on a hundred points reaches about 3.5.
constexpr double kOutlierDeviations = 8;
constexpr double kMadToDeviation = 1.4826;  // for Gaussian noise
constexpr double kOutlierFloorShare = 1e-9;
// At most this many of the worst points are set aside, one fit for each count from 1.
constexpr std::size_t kMaxSetAside = 3;
// A start whose current is not finite at every point (no series resistance against a voltage
// typed a hundred times too large) gets at least this share of (V_max - V_min) / I_max as Rs,
// which bounds every current to some I_max (V - V_min) / (V_max - V_min) / share.
constexpr double kRepairResistanceShare = 0.1;

// Runs that reach the same minimum differ in the last digits of their cost; a later one counts
// as lower only beyond that, so that the earliest start wins a tie (and its fewer iterations are
// reported).
constexpr double kTieTolerance = 1e-12;  // relative

// A run stopped by the iteration limit ends where it crept along a valley, just below where a
// converged run stopped: it takes the place of a converged one only when lower by more than
// this.
constexpr double kUnconvergedMargin = 1e-9;  // relative

bool Lower(const TRun& candidate, const TRun& best) {
  const bool preferBest = best.Converged && !candidate.Converged;
  return candidate.Cost < best.Cost * (1 - (preferBest ? kUnconvergedMargin : kTieTolerance));
}

// The run with the lowest cost, the earliest on a tie.
std::size_t Best(const std::vector<TRun>& runs) {
  std::size_t best = 0;
  for (std::size_t k = 1; k < runs.size(); ++k) {
    if (Lower(runs[k], runs[best])) best = k;
  }
  return best;
}

std::vector<TIVPoint> SortedByVoltage(std::vector<TIVPoint> points) {
  std::stable_sort(points.begin(), points.end(),
                   [](const TIVPoint& a, const TIVPoint& b) { return a.Voltage < b.Voltage; });
  return points;
}

double LargestCurrent(std::span<const TIVPoint> points) {
  double largest = 0;
  for (const TIVPoint& p : points) largest = std::max(largest, std::fabs(p.Current));
  return largest;
}

// Further solves of a run that did not converge, while the cost falls: along the diodes' knees
// and finished in the fit's variables (which ends the creep along the valley of ln Io and n),
// else from its end again (which resets Ceres' trust region).
TRun Restarted(const TFitProblem& problem, TRun run, const TParameterMask& free) {
  for (int k = 0; k < kRestarts && !run.Converged && std::isfinite(run.Cost); ++k) {
    const TRun knee = problem.SolveAlongKnees(run.Cell, free);
    TRun next = problem.Solve(knee.Cell, free);
    next.Iterations += knee.Iterations + run.Iterations;
    if (!(next.Cost <= run.Cost)) {
      next = problem.Solve(run.Cell, free);
      next.Iterations += run.Iterations;
      if (!(next.Cost <= run.Cost)) break;
    }
    run = std::move(next);
  }
  return run;
}

// The starts with a series resistance where their current is not finite at every point.
std::vector<TScaledValues> Repaired(const TFitProblem& problem, const TFitSetup& setup,
                                    std::vector<TScaledValues> starts) {
  if (!setup.Free[TParameterId::Rs]) return starts;
  const std::vector<TIVPoint>& sorted = setup.Sorted;
  const double resistance = kRepairResistanceShare *
                            (sorted.back().Voltage - sorted.front().Voltage) /
                            LargestCurrent(sorted);
  for (TScaledValues& start : starts) {
    if (std::isfinite(problem.Cost(start)) || !std::isfinite(resistance)) continue;
    start[TParameterId::Rs] = std::max(start[TParameterId::Rs], resistance);
  }
  return starts;
}

// Long curves: the starts are compared on every k-th point in voltage order (at most
// kScoutPoints of them), and only the best kFinalists go on to the whole curve, from where they
// ended. Their basins are the same, and most of the iterations run on the short curve.
TRun ScoutAndFinish(const TFitContext& fit, const TFitProblem& problem,
                    std::span<const TIVPoint> points, const std::vector<TScaledValues>& starts) {
  const TFitSetup& setup = fit.Setup;
  const std::size_t count = points.size();
  const std::size_t stride = (count + kScoutPoints - 1) / kScoutPoints;
  std::vector<TIVPoint> scout;
  for (std::size_t i = 0; i < count; i += stride) scout.push_back(setup.Sorted[i]);
  const TFitProblem scoutProblem(fit.Model, scout, setup.Held, setup.Bounds, fit.Form, fit.Loss,
                                 fit.Proceed);
  const TFitProblem& first = stride > 1 ? scoutProblem : problem;
  std::vector<TRun> runs;
  for (const TScaledValues& start : starts) {
    runs.push_back(setup.FreeCount > 0 ? first.Solve(start, setup.Free)
                                       : TRun{start, first.Cost(start), 0, true, {}});
  }
  if (stride > 1) {
    std::vector<TRun> finalists;
    while (finalists.size() < kFinalists && !runs.empty()) {
      const auto chosen = runs.begin() + static_cast<std::ptrdiff_t>(Best(runs));
      TRun run = problem.Solve(chosen->Cell, setup.Free);
      run.Iterations += chosen->Iterations;
      finalists.push_back(std::move(run));
      runs.erase(chosen);
    }
    runs = std::move(finalists);
  }
  return runs[Best(runs)];
}

// The points in the order of their residual at the cell, largest first (one that is not finite
// first of all), and how many of the first are outliers.
struct TOutliers {
  std::vector<std::size_t> Order;
  std::size_t Count = 0;
};
TOutliers Outliers(const TFitContext& fit, std::span<const TIVPoint> points,
                   const TScaledValues& cell) {
  std::vector<double> currents(points.size());
  fit.Model.Currents(cell, points, currents.data(), nullptr);
  std::vector<double> sizes(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    const double r = fit.Form.Of(currents[i], points[i].Current).Value;
    sizes[i] = std::isnan(r) ? HUGE_VAL : std::fabs(r);
  }
  TOutliers outliers;
  outliers.Order.resize(points.size());
  std::iota(outliers.Order.begin(), outliers.Order.end(), 0);
  std::stable_sort(outliers.Order.begin(), outliers.Order.end(),
                   [&](std::size_t a, std::size_t b) { return sizes[a] > sizes[b]; });
  std::vector<double> median = sizes;
  std::nth_element(median.begin(), median.begin() + median.size() / 2, median.end());
  const double deviation = kMadToDeviation * median[median.size() / 2];
  const double floor =
      kOutlierFloorShare * (fit.Form.Residuals() == TFitResiduals::Absolute
                                ? LargestCurrent(points)
                                : 1);
  for (const std::size_t i : outliers.Order) {
    if (!(sizes[i] > kOutlierDeviations * deviation && sizes[i] > floor)) break;
    ++outliers.Count;
  }
  return outliers;
}

// The points in the order of how far their current lies from the median of its own and its two
// neighbours' in voltage order (the two nearest at the ends), largest first: a ranking that
// needs no fit, for an end whose residuals do not point at the wild points (one without a
// diode, whose worst residuals lie around Voc).
std::vector<std::size_t> NeighbourOrder(std::span<const TIVPoint> points) {
  std::vector<std::size_t> byVoltage(points.size());
  std::iota(byVoltage.begin(), byVoltage.end(), 0);
  std::stable_sort(byVoltage.begin(), byVoltage.end(), [&](std::size_t a, std::size_t b) {
    return points[a].Voltage < points[b].Voltage;
  });
  std::vector<double> sizes(points.size());
  for (std::size_t k = 0; k < byVoltage.size(); ++k) {
    const std::size_t middle = std::clamp<std::size_t>(k, 1, byVoltage.size() - 2);
    std::array<double, 3> near = {points[byVoltage[middle - 1]].Current,
                                  points[byVoltage[middle]].Current,
                                  points[byVoltage[middle + 1]].Current};
    std::sort(near.begin(), near.end());
    sizes[byVoltage[k]] = std::fabs(points[byVoltage[k]].Current - near[1]);
  }
  std::vector<std::size_t> order(points.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return sizes[a] > sizes[b]; });
  return order;
}

// The fit with the points `aside` (indices into `points`) set aside: the model's starts read off
// the rest and the best end so far, compared and finished on the rest, then solved on every
// point. A run of infinite cost where too few points or one voltage remain.
TRun SetAsideFit(const TFitContext& fit, const TFitProblem& problem,
                 std::span<const TIVPoint> points, const TRun& best,
                 const std::vector<std::size_t>& aside) {
  const TFitSetup& setup = fit.Setup;
  std::vector<TIVPoint> kept;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (!std::binary_search(aside.begin(), aside.end(), i)) kept.push_back(points[i]);
  }
  TFitSetup keptSetup = setup;
  keptSetup.Sorted = SortedByVoltage(kept);
  if (kept.size() < static_cast<std::size_t>(std::max(setup.FreeCount, 1)) ||
      keptSetup.Sorted.front().Voltage == keptSetup.Sorted.back().Voltage) {
    return {};
  }
  const TFitContext keptFit{fit.Model, keptSetup, fit.Form, fit.Loss, fit.Proceed};
  const TFitProblem keptProblem(fit.Model, kept, setup.Held, setup.Bounds, fit.Form, fit.Loss,
                                fit.Proceed);
  std::vector<TScaledValues> starts = fit.Model.Starts(keptSetup.Sorted, setup.Held, setup.Free);
  starts.push_back(best.Cell);
  const TRun rest =
      ScoutAndFinish(keptFit, keptProblem, kept, Repaired(keptProblem, keptSetup, starts));
  TRun all = Restarted(problem, problem.Solve(rest.Cell, setup.Free), setup.Free);
  all.Iterations += rest.Iterations;
  return all;
}

}  // namespace

TRun SearchOptimum(const TFitContext& fit, std::span<const TIVPoint> points,
                   std::vector<TScaledValues> starts, bool widen) {
  const TFitSetup& setup = fit.Setup;
  const TFitProblem problem(fit.Model, points, setup.Held, setup.Bounds, fit.Form, fit.Loss,
                            fit.Proceed);
  TRun best = ScoutAndFinish(fit, problem, points, Repaired(problem, setup, std::move(starts)));
  if (setup.FreeCount == 0) return best;
  best = Restarted(problem, std::move(best), setup.Free);
  if (!widen) return best;
  const TOutliers outliers = Outliers(fit, points, best.Cell);
  // No diode to speak of: Jo at the lower end of its range, where the fit ends when wild points
  // pull the diode out of the curve, or where it wants a switch sharper than n = 0.01 allows.
  const bool noDiode = setup.Free[TParameterId::Jo] &&
                       best.Cell[TParameterId::Jo] == setup.Bounds[TParameterId::Jo].Lower;
  if (outliers.Count == 0 && best.Converged && !noDiode) return best;
  std::vector<TScaledValues> wild = fit.Model.WildPointStarts(setup.Sorted, setup.Held, setup.Free);
  if (!wild.empty()) {
    TRun run = Restarted(problem,
                         ScoutAndFinish(fit, problem, points, Repaired(problem, setup, wild)),
                         setup.Free);
    if (Lower(run, best)) best = std::move(run);
  }
  // The worst by the residuals at the best end, as many as are outliers (one at least), then the
  // worst by their neighbours, up to kMaxSetAside.
  const std::size_t most = std::min(kMaxSetAside, std::max<std::size_t>(outliers.Count, 1));
  std::vector<std::vector<std::size_t>> asides;
  for (const auto& [order, count] : {std::pair{outliers.Order, most},
                                     std::pair{NeighbourOrder(points), kMaxSetAside}}) {
    for (std::size_t k = 1; k <= count && k < order.size(); ++k) {
      std::vector<std::size_t> aside(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(k));
      std::sort(aside.begin(), aside.end());
      if (std::find(asides.begin(), asides.end(), aside) == asides.end()) asides.push_back(aside);
    }
  }
  for (const std::vector<std::size_t>& aside : asides) {
    TRun run = SetAsideFit(fit, problem, points, best, aside);
    if (Lower(run, best)) best = std::move(run);
  }
  return best;
}

}  // namespace ketrano
