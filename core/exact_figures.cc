#include "core/exact_figures.h"

#include "core/junction_figures.h"

#include <boost/math/tools/toms748_solve.hpp>
#include <cmath>
#include <cstdint>
#include <limits>

namespace ketrano {

namespace {

// Steps the solver may take; TOMS 748 needs about ten for a double-precision root.
constexpr std::uintmax_t kMaxSolverSteps = 200;

// The root of f in [low, high] with f(low) = fLow < 0 < f(high) = fHigh: the middle of the last
// bracket, whose ends lie at most 2^-50 of their magnitude apart.
template <class F>
std::optional<double> Root(F f, double low, double high, double fLow, double fHigh) {
  if (!(fLow < 0 && fHigh > 0)) return std::nullopt;
  std::uintmax_t steps = kMaxSolverSteps;
  const auto [a, b] = boost::math::tools::toms748_solve(
      f, low, high, fLow, fHigh,
      boost::math::tools::eps_tolerance<double>(std::numeric_limits<double>::digits - 1), steps);
  return a + (b - a) / 2;
}

bool PositiveFinite(double x) { return x > 0 && std::isfinite(x); }

// d(V I)/dV = I + V dI/dV [A] at the voltage [V] of the current and conductance.
double PowerSlope(double voltage, const TCurrentAndConductance& s) {
  return s.Current + voltage * s.Conductance;
}

}  // namespace

std::optional<TExactFigures> FiguresOfPoints(double voc, double isc, double vmp, double imp,
                                             double incidentPower) {
  TExactFigures figures;
  figures.Voc = voc;
  figures.Isc = isc;
  figures.Vmp = vmp;
  figures.Imp = imp;
  figures.Pmax = vmp * imp;
  figures.FF = figures.Pmax / (voc * isc);
  figures.Eta = figures.Pmax * 100 / incidentPower;
  for (double value : ExactFigureValues(figures)) {
    if (!PositiveFinite(value)) return std::nullopt;
  }
  return figures;
}

template <CExactModel M>
std::optional<TExactFigures> ExactFiguresOf(const M& model, double incidentPower) {
  const std::optional<TBracket> openCircuit = model.OpenCircuitBracket();
  if (!openCircuit) return std::nullopt;
  const auto openCircuitResidual = [&](double v) { return model.OpenCircuitResidual(v); };
  const std::optional<double> voc =
      Root(openCircuitResidual, openCircuit->Low, openCircuit->High,
           openCircuitResidual(openCircuit->Low), openCircuitResidual(openCircuit->High));
  if (!voc) return std::nullopt;

  // The ends of the power's bracket give Isc and both slopes as well.
  const TCurrentAndConductance shortCircuit = model.CurrentAndConductance(0);
  const TCurrentAndConductance openCircuitPoint = model.CurrentAndConductance(*voc);
  const std::optional<double> vmp =
      Root([&](double v) { return PowerSlope(v, model.CurrentAndConductance(v)); }, 0, *voc,
           PowerSlope(0, shortCircuit), PowerSlope(*voc, openCircuitPoint));
  if (!vmp) return std::nullopt;

  std::optional<TExactFigures> figures = FiguresOfPoints(
      *voc, -shortCircuit.Current, *vmp, -model.Current(*vmp), incidentPower);
  if (!figures) return std::nullopt;
  figures->Roc = 1 / openCircuitPoint.Conductance;
  figures->Rsc = 1 / shortCircuit.Conductance;
  return figures;
}

template std::optional<TExactFigures> ExactFiguresOf(const TExactCurve&, double);
template std::optional<TExactFigures> ExactFiguresOf(const TTwoDiodeCurve&, double);

std::optional<TExactFigures> ExactFigures(const TCellParameters& cell,
                                          double incidentPowerDensity) {
  if (!(PositiveFinite(cell.S) && PositiveFinite(cell.Jo) && PositiveFinite(cell.Jph) &&
        cell.Rs >= 0 && std::isfinite(cell.Rs) && cell.Rsh > 0 && PositiveFinite(cell.n) &&
        PositiveFinite(cell.T))) {
    return std::nullopt;
  }
  return JunctionFigures(TExactCurve(CircuitOf(cell)), incidentPowerDensity * cell.S);
}

}  // namespace ketrano
