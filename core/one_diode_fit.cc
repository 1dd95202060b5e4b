#include "core/one_diode_fit.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <optional>

#include "core/fit_scale.h"
#include "core/measured_figures.h"

namespace ketrano {

namespace {

// The rows of the circuit's variables (in the fit's scales: Jo's row holds ln Io [ln A], Jph's
// Iph [A], Rsh's G [S]) and its temperature.
constexpr TParameterId kLogIo = TParameterId::Jo, kIph = TParameterId::Jph,
                       kRs = TParameterId::Rs, kG = TParameterId::Rsh, kN = TParameterId::n,
                       kT = TParameterId::T;

// a = n Ns k T / q [V] of the cell's temperature and cells in series.
double ThermalVoltageOf(double n, const TScaledValues& cell) {
  return ThermalVoltage(n, cell[kT], cell[TParameterId::Ns]);
}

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

// Isc [A] and Voc [V] of a curve that a few wild points barely move: Isc the median of the
// currents of the three points nearest 0 V (load convention: minus the current), Voc the median
// of the voltages where the current rises through 0 (the highest voltage without one).
struct TRobustScales {
  double Isc, Voc;
};
TRobustScales RobustScales(const std::vector<TIVPoint>& sorted) {
  constexpr std::size_t kNearZero = 3;
  constexpr double kLeast = 1e-12;    // [A], [V]: a scale that divides
  std::vector<TIVPoint> near = sorted;
  const std::size_t count = std::min(kNearZero, near.size());
  std::partial_sort(near.begin(), near.begin() + static_cast<std::ptrdiff_t>(count), near.end(),
                    [](const TIVPoint& a, const TIVPoint& b) {
                      return std::fabs(a.Voltage) < std::fabs(b.Voltage);
                    });
  std::vector<double> currents;
  for (std::size_t i = 0; i < count; ++i) currents.push_back(near[i].Current);
  std::sort(currents.begin(), currents.end());
  std::vector<double> crossings;
  for (std::size_t k = 0; k + 1 < sorted.size(); ++k) {
    const TIVPoint& p = sorted[k];
    const TIVPoint& q = sorted[k + 1];
    if (p.Current < 0 && q.Current >= 0 && q.Voltage > p.Voltage) {
      crossings.push_back(p.Voltage -
                          p.Current * (q.Voltage - p.Voltage) / (q.Current - p.Current));
    }
  }
  std::sort(crossings.begin(), crossings.end());
  const double voc = crossings.empty() ? sorted.back().Voltage : crossings[crossings.size() / 2];
  return {std::max(-currents[currents.size() / 2], kLeast), std::max(voc, kLeast)};
}

struct TStartEstimate {
  TScaledValues Cell;
  double Voc;  // the measured curve's zero crossing [V]
};

// ln Io for the other estimates of the cell: such that the model's Voc is the measured one, else
// the regression's, else from the highest point, where the diode carries the largest current:
// Io = Id exp(-(V - Rs I)/a).
double LogIoEstimate(const std::vector<TIVPoint>& sorted, const TScaledValues& cell, double voc,
                     double a, const TDiodeEstimate& diode) {
  if (const auto fromVoc = LogIoForVoc(voc, cell[kIph], cell[kG], a)) return *fromVoc;
  if (diode.LogIo && std::isfinite(*diode.LogIo)) return *diode.LogIo;
  const TIVPoint& top = sorted.back();
  const double diodeCurrent = std::max(top.Current + cell[kIph] - cell[kG] * top.Voltage, 1e-300);
  return std::log(diodeCurrent) - (top.Voltage - cell[kRs] * top.Current) / a;
}

// The start read off the measured curve (see one_diode_fit.h); held variables keep their values.
TStartEstimate EstimateStart(const std::vector<TIVPoint>& sorted, const TScaledValues& held,
                             const TParameterMask& free) {
  TScaledValues cell = held;
  const double voc = MeasuredFigures(sorted, 1).Voc.value_or(sorted.back().Voltage);
  if (free[kIph]) cell[kIph] = std::max(-CurrentAt(sorted, 0), 0.0);
  if (free[kG]) cell[kG] = ShuntConductance(sorted, voc);
  TDiodeEstimate known;
  if (!free[kRs]) known.Rs = held[kRs];
  if (!free[kLogIo]) known.LogIo = held[kLogIo];
  if (!free[kN]) known.A = ThermalVoltageOf(held[kN], held);
  const TDiodeEstimate diode = RegressDiode(sorted, cell[kIph], cell[kG], known);
  constexpr double kFallbackIdeality = 1.5;
  const double a = diode.A.value_or(ThermalVoltageOf(kFallbackIdeality, held));
  cell[kRs] = diode.Rs.value_or(0.0);
  if (free[kN]) cell[kN] = std::max(a / ThermalVoltageOf(1, held), kMinIdeality);
  if (free[kLogIo]) cell[kLogIo] = LogIoEstimate(sorted, cell, voc, a, diode);
  return {cell, voc};
}

}  // namespace

std::vector<TScaledValues> TOneDiodeFit::Starts(const std::vector<TIVPoint>& sorted,
                                                const TScaledValues& held,
                                                const TParameterMask& free) const {
  const TStartEstimate estimate = EstimateStart(sorted, held, free);
  std::vector<TScaledValues> starts = {estimate.Cell};
  // Spread starts for a curve whose regression misleads: no series resistance, and the ideality
  // factor two thirds and one and a half times the estimate (ln Io following it so that Voc
  // stays). A held variable keeps its value.
  const auto add = [&](double rsFactor, double nFactor) {
    TScaledValues cell = estimate.Cell;
    if (free[kRs]) cell[kRs] *= rsFactor;
    if (free[kN]) {
      cell[kN] = std::max(cell[kN] * nFactor, kMinIdeality);
      if (free[kLogIo]) {
        const double a = ThermalVoltageOf(cell[kN], held);
        if (const auto logIo = LogIoForVoc(estimate.Voc, cell[kIph], cell[kG], a)) {
          cell[kLogIo] = *logIo;
        }
      }
    }
    if (std::find(starts.begin(), starts.end(), cell) == starts.end()) starts.push_back(cell);
  };
  add(0, 1);
  add(1, 2.0 / 3);
  add(1, 1.5);
  return starts;
}

std::vector<TScaledValues> TOneDiodeFit::WildPointStarts(const std::vector<TIVPoint>& sorted,
                                                         const TScaledValues& held,
                                                         const TParameterMask& free) const {
  // Shares of the curve's Voc / Isc [ohm] and Isc / Voc [S].
  constexpr double kSwitchSeries = 0.003;
  constexpr double kOrdinarySeries = 0.03;
  constexpr double kOrdinaryShunt = 0.3;
  const TRobustScales scales = RobustScales(sorted);
  const double resistance = scales.Voc / scales.Isc;
  const double c = ThermalVoltageOf(1, held);
  const auto cell = [&](double rsShare, double gShare) {
    TScaledValues start = held;
    if (free[kIph]) start[kIph] = scales.Isc;
    if (free[kRs]) start[kRs] = rsShare * resistance;
    if (free[kG]) start[kG] = gShare / resistance;
    return start;
  };
  std::vector<TScaledValues> starts;
  if (free[kLogIo] && free[kN]) {
    // The switch: Io expm1(Voc / a) = Iph, with ln(1 + Iph / Io) from logarithms (Iph / Io
    // reaches e^700 on the lowest Jo).
    TScaledValues start = cell(kSwitchSeries, 0);
    start[kLogIo] = VariableBounds(ParameterRow(kLogIo), CurrentArea(held)).Lower;
    const double x = std::log(start[kIph]) - start[kLogIo];
    const double growth = x > 0 ? x + std::log1p(std::exp(-x)) : std::log1p(std::exp(x));
    start[kN] = std::max(scales.Voc / growth / c, kMinIdeality);
    if (std::isfinite(start[kN])) starts.push_back(start);
  }
  TScaledValues ordinary = cell(kOrdinarySeries, kOrdinaryShunt);
  if (free[kN]) ordinary[kN] = 1;
  if (free[kLogIo]) {
    const auto logIo =
        LogIoForVoc(scales.Voc, ordinary[kIph], ordinary[kG], ordinary[kN] * c);
    if (!logIo) return starts;
    ordinary[kLogIo] = *logIo;
  }
  starts.push_back(ordinary);
  return starts;
}

}  // namespace ketrano
