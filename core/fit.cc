#include "core/fit.h"

#include <ceres/ceres.h>
#include <glog/logging.h>

#include <Eigen/Dense>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/exact_curve.h"
#include "core/measured_figures.h"

namespace ketrano {

namespace {

// The fit's own parameters, in the order of TFitParameter: ln(Io / 1 A), Iph [A], Rs [ohm],
// G = 1/Rsh [S], n.
using TTheta = std::array<double, kFitParameterCount>;
constexpr std::size_t kLogIo = 0, kIph = 1, kRs = 2, kG = 3, kN = 4;

constexpr int kMaxIterations = 200;  // per start
// Curves of more points than this compare their starts on a subset of this many (FitCurve).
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

// The residuals I(V_i) - I_i of the exact curve, with their analytic derivatives, for the five
// parameter blocks of one value each.
class TCurveCost final : public ceres::CostFunction {
 public:
  TCurveCost(const std::vector<TIVPoint>& points, double temperature)
      : Points_(points), Temperature_(temperature) {
    set_num_residuals(static_cast<int>(points.size()));
    mutable_parameter_block_sizes()->assign(kFitParameterCount, 1);
  }

  bool Evaluate(double const* const* parameters, double* residuals,
                double** jacobians) const override {
    const TExactCurve curve({parameters[kLogIo][0], parameters[kIph][0], parameters[kRs][0],
                             parameters[kG][0], parameters[kN][0], Temperature_});
    for (std::size_t i = 0; i < Points_.size(); ++i) {
      const TIVPoint& point = Points_[i];
      if (jacobians == nullptr) {
        residuals[i] = curve.Current(point.Voltage) - point.Current;
        if (!std::isfinite(residuals[i])) return false;
        continue;
      }
      const TCurrentSlopes s = curve.CurrentAndSlopes(point.Voltage);
      residuals[i] = s.Current - point.Current;
      const double slopes[kFitParameterCount] = {s.LogIo, s.Iph, s.Rs, s.G, s.n};
      for (std::size_t j = 0; j < kFitParameterCount; ++j) {
        if (!std::isfinite(slopes[j])) return false;
        if (jacobians[j] != nullptr) jacobians[j][i] = slopes[j];
      }
      if (!std::isfinite(residuals[i])) return false;
    }
    return true;
  }

 private:
  const std::vector<TIVPoint>& Points_;
  double Temperature_;
};

// The current at voltage v by linear interpolation between the points around it, or by the
// straight line through the two nearest points when v lies outside them. Points sorted by
// voltage, at least two distinct voltages.
double CurrentAt(const std::vector<TIVPoint>& sorted, double v) {
  auto upper = std::lower_bound(sorted.begin(), sorted.end(), v,
                                [](const TIVPoint& p, double x) { return p.Voltage < x; });
  if (upper != sorted.end() && upper->Voltage == v) return upper->Current;
  if (upper == sorted.begin()) ++upper;
  if (upper == sorted.end()) --upper;
  auto lower = upper - 1;
  while (lower != sorted.begin() && lower->Voltage == upper->Voltage) --lower;
  while (upper + 1 != sorted.end() && lower->Voltage == upper->Voltage) ++upper;
  if (lower->Voltage == upper->Voltage) return (lower->Current + upper->Current) / 2;
  const double t = (v - lower->Voltage) / (upper->Voltage - lower->Voltage);
  return lower->Current + t * (upper->Current - lower->Current);
}

// ln Io such that the model's open-circuit voltage is voc: Io expm1(voc/a) = Iph - G voc.
std::optional<double> LogIoForVoc(double voc, double iph, double g, double a) {
  const double diode = iph - g * voc;
  const double growth = std::expm1(voc / a);
  if (!(diode > 0 && growth > 0 && std::isfinite(growth))) return std::nullopt;
  return std::log(diode) - std::log(growth);
}

// G: the least-squares slope of I over V through the points of the lower half of the voltages up
// to Voc, where the diode carries little current (at least the points of the two lowest
// voltages). A slope at or below 0 (noise over a flat stretch) gives a shunt far above the
// curve's own scale instead, not the bound.
double ShuntConductance(const std::vector<TIVPoint>& sorted, double voc) {
  const double low = sorted.front().Voltage;
  const double reach = low + 0.5 * (voc - low);
  double n = 0, sv = 0, si = 0, svv = 0, svi = 0;
  int voltages = 0;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    const TIVPoint& p = sorted[i];
    const bool newVoltage = i == 0 || p.Voltage != sorted[i - 1].Voltage;
    if (p.Voltage > reach && newVoltage && voltages >= 2) break;
    voltages += newVoltage;
    n += 1;
    sv += p.Voltage;
    si += p.Current;
    svv += p.Voltage * p.Voltage;
    svi += p.Voltage * p.Current;
  }
  const double spread = svv - sv * sv / n;
  const double slope = spread > 0 ? (svi - sv * si / n) / spread : 0;
  if (slope > 0) return slope;
  double largestCurrent = 0;
  for (const TIVPoint& p : sorted) largestCurrent = std::max(largestCurrent, std::fabs(p.Current));
  return 1e-6 * largestCurrent / std::max(sorted.back().Voltage - low, 1e-3);
}

// Rs, a and a ln Io from the linear regression V = Rs I + a ln Id - a ln Io, Id = I + Iph - G V
// the diode's current, over the points where Id is a clear part of the current; a known value
// moves to the left side. Each unknown is left absent when the regression has too few points or
// gives a <= 0.
struct TDiodeEstimate {
  std::optional<double> Rs, A, LogIo;
};
TDiodeEstimate RegressDiode(const std::vector<TIVPoint>& sorted, double iph, double g,
                            const TDiodeEstimate& known) {
  const auto diode = [&](const TIVPoint& p) { return p.Current + iph - g * p.Voltage; };
  double largestDiode = 0;
  for (const TIVPoint& p : sorted) largestDiode = std::max(largestDiode, diode(p));
  const double floor = std::max(0.05 * iph, 1e-3 * largestDiode);
  std::vector<TIVPoint> region;
  for (const TIVPoint& p : sorted) {
    if (diode(p) > floor) region.push_back(p);
  }
  const bool fitRs = !known.Rs, fitA = !known.A, fitLogIo = !known.LogIo;
  const int columns = int{fitRs} + int{fitA} + int{fitLogIo};
  const int rows = static_cast<int>(region.size());
  if (columns == 0 || rows <= columns) return known;
  Eigen::MatrixXd x(rows, columns);
  Eigen::VectorXd y(rows);
  for (int i = 0; i < rows; ++i) {
    const TIVPoint& p = region[static_cast<std::size_t>(i)];
    const double logDiode = std::log(diode(p));
    double target = p.Voltage;
    int column = 0;
    if (fitRs) {
      x(i, column++) = p.Current;
    } else {
      target -= *known.Rs * p.Current;
    }
    if (fitA) {
      x(i, column++) = fitLogIo ? logDiode : logDiode - *known.LogIo;
    } else {
      target -= *known.A * (fitLogIo ? logDiode : logDiode - *known.LogIo);
    }
    if (fitLogIo) x(i, column++) = -1;  // its coefficient is a ln Io
    y(i) = target;
  }
  const Eigen::VectorXd c = x.colPivHouseholderQr().solve(y);
  TDiodeEstimate estimate = known;
  int column = 0;
  if (fitRs) estimate.Rs = std::max(c(column++), 0.0);
  if (fitA) estimate.A = c(column++);
  if (!c.allFinite() || !(*estimate.A > 0)) return known;
  if (fitLogIo) estimate.LogIo = c(column) / *estimate.A;
  return estimate;
}

struct TStartEstimate {
  TTheta Theta;
  double Voc;  // the measured curve's zero crossing [V]
};

// The start read off the measured curve (see fit.h); fixed parameters keep their values.
TStartEstimate EstimateStart(const std::vector<TIVPoint>& sorted, double temperature,
                             const std::array<std::optional<double>, kFitParameterCount>& fixed) {
  TTheta theta{};
  const double voc = MeasuredFigures(sorted, 1).Voc.value_or(sorted.back().Voltage);
  theta[kIph] = fixed[kIph].value_or(std::max(-CurrentAt(sorted, 0), 0.0));
  theta[kG] = fixed[kG].value_or(ShuntConductance(sorted, voc));
  TDiodeEstimate known{fixed[kRs], std::nullopt, fixed[kLogIo]};
  if (fixed[kN]) known.A = ThermalVoltage(*fixed[kN], temperature);
  const TDiodeEstimate diode = RegressDiode(sorted, theta[kIph], theta[kG], known);
  constexpr double kFallbackIdeality = 1.5;
  const double a = diode.A.value_or(ThermalVoltage(kFallbackIdeality, temperature));
  theta[kRs] = diode.Rs.value_or(0.0);
  theta[kN] = fixed[kN].value_or(std::max(a / ThermalVoltage(1, temperature), kMinIdeality));
  if (fixed[kLogIo]) {
    theta[kLogIo] = *fixed[kLogIo];
  } else if (const auto fromVoc = LogIoForVoc(voc, theta[kIph], theta[kG], a)) {
    theta[kLogIo] = *fromVoc;
  } else if (diode.LogIo && std::isfinite(*diode.LogIo)) {
    theta[kLogIo] = *diode.LogIo;
  } else {
    // The diode carries the largest current at the highest point: Io = Id exp(-(V - Rs I)/a).
    const TIVPoint& top = sorted.back();
    const double diodeCurrent =
        std::max(top.Current + theta[kIph] - theta[kG] * top.Voltage, 1e-300);
    theta[kLogIo] = std::log(diodeCurrent) - (top.Voltage - theta[kRs] * top.Current) / a;
  }
  return {theta, voc};
}

struct TRun {
  TTheta Theta;
  double Cost = HUGE_VAL;  // Ceres' cost: half the sum of squares [A^2]
  int Iterations = 0;
  bool Converged = false;
  std::string Problem;
};

using TMask = std::array<bool, kFitParameterCount>;

// The lower bounds of the fit's parameters; ln Io has none.
constexpr TTheta kLowerBounds = {-HUGE_VAL, 0, 0, 0, kMinIdeality};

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

// One run of Ceres from `start` with the parameters not in `free` held.
TRun SolveOnce(TCurveCost& cost, const TTheta& start, const TMask& free) {
  TRun run;
  run.Theta = start;
  ceres::Problem::Options problemOptions;
  problemOptions.cost_function_ownership = ceres::DO_NOT_TAKE_OWNERSHIP;
  ceres::Problem problem(problemOptions);
  std::array<double*, kFitParameterCount> blocks;
  for (std::size_t j = 0; j < kFitParameterCount; ++j) blocks[j] = &run.Theta[j];
  problem.AddResidualBlock(&cost, nullptr, blocks[0], blocks[1], blocks[2], blocks[3], blocks[4]);
  for (std::size_t j = 0; j < kFitParameterCount; ++j) {
    if (!free[j]) {
      problem.SetParameterBlockConstant(blocks[j]);
    } else if (kLowerBounds[j] > -HUGE_VAL) {
      problem.SetParameterLowerBound(blocks[j], 0, kLowerBounds[j]);
    }
  }
  ceres::Solver::Options options;
  options.linear_solver_type = ceres::DENSE_QR;
  options.num_threads = 1;
  options.max_num_iterations = kMaxIterations;
  options.function_tolerance = kFunctionTolerance;
  options.parameter_tolerance = kParameterTolerance;
  options.gradient_tolerance = kGradientTolerance;
  options.logging_type = ceres::SILENT;
  options.minimizer_progress_to_stdout = false;
  ceres::Solver::Summary summary;
  ceres::Solve(options, &problem, &summary);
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

// d cost / d theta_j for every parameter at theta (cost: half the sum of squares), and the
// diagonal of the Gauss-Newton Hessian J^T J.
struct TGradient {
  TTheta Slope{};
  TTheta Curvature{};
};
TGradient Gradient(const TCurveCost& cost, const TTheta& theta, int count) {
  const auto size = static_cast<std::size_t>(count);
  std::vector<double> residuals(size);
  std::vector<std::vector<double>> columns(kFitParameterCount, std::vector<double>(size));
  const double* parameters[kFitParameterCount];
  double* jacobians[kFitParameterCount];
  for (std::size_t j = 0; j < kFitParameterCount; ++j) {
    parameters[j] = &theta[j];
    jacobians[j] = columns[j].data();
  }
  TGradient gradient;
  if (!cost.Evaluate(parameters, residuals.data(), jacobians)) return gradient;
  for (std::size_t j = 0; j < kFitParameterCount; ++j) {
    for (std::size_t i = 0; i < size; ++i) {
      gradient.Slope[j] += residuals[i] * columns[j][i];
      gradient.Curvature[j] += columns[j][i] * columns[j][i];
    }
  }
  return gradient;
}

// Ceres projects its steps onto the bounds, and once a parameter rests on its bound the others
// creep toward their optimum over many short steps and may stop short of it; a parameter on its
// bound may also stay there when the optimum lies inside, because every step that would move it
// in is projected back. So the parameters found on their bounds are then held there and the
// others solved again, an unconstrained problem that converges as fast as any; a held parameter
// whose gradient points into the interior (the cost falls as it rises) is freed again, from the
// Newton step along it (-slope / curvature) inside its bound, and the round repeated.
// A start whose parameters already rest on their bounds (the end of an earlier run) holds them
// there from the first run on.
TRun Solve(TCurveCost& cost, const TTheta& start, const TMask& free, int count) {
  TMask held{};  // free parameters held on their bounds in the last run
  for (std::size_t j = 0; j < kFitParameterCount; ++j) {
    held[j] = free[j] && start[j] == kLowerBounds[j];
  }
  const auto rest = [&] {
    TMask mask = free;
    for (std::size_t j = 0; j < kFitParameterCount; ++j) mask[j] = free[j] && !held[j];
    return mask;
  };
  TRun run = SolveOnce(cost, start, rest());
  for (std::size_t round = 0; round < kFitParameterCount && run.Converged; ++round) {
    // Released: held in the last run, with the cost falling into the interior. Newly held: free
    // in the last run, and ended on the bound.
    bool changed = false;
    if (held != TMask{}) {
      const TGradient gradient = Gradient(cost, run.Theta, count);
      for (std::size_t j = 0; j < kFitParameterCount; ++j) {
        if (held[j] && gradient.Slope[j] < 0 && gradient.Curvature[j] > 0) {
          held[j] = false;
          changed = true;
          run.Theta[j] = kLowerBounds[j] - gradient.Slope[j] / gradient.Curvature[j];
        }
      }
    }
    for (std::size_t j = 0; j < kFitParameterCount; ++j) {
      if (free[j] && !held[j] && run.Theta[j] == kLowerBounds[j]) held[j] = changed = true;
    }
    if (!changed) break;
    TRun next = SolveOnce(cost, run.Theta, rest());
    next.Iterations += run.Iterations;
    if (!(next.Cost <= run.Cost)) break;
    run = std::move(next);
  }
  return run;
}

}  // namespace

TFitResult FitCurve(const TFitRequest& request) {
  QuietenCeres();
  const double s = request.S, t = request.T;
  if (!(s > 0 && std::isfinite(s))) throw EFitError("S must be positive and finite, not " + Text(s));
  if (!(t > 0 && std::isfinite(t))) throw EFitError("T must be positive and finite, not " + Text(t));
  for (const TIVPoint& p : request.Points) {
    if (!std::isfinite(p.Voltage) || !std::isfinite(p.Current)) {
      throw EFitError("a point that is not finite: " + Text(p.Voltage) + " V, " +
                      Text(p.Current) + " A");
    }
  }
  // The fixed values in the fit's own terms.
  std::array<std::optional<double>, kFitParameterCount> fixed;
  TMask free{};
  const auto check = [](TFitParameter parameter, double value, bool ok, const char* rule) {
    if (!ok) {
      throw EFitError("the fixed " + std::string(kFitParameterNames[static_cast<int>(parameter)]) +
                      " = " + Text(value) + " is outside the fit's range: " + rule);
    }
  };
  const TFitValues& given = request.Fixed;
  if (const auto& jo = given[kLogIo]) {
    check(TFitParameter::Jo, *jo, *jo > 0 && std::isfinite(*jo), "Jo > 0");
    fixed[kLogIo] = std::log(*jo) + std::log(s);
  }
  if (const auto& jph = given[kIph]) {
    check(TFitParameter::Jph, *jph, *jph >= 0 && std::isfinite(*jph), "Jph >= 0");
    fixed[kIph] = *jph * s;
  }
  if (const auto& rs = given[kRs]) {
    check(TFitParameter::Rs, *rs, *rs >= 0 && std::isfinite(*rs), "Rs >= 0");
    fixed[kRs] = *rs;
  }
  if (const auto& rsh = given[kG]) {
    check(TFitParameter::Rsh, *rsh, *rsh > 0, "Rsh > 0");
    fixed[kG] = 1 / *rsh;
  }
  if (const auto& n = given[kN]) {
    check(TFitParameter::n, *n, *n >= kMinIdeality && std::isfinite(*n), "n >= 0.01");
    fixed[kN] = *n;
  }
  int freeCount = 0;
  for (std::size_t j = 0; j < kFitParameterCount; ++j) {
    free[j] = !fixed[j];
    freeCount += free[j];
  }
  const std::size_t count = request.Points.size();
  if (count < static_cast<std::size_t>(std::max(freeCount, 1))) {
    throw EFitError(std::to_string(count) + " points are too few for " +
                    std::to_string(freeCount) + " free parameters");
  }

  std::vector<TIVPoint> sorted = request.Points;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const TIVPoint& a, const TIVPoint& b) { return a.Voltage < b.Voltage; });
  if (sorted.front().Voltage == sorted.back().Voltage) {
    throw EFitError("the points have one voltage only");
  }

  std::vector<TTheta> starts;
  if (request.Start) {
    TTheta theta = {std::log(request.Start->Jo) + std::log(s), request.Start->Jph * s,
                    request.Start->Rs, 1 / request.Start->Rsh, request.Start->n};
    for (std::size_t j = 0; j < kFitParameterCount; ++j) {
      if (fixed[j]) theta[j] = *fixed[j];
    }
    starts.push_back(theta);
  } else {
    const TStartEstimate estimate = EstimateStart(sorted, t, fixed);
    starts.push_back(estimate.Theta);
    // Spread starts for a curve whose regression misleads: no series resistance, and the
    // ideality factor two thirds and one and a half times the estimate (ln Io following it so
    // that Voc stays). A fixed parameter keeps its value.
    const auto add = [&](double rsFactor, double nFactor) {
      TTheta theta = estimate.Theta;
      if (free[kRs]) theta[kRs] *= rsFactor;
      if (free[kN]) {
        theta[kN] = std::max(theta[kN] * nFactor, kMinIdeality);
        if (free[kLogIo]) {
          const double a = ThermalVoltage(theta[kN], t);
          if (const auto logIo = LogIoForVoc(estimate.Voc, theta[kIph], theta[kG], a)) {
            theta[kLogIo] = *logIo;
          }
        }
      }
      if (std::find(starts.begin(), starts.end(), theta) == starts.end()) starts.push_back(theta);
    };
    add(0, 1);
    add(1, 2.0 / 3);
    add(1, 1.5);
  }

  // Long curves: the starts are compared on every k-th point in voltage order (at most
  // kScoutPoints of them), and only the best kFinalists go on to the whole curve, from where
  // they ended.
  // Their basins are the same, and most of the iterations run on the short curve.
  const std::size_t stride = (count + kScoutPoints - 1) / kScoutPoints;
  std::vector<TIVPoint> scout;
  for (std::size_t i = 0; i < count; i += stride) scout.push_back(sorted[i]);
  TCurveCost scoutCost(scout, t);
  TCurveCost cost(request.Points, t);
  TCurveCost& first = stride > 1 ? scoutCost : cost;
  std::vector<TRun> runs;
  for (const TTheta& start : starts) {
    runs.push_back(freeCount > 0 ? Solve(first, start, free, first.num_residuals())
                                 : TRun{start, 0, 0, true, {}});
  }
  if (stride > 1) {
    std::vector<TRun> finalists;
    while (finalists.size() < kFinalists && !runs.empty()) {
      const auto chosen = runs.begin() + static_cast<std::ptrdiff_t>(Best(runs));
      TRun run = Solve(cost, chosen->Theta, free, count);
      run.Iterations += chosen->Iterations;
      finalists.push_back(std::move(run));
      runs.erase(chosen);
    }
    runs = std::move(finalists);
  }
  const TRun& best = runs[Best(runs)];

  TFitResult result;
  result.Points = static_cast<int>(count);
  result.Iterations = best.Iterations;
  result.Converged = best.Converged;
  result.Problem = best.Problem;
  const TTheta& theta = best.Theta;
  TCellParameters& cell = result.Cell;
  cell.S = s;
  cell.T = t;
  cell.Jo = given[kLogIo].value_or(std::exp(theta[kLogIo] - std::log(s)));
  cell.Jph = given[kIph].value_or(theta[kIph] / s);
  cell.Rs = given[kRs].value_or(theta[kRs]);
  cell.Rsh = given[kG].value_or(1 / theta[kG]);
  cell.n = given[kN].value_or(theta[kN]);

  // The RMSE and the Jacobian of the cell as reported, so that both hold for its texts.
  const TCircuit circuit = CircuitOf(cell);
  const TExactCurve curve(circuit);
  long double sum = 0;
  Eigen::MatrixXd jacobian(static_cast<Eigen::Index>(count), freeCount);
  for (std::size_t i = 0; i < count; ++i) {
    const TCurrentSlopes slopes = curve.CurrentAndSlopes(request.Points[i].Voltage);
    const long double r = static_cast<long double>(slopes.Current) - request.Points[i].Current;
    sum += r * r;
    const double all[kFitParameterCount] = {slopes.LogIo, slopes.Iph, slopes.Rs, slopes.G,
                                            slopes.n};
    Eigen::Index column = 0;
    for (std::size_t j = 0; j < kFitParameterCount; ++j) {
      if (free[j]) jacobian(static_cast<Eigen::Index>(i), column++) = all[j];
    }
  }
  result.Rmse = static_cast<double>(std::sqrt(sum / static_cast<long double>(count)));

  // Standard errors from the column-scaled Jacobian's singular value decomposition: a direction
  // with a negligible singular value leaves every parameter that takes part in it undetermined.
  std::array<double, kFitParameterCount> thetaErrors;
  thetaErrors.fill(HUGE_VAL);
  const Eigen::Index dof = static_cast<Eigen::Index>(count) - freeCount;
  if (freeCount > 0 && jacobian.allFinite()) {
    const Eigen::VectorXd norms = jacobian.colwise().norm();
    Eigen::MatrixXd scaled = jacobian;
    for (Eigen::Index j = 0; j < freeCount; ++j) {
      if (norms(j) > 0) scaled.col(j) /= norms(j);
    }
    const Eigen::JacobiSVD<Eigen::MatrixXd> svd(scaled, Eigen::ComputeThinV);
    const Eigen::VectorXd& sigma = svd.singularValues();
    const Eigen::MatrixXd& v = svd.matrixV();
    const double variance = dof > 0 ? static_cast<double>(sum) / static_cast<double>(dof) : 0;
    Eigen::Index column = 0;
    for (std::size_t j = 0; j < kFitParameterCount; ++j) {
      if (!free[j]) continue;
      double share = 0;  // diagonal of (scaled^T scaled)^-1
      bool determined = norms(column) > 0;
      for (Eigen::Index k = 0; k < sigma.size() && determined; ++k) {
        if (sigma(k) <= kRankTolerance * sigma(0)) {
          determined = std::fabs(v(column, k)) <= 1e-3;
        } else {
          share += v(column, k) * v(column, k) / (sigma(k) * sigma(k));
        }
      }
      if (determined) thetaErrors[j] = std::sqrt(variance * share) / norms(column);
      ++column;
    }
  }
  // In the parameters' units (the linearisation of each change of variable).
  const std::array<double, kFitParameterCount> errors = {
      cell.Jo * thetaErrors[kLogIo], thetaErrors[kIph] / s, thetaErrors[kRs],
      theta[kG] > 0 ? thetaErrors[kG] / (theta[kG] * theta[kG]) : HUGE_VAL, thetaErrors[kN]};
  const std::array<double, kFitParameterCount> values = {cell.Jo, cell.Jph, cell.Rs, cell.Rsh,
                                                         cell.n};
  for (std::size_t j = 0; j < kFitParameterCount; ++j) {
    if (!free[j]) continue;
    const bool singular = errors[j] == HUGE_VAL;
    if (dof > 0 || singular) result.StandardErrors[j] = errors[j];
    if (singular || !(errors[j] < std::fabs(values[j]))) {
      result.Undetermined.push_back(static_cast<TFitParameter>(j));
    }
  }
  return result;
}

}  // namespace ketrano
