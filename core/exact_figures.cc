#include "core/exact_figures.h"

#include <boost/math/tools/toms748_solve.hpp>
#include <cmath>
#include <cstdint>
#include <limits>

namespace ketrano {

namespace {

// Steps the solver may take; TOMS 748 needs about ten for a double-precision root.
constexpr std::uintmax_t kMaxSolverSteps = 200;

// The root of f in [low, high] with f(low) < 0 < f(high): the middle of the last bracket, whose
// ends lie at most 2^-51 of their magnitude apart.
template <class F>
std::optional<double> Root(F f, double low, double high) {
  const double fLow = f(low), fHigh = f(high);
  if (!(fLow < 0 && fHigh > 0)) return std::nullopt;
  std::uintmax_t steps = kMaxSolverSteps;
  const auto [a, b] = boost::math::tools::toms748_solve(
      f, low, high, fLow, fHigh,
      boost::math::tools::eps_tolerance<double>(std::numeric_limits<double>::digits - 1), steps);
  return a + (b - a) / 2;
}

bool PositiveFinite(double x) { return x > 0 && std::isfinite(x); }

}  // namespace

template <CExactModel M>
std::optional<TExactFigures> ExactFiguresOf(const M& model, double incidentPower) {
  const std::optional<TBracket> openCircuit = model.OpenCircuitBracket();
  if (!openCircuit) return std::nullopt;
  const std::optional<double> voc =
      Root([&](double v) { return model.OpenCircuitResidual(v); }, openCircuit->Low,
           openCircuit->High);
  if (!voc) return std::nullopt;

  const double isc = -model.Current(0);
  const auto powerSlope = [&](double v) {
    const TCurrentAndConductance s = model.CurrentAndConductance(v);
    return s.Current + v * s.Conductance;  // d(V I)/dV [A]
  };
  const std::optional<double> vmp = Root(powerSlope, 0, *voc);
  if (!vmp) return std::nullopt;

  TExactFigures figures;
  figures.Voc = *voc;
  figures.Isc = isc;
  figures.Vmp = *vmp;
  figures.Imp = -model.Current(*vmp);
  figures.Pmax = figures.Vmp * figures.Imp;
  figures.FF = figures.Pmax / (figures.Voc * figures.Isc);
  figures.Eta = figures.Pmax * 100 / incidentPower;
  for (double value : ExactFigureValues(figures)) {
    if (!PositiveFinite(value)) return std::nullopt;
  }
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
  return ExactFiguresOf(TExactCurve(CircuitOf(cell)), incidentPowerDensity * cell.S);
}

}  // namespace ketrano
