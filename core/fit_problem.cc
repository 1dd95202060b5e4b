#include "core/fit_problem.h"

#include <ceres/ceres.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "core/exact_curve.h"
#include "core/fit_solve.h"

namespace ketrano {

namespace {

// The diodes a model may have, as the rows of their saturation current (in the fit's scale ln Io)
// and their ideality.
constexpr std::array<std::pair<TParameterId, TParameterId>, 2> kDiodes = {{
    {TParameterId::Jo, TParameterId::n},
    {TParameterId::J02, TParameterId::n2},
}};
static_assert(ParameterRow(TParameterId::Jo).FitScale == TFitScale::LogOfCurrent &&
              ParameterRow(TParameterId::J02).FitScale == TFitScale::LogOfCurrent &&
              ParameterRow(TParameterId::n).FitScale == TFitScale::Same &&
              ParameterRow(TParameterId::n2).FitScale == TFitScale::Same);

// The weight rho'(r^2) a loss gives a squared residual; 1 without a loss.
double LossWeight(const ceres::LossFunction* loss, double square) {
  if (loss == nullptr) return 1;
  double rho[3];
  loss->Evaluate(square, rho);
  return rho[1];
}

// n Ns k T / q per unit of n [V] for the cell's T and Ns.
double ThermalScale(const TScaledValues& cell) {
  return ThermalVoltage(1, cell[TParameterId::T], cell[TParameterId::Ns]);
}

}  // namespace

// The residuals of the objective for a span of points, with the model's analytic derivatives,
// for one parameter block of one value per variable, in the order of the model's Variables().
// With knees, the variable of each knee's ln Io is u = ln Io + V_k / (n c) instead
// (fit_problem.cc, SolveAlongKnees).
class TCurveCost final : public ceres::CostFunction {
 public:
  struct TKneeColumns {
    std::size_t LogCurrent, Ideality;  // the columns of the knee's rows in Variables()
    double Voltage;                    // V_k [V]
  };

  TCurveCost(const TFitModel& model, std::span<const TIVPoint> points, const TScaledValues& held,
             const TResidualForm& form, std::vector<TKneeColumns> knees = {})
      : Model_(model), Points_(points), Held_(held), Form_(form), Knees_(std::move(knees)),
        Scale_(ThermalScale(held)) {
    set_num_residuals(static_cast<int>(points.size()));
    mutable_parameter_block_sizes()->assign(model.Variables().size(), 1);
  }

  bool Evaluate(double const* const* parameters, double* residuals,
                double** jacobians) const override {
    TScaledValues cell = Held_;
    const std::span<const TParameterId> variables = Model_.Variables();
    for (std::size_t j = 0; j < variables.size(); ++j) cell[variables[j]] = parameters[j][0];
    for (const TKneeColumns& knee : Knees_) {
      cell[variables[knee.LogCurrent]] -= knee.Voltage / (cell[variables[knee.Ideality]] * Scale_);
    }
    bool finite = Model_.Currents(cell, Points_, residuals, jacobians);
    if (jacobians != nullptr) {
      // d/dn at fixed u = d/dn at fixed ln Io + d/d ln Io * V_k / (n^2 c).
      for (const TKneeColumns& knee : Knees_) {
        double* lnIo = jacobians[knee.LogCurrent];
        double* n = jacobians[knee.Ideality];
        if (lnIo == nullptr || n == nullptr) continue;
        const double ideality = cell[variables[knee.Ideality]];
        const double shift = knee.Voltage / (ideality * ideality * Scale_);
        for (std::size_t i = 0; i < Points_.size(); ++i) n[i] += lnIo[i] * shift;
      }
    }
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

 private:
  const TFitModel& Model_;
  std::span<const TIVPoint> Points_;
  TScaledValues Held_;
  const TResidualForm& Form_;
  std::vector<TKneeColumns> Knees_;
  double Scale_;  // c = Ns k T / q [V]
};

TFitProblem::TFitProblem(const TFitModel& model, std::span<const TIVPoint> points,
                         const TScaledValues& held, const TFitBounds& bounds,
                         const TResidualForm& form, const ceres::LossFunction* loss,
                         const std::function<bool()>& proceed)
    : Model_(model), Points_(points), Held_(held), Bounds_(bounds), Form_(form), Loss_(loss),
      Proceed_(proceed), Costs_(Costs({})) {}

TFitProblem::~TFitProblem() = default;

TFitProblem::TCosts TFitProblem::Costs(const std::vector<TKnee>& knees) const {
  const std::span<const TParameterId> variables = Model_.Variables();
  const auto column = [&](TParameterId id) {
    return static_cast<std::size_t>(std::find(variables.begin(), variables.end(), id) -
                                    variables.begin());
  };
  std::vector<TCurveCost::TKneeColumns> columns;
  for (const TKnee& knee : knees) {
    columns.push_back({column(knee.LogCurrent), column(knee.Ideality), knee.Voltage});
  }
  TCosts costs;
  if (Loss_ == nullptr) {
    costs.push_back(std::make_unique<TCurveCost>(Model_, Points_, Held_, Form_, columns));
    return costs;
  }
  for (std::size_t i = 0; i < Points_.size(); ++i) {
    costs.push_back(
        std::make_unique<TCurveCost>(Model_, Points_.subspan(i, 1), Held_, Form_, columns));
  }
  return costs;
}

// Half the robustified sum of squares of the costs at a cell (in their variables); HUGE_VAL
// where it is not finite.
double CostOf(const std::vector<std::unique_ptr<TCurveCost>>& costs,
              std::span<const TParameterId> variables, const ceres::LossFunction* loss,
              const TScaledValues& cell) {
  std::vector<const double*> parameters;
  for (const TParameterId id : variables) parameters.push_back(&cell[id]);
  double cost = 0;
  std::vector<double> residuals;
  for (const std::unique_ptr<TCurveCost>& block : costs) {
    residuals.resize(static_cast<std::size_t>(block->num_residuals()));
    if (!block->Evaluate(parameters.data(), residuals.data(), nullptr)) return HUGE_VAL;
    double square = 0;
    for (const double r : residuals) square += r * r;
    if (loss == nullptr) {
      cost += square / 2;
    } else {
      double rho[3];
      loss->Evaluate(square, rho);
      cost += rho[0] / 2;
    }
  }
  return std::isfinite(cost) ? cost : HUGE_VAL;
}

double TFitProblem::Cost(const TScaledValues& cell) const {
  return CostOf(Costs_, Model_.Variables(), Loss_, cell);
}

TRun TFitProblem::SolveOnce(const TCosts& costs, const TScaledValues& start,
                            const TParameterMask& free, const std::vector<TKnee>& knees) const {
  TRun run;
  run.Cell = start;
  if (!std::isfinite(CostOf(costs, Model_.Variables(), Loss_, start))) {
    run.Problem = "the model's current is not finite at the start";
    return run;
  }
  ceres::Problem::Options problemOptions;
  problemOptions.cost_function_ownership = ceres::DO_NOT_TAKE_OWNERSHIP;
  problemOptions.loss_function_ownership = ceres::DO_NOT_TAKE_OWNERSHIP;
  ceres::Problem problem(problemOptions);
  std::vector<double*> blocks;
  for (const TParameterId id : Model_.Variables()) blocks.push_back(&run.Cell[id]);
  // Ceres takes a loss as non-const, and only evaluates it.
  auto* loss = const_cast<ceres::LossFunction*>(Loss_);
  for (const std::unique_ptr<TCurveCost>& cost : costs) {
    problem.AddResidualBlock(cost.get(), loss, blocks);
  }
  for (const TParameterId id : Model_.Variables()) {
    if (!free[id]) {
      problem.SetParameterBlockConstant(&run.Cell[id]);
      continue;
    }
    const auto isKnee = [id](const TKnee& knee) { return knee.LogCurrent == id; };
    if (std::any_of(knees.begin(), knees.end(), isKnee)) continue;
    if (std::isfinite(Bounds_[id].Lower)) {
      problem.SetParameterLowerBound(&run.Cell[id], 0, Bounds_[id].Lower);
    }
    if (std::isfinite(Bounds_[id].Upper)) {
      problem.SetParameterUpperBound(&run.Cell[id], 0, Bounds_[id].Upper);
    }
  }
  const TFitSolve solve = SolveFitProblem(problem, Proceed_);
  run.Iterations = solve.Iterations;
  run.Converged = solve.Converged;
  run.Cost = solve.Cost;
  run.Problem = solve.Problem;
  return run;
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
  TRun run = SolveOnce(Costs_, start, rest(), {});
  for (std::size_t round = 0; round < variables.size() && run.Converged; ++round) {
    // Released: held in the last run, with the cost falling into the interior. Newly held: free
    // in the last run, and ended on a bound.
    bool changed = false;
    TScaledValues next = run.Cell;  // the next run's start; `run` keeps its end
    if (held != TParameterMask{}) {
      const TGradient gradient = Gradient(run.Cell);
      for (const TParameterId id : variables) {
        const double step = -gradient.Slope[id] / gradient.Curvature[id];
        const bool atLower = run.Cell[id] == Bounds_[id].Lower;
        if (held[id] && std::isfinite(step) && (atLower ? step > 0 : step < 0)) {
          held[id] = false;
          changed = true;
          next[id] = std::clamp(run.Cell[id] + step, Bounds_[id].Lower, Bounds_[id].Upper);
        }
      }
    }
    for (const TParameterId id : variables) {
      if (free[id] && !held[id] && onBound(next, id)) held[id] = changed = true;
    }
    if (!changed) break;
    TRun then = SolveOnce(Costs_, next, rest(), {});
    then.Iterations += run.Iterations;
    if (!(then.Cost <= run.Cost)) break;
    run = std::move(then);
  }
  return run;
}

// Along the valley where a diode's ln Io and n trade against each other (ln Io falling as 1 / n
// so that the diode keeps its current where the curve needs it), Levenberg-Marquardt creeps in
// many short steps: noise-free short curves and curves whose wild points want a sharp switch
// take thousands. The knee variable u = ln Io + V_k / (n c), c = Ns k T / q, is the logarithm of
// the diode's current at the knee voltage V_k, where at the start it carries the curve's largest
// current (V_k = n c (ln I_max - ln Io), so u starts at ln I_max); along the valley u barely
// moves, and the run takes a few dozen steps. ln Io is unbounded in these variables (its bounds
// are not a box in u and n); an end below its lower bound L is moved onto it keeping u, which
// keeps the diode's current at V_k: n = V_k / (c (u - L)). Solve then finishes in the fit's own
// variables.
TRun TFitProblem::SolveAlongKnees(const TScaledValues& start, const TParameterMask& free) const {
  double largest = 0;  // I_max [A]
  for (const TIVPoint& p : Points_) largest = std::max(largest, std::fabs(p.Current));
  const double scale = ThermalScale(Held_);
  std::vector<TKnee> knees;
  TScaledValues knee = start;
  for (const TParameterId id : Model_.Variables()) {
    if (free[id]) knee[id] = std::clamp(knee[id], Bounds_[id].Lower, Bounds_[id].Upper);
  }
  for (const auto& [logCurrent, ideality] : kDiodes) {
    const std::span<const TParameterId> variables = Model_.Variables();
    const bool taken =
        std::find(variables.begin(), variables.end(), logCurrent) != variables.end() &&
        std::find(variables.begin(), variables.end(), ideality) != variables.end();
    if (!taken || !free[logCurrent] || !free[ideality]) continue;
    const double voltage = knee[ideality] * scale * (std::log(largest) - knee[logCurrent]);
    if (!std::isfinite(voltage)) continue;
    knees.push_back({logCurrent, ideality, voltage});
    knee[logCurrent] = std::log(largest);
  }
  if (knees.empty()) return Solve(knee, free);
  TRun run = SolveOnce(Costs(knees), knee, free, knees);
  for (const TKnee& k : knees) {
    const double u = run.Cell[k.LogCurrent];
    const TVariableBounds& bounds = Bounds_[k.LogCurrent];
    run.Cell[k.LogCurrent] = u - k.Voltage / (run.Cell[k.Ideality] * scale);
    if (run.Cell[k.LogCurrent] < bounds.Lower && u > bounds.Lower && k.Voltage > 0) {
      run.Cell[k.LogCurrent] = bounds.Lower;
      run.Cell[k.Ideality] = std::clamp(k.Voltage / (scale * (u - bounds.Lower)),
                                        Bounds_[k.Ideality].Lower, Bounds_[k.Ideality].Upper);
    }
    run.Cell[k.LogCurrent] = std::clamp(run.Cell[k.LogCurrent], bounds.Lower, bounds.Upper);
  }
  run.Cost = Cost(run.Cell);
  return run;
}

}  // namespace ketrano
