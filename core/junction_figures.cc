#include "core/junction_figures.h"

#include <boost/math/tools/roots.hpp>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <tuple>

namespace ketrano {

namespace {

// Halley's iteration stops once its step falls below 2^-51 of the root: a unit or two in its
// last place, where the rounding of the function it solves leaves the steps.
constexpr int kRootDigits = 52;
// Steps the iteration may take; from these starts it needs three or four.
constexpr std::uintmax_t kMaxSteps = 60;
// Above this offset from open circuit, exp(s) - 1 would lose digits to cancellation: expm1(s)
// is formed, and exp(s) = 1 + expm1(s) >= 0.6 loses none. Below it, exp(s) is formed, and
// exp(s) - 1 <= -0.39 loses none.
constexpr double kExpm1Above = -0.5;
// The offset of short circuit from open circuit, relative to u_oc, below which u_sc/u_oc - 1
// keeps too few digits to bound the maximum power point's search.
constexpr double kResolvedOffset = 0x1p-20;
// Below this |x|, expm1(x)/x = 1 + x/2 and exp(x) = 1 + x to within x^2/6 < 2^-61.
constexpr double kSeriesBelow = 0x1p-30;

bool PositiveFinite(double x) { return x > 0 && std::isfinite(x); }

// The cell in units of a and Iph (junction_figures.h).
struct TJunctionCell {
  double LogRho;  // ln(Io/Iph)
  double Rho;     // Io/Iph; may underflow to 0, which only the terms that hold it notice
  double Gamma;   // G a / Iph
  double R;       // Rs Iph / a
};

struct TDiode {
  double Expm1;  // rho expm1(u)
  double Exp;    // rho exp(u): di/du - gamma
};

// rho expm1(u) and rho exp(u), without forming exp(u), which may overflow where rho exp(u) does
// not. For u >= 1 the difference rho exp(u) - rho loses at most a unit to cancellation.
TDiode Diode(const TJunctionCell& c, double u) {
  const double e = std::exp(c.LogRho + u);
  return {u < 1 ? c.Rho * std::expm1(u) : e - c.Rho, e};
}

// The root of f in [low, high] from the start, f returning its value and two derivatives.
template <class F>
double HalleyRoot(F f, double start, double low, double high) {
  std::uintmax_t steps = kMaxSteps;
  return boost::math::tools::halley_iterate(f, start, low, high, kRootDigits, steps);
}

std::optional<TExactFigures> Figures(const TJunctionCell& c, double a, double iph,
                                     double incidentPower) {
  const double g = c.Gamma;
  // Voc. u0 = ln(1 + 1/rho), formed so that neither 1/rho nor exp(-ln rho) overflows.
  const double u0 =
      c.LogRho < 0 ? -c.LogRho + std::log1p(c.Rho) : std::log1p(std::exp(-c.LogRho));
  const double u1 = u0 / (1 + g / (1 + c.Rho));
  const double uOc = HalleyRoot(
      [&](double u) {
        const TDiode d = Diode(c, u);
        return std::make_tuple(d.Expm1 + g * u - 1, d.Exp + g, d.Exp);
      },
      u1, 0.0, u1);
  // Voc = a u_oc keeps its digits only where u_oc is a normal double.
  if (!(uOc >= DBL_MIN)) return std::nullopt;

  // rho exp(u_oc) = 1 + rho - gamma u_oc, where i(u_oc) = 0 holds by construction; where the
  // shunt takes most of the photocurrent the difference cancels, and the exponential is formed.
  const double shunted = g * uOc;
  const double eOc =
      shunted < (1 + c.Rho) / 2 ? 1 + c.Rho - shunted : std::exp(c.LogRho + uOc);

  // Isc, from v(u) D/(r D) = u + (r/D) (rho expm1(u) - 1) with D = 1 + r gamma = 1 + Rs G, which
  // rises and is convex: the zero of its tangent at 0 lies above the root. Then Isc/Iph is
  // (1 - rho expm1(u_sc))/D or, since v(u_sc) = 0, u_sc/r: whichever rounds less (in units of
  // the rounding of a double). The first cancels where the diode carries most of the
  // photocurrent at short circuit, and rho expm1(u) carries u times the error of u; the second
  // carries the root's error, and r's own below the normal range.
  const double d = 1 + c.R * g;
  const double rPerD = c.R / d;
  double iscRatio = 1 / d;  // Isc / Iph
  double uSc = 0;
  if (rPerD > 0) {
    uSc = HalleyRoot(
        [&](double u) {
          const TDiode dd = Diode(c, u);
          return std::make_tuple(u + rPerD * (dd.Expm1 - 1), 1 + rPerD * dd.Exp, rPerD * dd.Exp);
        },
        std::min(uOc, rPerD / (1 + rPerD * c.Rho)), 0.0, uOc);
    const TDiode atSc = Diode(c, uSc);
    const double fromDiodeBound = (1 + atSc.Expm1 * (1 + uSc)) / (1 - atSc.Expm1);
    const double fromRootBound =
        1 + (uSc + rPerD * (atSc.Expm1 + 1)) / ((1 + rPerD * atSc.Exp) * uSc);
    iscRatio = c.R >= DBL_MIN && (atSc.Expm1 >= 1 || fromRootBound < fromDiodeBound)
                   ? uSc / c.R
                   : (1 - atSc.Expm1) / d;
  }
  const double rscConductance = std::exp(c.LogRho + uSc) + g;  // di/du at u_sc

  // The rest of the curve in tau = u/u_oc - 1, from -1 (u = 0) to 0 (open circuit), whose
  // quadrant keeps its width in the double range where u_sc - u_oc itself would underflow. With
  // x = u_oc tau and E = rho exp(u_oc):
  //   i = E expm1(x) + gamma u_oc tau,   v/u_oc = 1 + tau + (r/u_oc) i,
  // E expm1(x) formed as (E u_oc) tau (expm1(x)/x), whose factors stay in range.
  const double r = c.R;
  const double eUoc = eOc * uOc;     // E u_oc
  const double gUoc = g * uOc;       // gamma u_oc
  const double rPerUoc = r / uOc;    // r / u_oc
  const auto point = [&](double tau) {
    const double x = uOc * tau;
    double e, diode;  // exp(x), E expm1(x)
    if (std::fabs(x) < kSeriesBelow) {
      e = 1 + x;
      diode = eUoc * tau * (1 + x / 2);
    } else if (x > kExpm1Above) {
      const double em1 = std::expm1(x);
      e = 1 + em1;
      diode = eOc * em1;
    } else {
      e = std::exp(x);
      diode = eOc * (e - 1);
    }
    struct {
      double I, Di, D2i, V, Dv;  // i, di/dtau, d2i/dtau2, v/u_oc, d(v/u_oc)/dtau
    } p;
    p.I = diode + gUoc * tau;
    p.Di = eUoc * e + gUoc;
    p.D2i = uOc * (eUoc * e);
    p.V = 1 + tau + rPerUoc * p.I;
    p.Dv = 1 + rPerUoc * p.Di;
    return p;
  };
  // The generating quadrant, from short circuit to open circuit. Where it lies within a millionth
  // of u_oc, u_sc/u_oc - 1 has lost its digits and the zero of v is sought in tau itself, from
  // the zero of its tangent at tau = 0, which lies above it.
  double tauSc = -1;
  if (rPerD > 0) {
    tauSc = uSc / uOc - 1;
    if (-tauSc <= kResolvedOffset) {
      tauSc = HalleyRoot(
          [&](double tau) {
            const auto p = point(tau);
            return std::make_tuple(p.V, p.Dv, rPerUoc * p.D2i);
          },
          -1 / (1 + rPerUoc * (eUoc + gUoc)), -1.0, 0.0);
    }
  }

  // The maximum power point, the zero of F (junction_figures.h), which rises through the
  // quadrant. Its start is that of a cell without series resistance and shunt, where
  // e^s (1 + u_oc + s) = 1 for s = u - u_oc: s = -ln(y) (1 - 1/y) + ..., y = 1 + u_oc, and no
  // nearer short circuit than half the quadrant, where a series resistance moves the point
  // towards the middle.
  const double start = std::clamp(std::max(-std::log1p(uOc) / (1 + uOc), tauSc / 2), tauSc, 0.0);
  const double tauMp = HalleyRoot(
      [&](double tau) {
        const auto p = point(tau);
        const double q = p.Di / p.Dv;
        const double curvature = p.D2i / (p.Dv * p.Dv);
        return std::make_tuple(
            p.I + p.V * q, 2 * p.Di + p.V * curvature,
            2 * p.D2i + p.D2i / p.Dv +
                p.V * curvature * (uOc - 2 * rPerUoc * p.D2i / p.Dv));
      },
      start, tauSc, 0.0);
  const auto mp = point(tauMp);

  const double voc = a * uOc;
  std::optional<TExactFigures> figures =
      FiguresOfPoints(voc, iph * iscRatio, voc * mp.V, -iph * mp.I, incidentPower);
  if (!figures) return std::nullopt;
  for (double value : ExactFigureValues(*figures)) {
    // A figure below the normal range has lost digits that no search can give back.
    if (!(value >= DBL_MIN)) return std::nullopt;
  }
  const double ohms = a / iph;  // the unit of r [ohm]
  figures->Roc = ohms * (r + 1 / (eOc + g));
  figures->Rsc = ohms * (r + 1 / rscConductance);
  return figures;
}

}  // namespace

std::optional<TExactFigures> JunctionFigures(const TExactCurve& curve, double incidentPower) {
  const TCircuit& circuit = curve.Circuit();
  const double a = curve.ThermalVoltage();
  const double iph = circuit.Iph;
  if (!(PositiveFinite(a) && PositiveFinite(iph) && std::isfinite(circuit.LogIo))) {
    return std::nullopt;
  }
  TJunctionCell c;
  c.LogRho = circuit.LogIo - std::log(iph);
  c.Rho = std::exp(c.LogRho);
  c.Gamma = circuit.G * a / iph;
  c.R = circuit.Rs * iph / a;
  if (!(std::isfinite(c.Rho) && std::isfinite(c.Gamma) && std::isfinite(c.R))) {
    return std::nullopt;
  }
  try {
    return Figures(c, a, iph, incidentPower);
  } catch (const std::runtime_error&) {
    // Boost's iteration found no sign change: not a cell whose figures the double range holds.
    return std::nullopt;
  }
}

}  // namespace ketrano
