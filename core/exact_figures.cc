#include "core/exact_figures.h"

#include <boost/math/tools/toms748_solve.hpp>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/exact_curve.h"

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

std::optional<TExactFigures> ExactFigures(const TCellParameters& cell,
                                          double incidentPowerDensity) {
  if (!(PositiveFinite(cell.S) && PositiveFinite(cell.Jo) && PositiveFinite(cell.Jph) &&
        cell.Rs >= 0 && std::isfinite(cell.Rs) && cell.Rsh > 0 && PositiveFinite(cell.n) &&
        PositiveFinite(cell.T))) {
    return std::nullopt;
  }
  const TCircuit circuit = CircuitOf(cell);
  const TExactCurve curve(circuit);
  const double a = curve.ThermalVoltage();
  if (!(PositiveFinite(a) && std::isfinite(circuit.LogIo) && PositiveFinite(circuit.Iph))) {
    return std::nullopt;
  }

  // Voc. Above: ln(1 + Iph/Io) = L + log1p(exp(-L)) with L = ln(Iph) - ln(Io), formed so that
  // neither ratio overflows. There Io expm1(V/a) = Iph, so the residual is G V >= 0; the bracket
  // is widened a little in case rounding leaves it below zero.
  const double io = std::exp(circuit.LogIo);
  const auto atOpenCircuit = [&](double v) {
    return std::exp(circuit.LogIo + v / a) - io + circuit.G * v - circuit.Iph;
  };
  const double l = std::log(circuit.Iph) - circuit.LogIo;
  const double logRatio = l > 0 ? l + std::log1p(std::exp(-l)) : std::log1p(std::exp(l));
  const double above = a * logRatio * (1 + 0x1p-40) + a * 0x1p-40;
  const std::optional<double> voc = Root(atOpenCircuit, 0, above);
  if (!voc) return std::nullopt;

  const double isc = -curve.Current(0);
  const auto powerSlope = [&](double v) {
    const TCurrentSlopes s = curve.CurrentAndSlopes(v);
    return s.Current + v * s.Voltage;  // d(V I)/dV [A]
  };
  const std::optional<double> vmp = Root(powerSlope, 0, *voc);
  if (!vmp) return std::nullopt;

  TExactFigures figures;
  figures.Voc = *voc;
  figures.Isc = isc;
  figures.Vmp = *vmp;
  figures.Imp = -curve.Current(*vmp);
  figures.Pmax = figures.Vmp * figures.Imp;
  figures.FF = figures.Pmax / (figures.Voc * figures.Isc);
  figures.Eta = figures.Pmax * 100 / (incidentPowerDensity * cell.S);
  for (double value : {figures.Voc, figures.Isc, figures.Pmax, figures.FF, figures.Eta,
                       figures.Vmp, figures.Imp}) {
    if (!PositiveFinite(value)) return std::nullopt;
  }
  return figures;
}

}  // namespace ketrano
