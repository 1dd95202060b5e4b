#include "core/joint_fit.h"

#include <ceres/ceres.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <tuple>

#include "core/exact_curve.h"
#include "core/fit_scale.h"
#include "core/fit_solve.h"
#include "core/jacobian_errors.h"
#include "core/measured_figures.h"

namespace ketrano {

namespace {

constexpr std::size_t Index(TJointParameter id) { return static_cast<std::size_t>(id); }

// How many curves' single fits start the joint fit.
constexpr std::size_t kStartCurves = 2;

std::string Text(double value) {
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return std::string(buffer, end);
}

bool PositiveFinite(double x) { return x > 0 && std::isfinite(x); }

// A curve as the fit uses it.
struct TCurveData {
  const TJointCurve* Curve = nullptr;
  std::string Label;  // as messages name it
  double Scale = 0;   // its largest |I| [A], which its residuals are divided by
};

// The request after its checks, in the fit's scales.
struct TSetup {
  TJointDevice Device;
  double Area = 0;  // S Np [cm^2]
  std::vector<TCurveData> Curves;
  TJointVariables Held{};  // the held variables' values; the free ones' entries are unused
  TJointFlags Free{};
  int FreeCount = 0;
  std::size_t Points = 0;
};

std::string CurveLabel(const TJointCurve& curve, std::size_t index) {
  return curve.Label.empty() ? "curve " + std::to_string(index + 1) : curve.Label;
}

void CheckDevice(const TJointFitRequest& request) {
  const TJointDevice& device = request.Device;
  const std::pair<TParameterId, double> given[] = {
      {TParameterId::S, device.S}, {TParameterId::Ns, device.Ns}, {TParameterId::Np, device.Np}};
  for (const auto& [id, value] : given) {
    if (!PositiveFinite(value)) {
      throw EFitError(std::string(ParameterRow(id).Symbol) + " must be positive and finite, not " +
                      Text(value));
    }
  }
  using R = TTranslationRefusal;
  const std::pair<R, bool> rules[] = {
      {R::ReferenceIrradiance, PositiveFinite(device.Reference.Irradiance)},
      {R::ReferenceTemperature, PositiveFinite(device.Reference.Temperature)},
      {R::BandGapSlope, std::isfinite(device.BandGapSlope)},
      {R::BandGap, PositiveFinite(request.BandGap)},
  };
  for (const auto& [refusal, holds] : rules) {
    if (!holds) throw EFitError(std::string(RefusalMessage(refusal)));
  }
}

TCurveData CheckedCurve(const TJointCurve& curve, std::size_t index) {
  TCurveData data{&curve, CurveLabel(curve, index), 0};
  const auto refuse = [&](const std::string& message) {
    throw EFitError(data.Label + ": " + message);
  };
  if (!PositiveFinite(curve.Conditions.Irradiance)) {
    refuse(std::string(RefusalMessage(TTranslationRefusal::Irradiance)));
  }
  if (!PositiveFinite(curve.Conditions.Temperature)) {
    refuse(std::string(RefusalMessage(TTranslationRefusal::Temperature)));
  }
  if (curve.Points.empty()) refuse("the curve has no points");
  for (const TIVPoint& p : curve.Points) {
    if (!std::isfinite(p.Voltage) || !std::isfinite(p.Current)) {
      refuse("a point that is not finite: " + Text(p.Voltage) + " V, " + Text(p.Current) + " A");
    }
    data.Scale = std::max(data.Scale, std::fabs(p.Current));
  }
  if (data.Scale == 0) refuse("every current is 0, which leaves the curve no scale");
  return data;
}

// The bounds of a joint parameter's variable: a cell row's FitRange in its scale, a
// coefficient's own lower bound.
TVariableBounds JointVariableBounds(const TJointParameterRow& row, double area) {
  if (const std::optional<TParameterId> cellRow = CellRowOf(row.Id)) {
    return VariableBounds(ParameterRow(*cellRow), area);
  }
  return {row.FitLowerBound.value_or(-HUGE_VAL), HUGE_VAL};
}

// Whether a held value lies in the fit's range: a cell row's FitRange, a finite value at or
// above a coefficient's bound.
bool InJointRange(const TJointParameterRow& row, double value) {
  if (const std::optional<TParameterId> cellRow = CellRowOf(row.Id)) {
    return InFitRange(ParameterRow(*cellRow), value);
  }
  return std::isfinite(value) && value >= row.FitLowerBound.value_or(-HUGE_VAL);
}

// The range as the fit's messages write it.
std::string JointRangeText(const TJointParameterRow& row) {
  if (const std::optional<TParameterId> cellRow = CellRowOf(row.Id)) {
    return FitRangeText(ParameterRow(*cellRow));
  }
  return std::string(row.FitRange);
}

// The checks of JointFit (joint_fit.h), in its order, but for the starts'.
TSetup Setup(const TJointFitRequest& request) {
  CheckDevice(request);
  TSetup setup;
  setup.Device = request.Device;
  setup.Area = CurrentArea(setup.Device.S, setup.Device.Np);
  if (request.Curves.empty()) throw EFitError("no curves to fit");
  for (std::size_t k = 0; k < request.Curves.size(); ++k) {
    setup.Curves.push_back(CheckedCurve(request.Curves[k], k));
    setup.Points += request.Curves[k].Points.size();
  }
  if (request.Fixed[Index(TJointParameter::BandGap)]) {
    throw EFitError("Eg cannot be fixed: it is held at the given band gap unless freed");
  }
  setup.Held[Index(TJointParameter::BandGap)] = request.BandGap;
  for (const TJointParameterRow& row : kJointParameters) {
    const std::size_t j = Index(row.Id);
    const std::optional<double>& fixed = request.Fixed[j];
    setup.Free[j] =
        !fixed && (row.FitRole != TFitRole::HeldUnlessFreed || request.FreeBandGap);
    setup.FreeCount += setup.Free[j];
    if (!fixed) continue;
    if (!InJointRange(row, *fixed)) {
      throw EFitError("the fixed " + std::string(row.Symbol) + " = " + Text(*fixed) +
                      " is outside the fit's range: " + JointRangeText(row));
    }
    setup.Held[j] = ToFitScale(row.FitScale, *fixed, setup.Area);
  }
  if (setup.Points < static_cast<std::size_t>(std::max(setup.FreeCount, 1))) {
    throw EFitError(std::to_string(setup.Points) + " points are too few for " +
                    std::to_string(setup.FreeCount) + " free parameters");
  }
  return setup;
}

// The weighted residuals (I(V_i) - I_i) / scale of one curve, with their analytic derivatives by
// the seven variables, one parameter block of one value each, by TJointParameter.
class TJointCurveCost final : public ceres::CostFunction {
 public:
  TJointCurveCost(const TJointDevice& device, const TCurveData& curve)
      : Device_(device), Curve_(curve) {
    set_num_residuals(static_cast<int>(curve.Curve->Points.size()));
    mutable_parameter_block_sizes()->assign(kJointParameterCount, 1);
  }

  bool Evaluate(double const* const* parameters, double* residuals,
                double** jacobians) const override {
    TJointVariables x;
    for (std::size_t j = 0; j < x.size(); ++j) x[j] = parameters[j][0];
    const TJointCircuit circuit = JointCircuit(x, Device_, Curve_.Curve->Conditions);
    const TExactCurve curve(circuit.Circuit);
    const std::vector<TIVPoint>& points = Curve_.Curve->Points;
    bool finite = true;
    for (std::size_t i = 0; i < points.size(); ++i) {
      if (jacobians == nullptr) {
        residuals[i] = (curve.Current(points[i].Voltage) - points[i].Current) / Curve_.Scale;
      } else {
        const auto slopes = curve.Slopes(points[i].Voltage);
        residuals[i] = (slopes.Current - points[i].Current) / Curve_.Scale;
        const TJointVariables d = JointSlopes(slopes, circuit);
        for (std::size_t j = 0; j < d.size(); ++j) {
          if (jacobians[j] == nullptr) continue;
          jacobians[j][i] = d[j] / Curve_.Scale;
          finite = finite && std::isfinite(jacobians[j][i]);
        }
      }
      finite = finite && std::isfinite(residuals[i]);
    }
    return finite;
  }

  double Scale() const { return Curve_.Scale; }

 private:
  const TJointDevice& Device_;
  const TCurveData& Curve_;
};

using TCosts = std::vector<std::unique_ptr<TJointCurveCost>>;

// A solve from one start: where it ended and how.
struct TRun {
  TJointVariables X{};
  TFitSolve Solve;  // its cost is half the weighted sum of squares [1]
};

TRun Solve(const TCosts& costs, const TSetup& setup, const TJointVariables& start,
           const std::function<bool()>& proceed) {
  TRun run;
  run.X = start;
  ceres::Problem::Options problemOptions;
  problemOptions.cost_function_ownership = ceres::DO_NOT_TAKE_OWNERSHIP;
  ceres::Problem problem(problemOptions);
  std::vector<double*> blocks;
  for (double& x : run.X) blocks.push_back(&x);
  for (const auto& cost : costs) problem.AddResidualBlock(cost.get(), nullptr, blocks);
  for (const TJointParameterRow& row : kJointParameters) {
    double* block = &run.X[Index(row.Id)];
    if (!setup.Free[Index(row.Id)]) {
      problem.SetParameterBlockConstant(block);
    } else {
      const TVariableBounds bounds = JointVariableBounds(row, setup.Area);
      if (std::isfinite(bounds.Lower)) problem.SetParameterLowerBound(block, 0, bounds.Lower);
      if (std::isfinite(bounds.Upper)) problem.SetParameterUpperBound(block, 0, bounds.Upper);
    }
  }
  run.Solve = SolveFitProblem(problem, proceed);
  return run;
}

// alpha S Np [A/K]: the least-squares slope of the measured short-circuit currents, each taken
// back to G_ref (Isc G_ref/G, which is Iph's translation for a small Rs), over the curves' T.
// 0 unless two curves with an Isc have different T.
double AlphaStart(const TSetup& setup) {
  std::vector<std::pair<double, double>> samples;  // T [K], Isc G_ref/G [A]
  for (const TCurveData& data : setup.Curves) {
    const TJointCurve& curve = *data.Curve;
    if (const std::optional<double> isc = MeasuredFigures(curve.Points, setup.Device.S).Isc) {
      const double ratio = curve.Conditions.Irradiance / setup.Device.Reference.Irradiance;
      samples.emplace_back(curve.Conditions.Temperature, *isc / ratio);
    }
  }
  if (samples.empty()) return 0;
  double meanT = 0, meanI = 0;
  for (const auto& [t, i] : samples) {
    meanT += t;
    meanI += i;
  }
  meanT /= static_cast<double>(samples.size());
  meanI /= static_cast<double>(samples.size());
  double stt = 0, sti = 0;
  for (const auto& [t, i] : samples) {
    stt += (t - meanT) * (t - meanT);
    sti += (t - meanT) * (i - meanI);
  }
  return stt > 0 ? sti / stt : 0;
}

// The curves in the order their single fits are tried for starts: the nearest to the reference
// conditions (in T, then in ln G), then the brightest (in G, then nearest in T), then the rest
// by nearness; the earlier curve on a tie.
std::vector<std::size_t> StartOrder(const TSetup& setup) {
  const TConditions& reference = setup.Device.Reference;
  const auto conditions = [&](std::size_t k) { return setup.Curves[k].Curve->Conditions; };
  const auto distanceT = [&](std::size_t k) {
    return std::fabs(conditions(k).Temperature - reference.Temperature);
  };
  const auto nearness = [&](std::size_t k) {
    return std::tuple(distanceT(k), std::fabs(std::log(conditions(k).Irradiance /
                                                       reference.Irradiance)), k);
  };
  std::vector<std::size_t> order(setup.Curves.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return nearness(a) < nearness(b); });
  const auto brightness = [&](std::size_t k) {
    return std::tuple(-conditions(k).Irradiance, distanceT(k), k);
  };
  const auto brightest = std::min_element(order.begin(), order.end(), [&](auto a, auto b) {
    return brightness(a) < brightness(b);
  });
  if (brightest != order.begin()) std::rotate(order.begin() + 1, brightest, brightest + 1);
  return order;
}

// The single fit of one curve taken back to the reference conditions with the alpha start, in
// the fit's scales, the held variables at their values and the free ones within their bounds.
TJointVariables StartFrom(const TSetup& setup, const TCurveData& data, double alpha,
                          const std::function<bool()>& proceed) {
  const TJointCurve& curve = *data.Curve;
  TFitRequest single;
  single.Points = curve.Points;
  single.S = setup.Device.S;
  single.T = curve.Conditions.Temperature;
  single.Ns = setup.Device.Ns;
  single.Np = setup.Device.Np;
  single.Proceed = proceed;
  const TCellParameters cell = FitCurve(single).Cell;
  const TConditions& reference = setup.Device.Reference;
  const double ratio = curve.Conditions.Irradiance / reference.Irradiance;
  TDeSotoCoefficients coefficients;
  coefficients.BandGap = setup.Held[Index(TJointParameter::BandGap)];
  coefficients.BandGapSlope = setup.Device.BandGapSlope;
  const double logFactor =
      SaturationExponent(coefficients, reference.Temperature, single.T).Log;
  using enum TJointParameter;
  TJointVariables x{};
  x[Index(Jo)] = ToFitScale(TFitScale::LogOfCurrent, cell.Jo, setup.Area) - logFactor;
  x[Index(Jph)] = ToFitScale(TFitScale::Current, cell.Jph, setup.Area) / ratio -
                  alpha * (single.T - reference.Temperature);
  x[Index(Rs)] = cell.Rs;
  x[Index(Rsh)] = ToFitScale(TFitScale::Reciprocal, cell.Rsh, setup.Area) / ratio;
  x[Index(n)] = cell.n;
  x[Index(Alpha)] = alpha;
  for (const TJointParameterRow& row : kJointParameters) {
    double& value = x[Index(row.Id)];
    if (!setup.Free[Index(row.Id)]) {
      value = setup.Held[Index(row.Id)];
    } else {
      const TVariableBounds bounds = JointVariableBounds(row, setup.Area);
      value = std::clamp(value, bounds.Lower, bounds.Upper);
    }
  }
  return x;
}

// The starts of the first kStartCurves curves in StartOrder whose single fits are made (one
// refused, of too few points say, is passed over); the held values alone when nothing is free.
std::vector<TJointVariables> Starts(const TSetup& setup, const std::function<bool()>& proceed) {
  if (setup.FreeCount == 0) return {setup.Held};
  const std::size_t a = Index(TJointParameter::Alpha);
  const double alpha = setup.Free[a] ? AlphaStart(setup) : setup.Held[a];
  std::vector<TJointVariables> starts;
  std::string refusal;
  for (const std::size_t k : StartOrder(setup)) {
    if (starts.size() == kStartCurves) break;
    try {
      starts.push_back(StartFrom(setup, setup.Curves[k], alpha, proceed));
    } catch (const EFitError& error) {
      if (std::string_view(error.what()) == kFitStoppedMessage) throw;
      if (refusal.empty()) refusal = setup.Curves[k].Label + ": " + error.what();
    }
  }
  if (starts.empty()) throw EFitError("no curve can be fitted alone for a start: " + refusal);
  return starts;
}

// The reported reference: the fit's, with the held parameters exactly as given.
TJointReference ReportedReference(const TJointFitRequest& request, const TSetup& setup,
                                  const TJointVariables& fitted) {
  TJointReference reference = JointReferenceOf(fitted, setup.Device);
  for (const TJointParameterRow& row : kJointParameters) {
    if (const std::optional<double>& fixed = request.Fixed[Index(row.Id)]) {
      ValueOf(reference, row.Id) = *fixed;
    }
  }
  if (!request.FreeBandGap) reference.Coefficients.BandGap = request.BandGap;
  return reference;
}

// A circuit as a cell of area S.
TCellParameters CellOf(const TCircuit& circuit, const TSetup& setup) {
  const auto value = [&](TParameterId id, double variable) {
    return FromFitScale(ParameterRow(id).FitScale, variable, setup.Area);
  };
  return {setup.Device.S,
          value(TParameterId::Jo, circuit.LogIo),
          value(TParameterId::Jph, circuit.Iph),
          value(TParameterId::Rs, circuit.Rs),
          value(TParameterId::Rsh, circuit.G),
          value(TParameterId::n, circuit.n),
          circuit.T};
}

// The RMSEs, the curves' cells, the standard errors and the undetermined parameters of the
// reported reference, so that they hold for its values.
void AddFigures(TJointFitResult& result, const TSetup& setup, const TCosts& costs) {
  const TJointVariables x = JointVariables(result.Reference, setup.Device);
  std::array<const double*, kJointParameterCount> parameters;
  for (std::size_t j = 0; j < x.size(); ++j) parameters[j] = &x[j];
  // The free variables' columns over every point, curve after curve.
  TJacobianColumns jacobian;
  for (std::size_t j = 0; j < x.size(); ++j) {
    if (setup.Free[j]) jacobian.emplace_back(setup.Points);
  }
  long double weightedSquares = 0, squares = 0;
  std::size_t row = 0;
  for (std::size_t k = 0; k < costs.size(); ++k) {
    const TJointCurve& curve = *setup.Curves[k].Curve;
    const std::size_t count = curve.Points.size();
    std::vector<double> residuals(count);
    std::array<double*, kJointParameterCount> slopes{};
    for (std::size_t j = 0, column = 0; j < x.size(); ++j) {
      if (setup.Free[j]) slopes[j] = jacobian[column++].data() + row;
    }
    costs[k]->Evaluate(parameters.data(), residuals.data(), slopes.data());
    long double curveSquares = 0;
    for (const double residual : residuals) {
      const long double r = residual;
      weightedSquares += r * r;
      const long double current = r * costs[k]->Scale();  // the unweighted residual [A]
      curveSquares += current * current;
    }
    row += count;
    squares += curveSquares;
    const TJointCircuit circuit = JointCircuit(x, setup.Device, curve.Conditions);
    result.Curves.push_back({curve.Conditions, CellOf(circuit.Circuit, setup),
                             costs[k]->Scale(),
                             static_cast<double>(std::sqrt(curveSquares / count)),
                             static_cast<int>(count)});
  }
  const auto points = static_cast<long double>(setup.Points);
  result.Points = static_cast<int>(setup.Points);
  result.Rmse = static_cast<double>(std::sqrt(squares / points));
  result.WeightedRmse = static_cast<double>(std::sqrt(weightedSquares / points));
  const long dof = static_cast<long>(setup.Points) - setup.FreeCount;
  const std::vector<double> errors = JacobianStandardErrors(jacobian, weightedSquares, dof);
  std::size_t column = 0;
  for (const TJointParameterRow& p : kJointParameters) {
    const std::size_t j = Index(p.Id);
    if (!setup.Free[j]) continue;
    const double value = ValueOf(result.Reference, p.Id);
    const double error = ValueError(p.FitScale, errors[column++], x[j], value, setup.Area);
    const bool singular = error == HUGE_VAL;
    if (dof > 0 || singular) result.StandardErrors[j] = error;
    if (singular || !(error < std::fabs(value))) result.Undetermined.push_back(p.Id);
  }
}

}  // namespace

TJointFitResult JointFit(const TJointFitRequest& request) {
  const TSetup setup = Setup(request);
  TCosts curveCosts;
  for (const TCurveData& curve : setup.Curves) {
    curveCosts.push_back(std::make_unique<TJointCurveCost>(setup.Device, curve));
  }
  std::vector<TRun> runs;
  std::vector<double> costs;
  for (const TJointVariables& start : Starts(setup, request.Proceed)) {
    runs.push_back(setup.FreeCount > 0 ? Solve(curveCosts, setup, start, request.Proceed)
                                       : TRun{start, {0, 0, true, {}}});
    costs.push_back(runs.back().Solve.Cost);
  }
  const TRun& best = runs[LowestCost(costs)];
  TJointFitResult result;
  result.Reference = ReportedReference(request, setup, best.X);
  result.Iterations = best.Solve.Iterations;
  result.Converged = best.Solve.Converged;
  result.Problem = best.Solve.Problem;
  AddFigures(result, setup, curveCosts);
  return result;
}

}  // namespace ketrano
