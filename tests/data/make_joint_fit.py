"""Writes joint_fit_curves.csv and joint_fit_optimum.csv: noisy curves of a 36-cell module
measured at 8 irradiances and temperatures, and the optimum of their joint fit by SciPy's
least_squares, the reference of tests/joint_fit_test.cc.

  /usr/bin/python3 tests/data/make_joint_fit.py     # ~1 s

Writes beside itself; seeded, the same bytes on every run. The model is written here on its own:
the De Soto translation as De Soto, Klein and Beckman (2006) and pvlib's calcparams_desoto write
it (Jo's factor as the difference of its two band-gap terms), each translated cell's current by
Brent's method and its derivatives by implicit differentiation (two_diode_model.py, J02 = 0),
and the chain rule to the reference's parameters by hand. The fit minimises
  sum over curves k, points i of ((I_k(V_i) - I_i) / max_i |I_i|)^2
over ln Jo_ref, Jph_ref, Rs, 1/Rsh_ref, n and alpha (Eg_ref and dEgdT held), from the truth and
from seeded starts around it; the best wins. Checks before writing, else it stops: the best cost
is reached from at least MIN_AGREEING starts, the optimum lies inside the bounds, and every
fitted parameter lies within FIVE_SIGMA standard errors of the truth.
"""

import dataclasses
import math
import os
import random
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import reference_text as text  # noqa: E402
import two_diode_model as model  # noqa: E402

import numpy  # noqa: E402
from scipy import optimize  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
BOLTZMANN_EV = model.BOLTZMANN_CONSTANT / model.ELEMENTARY_CHARGE  # k/q [eV/K]
ZERO_CELSIUS = 273.15  # K

# The device: 36 cells of 100 cm^2 in series; Rs and Rsh the whole module's.
S, NS, NP = 100.0, 36, 1
REFERENCE_G, REFERENCE_T = 1000.0, 298.15  # W/m^2, K
BAND_GAP, BAND_GAP_SLOPE = 1.121, -0.0002677  # eV, 1/K
# The truth: Jo [A/cm^2], Jph [A/cm^2], Rs [ohm], Rsh [ohm], n, alpha [A/(cm^2 K)].
TRUTH = {'Jo': 2e-12, 'Jph': 0.036, 'Rs': 0.4, 'Rsh': 300.0, 'n': 1.15, 'alpha': 1.8e-5}
FITTED = ('Jo', 'Jph', 'Rs', 'Rsh', 'n', 'alpha')
# (G [W/m^2], T [degrees C]) of the IEC 61853-1 matrix.
CONDITIONS = ((1000, 25), (1000, 50), (800, 15), (600, 75), (400, 25), (200, 50), (100, 15),
              (1100, 75))
POINTS = 30           # per curve, from FIRST_VOLTAGE to 2 % beyond the curve's Voc
FIRST_VOLTAGE = -0.5  # V
NOISE = 2e-3          # of the curve's Isc, the largest deviation (uniform)
NOISE_SEED = 'joint fit 36-cell module 2026'
STARTS = 16           # seeded starts besides the truth
MIN_AGREEING = 4      # starts that must reach the best cost within AGREEMENT
AGREEMENT = 1e-10     # relative, of the cost
FIVE_SIGMA = 5


@dataclasses.dataclass(frozen=True)
class Reference:
    Jo: float     # A/cm^2
    Jph: float    # A/cm^2
    Rs: float     # ohm
    Rsh: float    # ohm
    n: float
    alpha: float  # A/(cm^2 K)


def Translated(reference, g, t):
    """The module's cell at (G, T) (two_diode_model.Cell, J02 = 0)."""
    gap = BAND_GAP * (1 + BAND_GAP_SLOPE * (t - REFERENCE_T))
    jo = reference.Jo * (t / REFERENCE_T)**3 * math.exp(
        BAND_GAP / (BOLTZMANN_EV * REFERENCE_T) - gap / (BOLTZMANN_EV * t))
    ratio = g / REFERENCE_G
    jph = ratio * (reference.Jph + reference.alpha * (t - REFERENCE_T))
    return model.Cell(S=S, J01=jo, Jph=jph, Rs=reference.Rs, Rsh=reference.Rsh / ratio,
                      n1=reference.n, T=t, Ns=NS, Np=NP)


def Variables(reference):
    """ln Jo_ref, Jph_ref, Rs, 1/Rsh_ref, n, alpha."""
    return [math.log(reference.Jo), reference.Jph, reference.Rs, 1 / reference.Rsh, reference.n,
            reference.alpha]


def ReferenceOf(x):
    return Reference(Jo=math.exp(x[0]), Jph=x[1], Rs=x[2], Rsh=math.inf if x[3] == 0 else 1 / x[3],
                     n=x[4], alpha=x[5])


def Residuals(x, curves):
    reference = ReferenceOf(x)
    out = []
    for g, t, points, scale in curves:
        cell = Translated(reference, g, t)
        out += [(model.Current(cell, v) - i) / scale for v, i in points]
    return numpy.array(out)


def Jacobian(x, curves):
    """d residual / d variable: the translated cell's derivatives by J01, Jph, Rs, G and n1
    (two_diode_model.Gradient, per area), through the translation."""
    reference = ReferenceOf(x)
    rows = []
    for g, t, points, scale in curves:
        cell = Translated(reference, g, t)
        ratio = g / REFERENCE_G
        for v, _ in points:
            d = model.Gradient(cell, v, model.Current(cell, v))
            rows.append([d['J01'] * cell.J01,             # d J01 / d ln Jo_ref = J01
                         d['Jph'] * ratio,
                         d['Rs'],
                         d['G'] * ratio,                  # G = (1/Rsh_ref) G/G_ref
                         d['n1'],
                         d['Jph'] * ratio * (t - REFERENCE_T)])
            rows[-1] = [value / scale for value in rows[-1]]
    return numpy.array(rows)


LOWER = [-numpy.inf, 0.0, 0.0, 0.0, 0.01, -numpy.inf]


def Fit(start, curves):
    result = optimize.least_squares(
        Residuals, Variables(start), jac=Jacobian, args=(curves,), bounds=(LOWER, numpy.inf),
        method='trf', x_scale='jac', ftol=1e-15, xtol=1e-15, gtol=1e-15, max_nfev=2000)
    return result.x, float(numpy.sum(result.fun**2))


def StandardErrors(x, curves):
    """sqrt(diag(s^2 (J^T J)^-1)), s^2 = weighted SSE / (points - 6), in each parameter's unit."""
    jac = Jacobian(x, curves)
    residuals = Residuals(x, curves)
    variance = float(numpy.sum(residuals**2)) / (len(residuals) - len(FITTED))
    errors = numpy.sqrt(numpy.diag(variance * numpy.linalg.inv(jac.T @ jac)))
    reference = ReferenceOf(x)
    return {'Jo': reference.Jo * errors[0], 'Jph': errors[1], 'Rs': errors[2],
            'Rsh': errors[3] * reference.Rsh**2, 'n': errors[4], 'alpha': errors[5]}


def Voc(cell):
    return optimize.brentq(lambda v: model.Current(cell, v), 0.0, 1.0 * NS, xtol=1e-12)


def Curves():
    """(G, T, points, scale) per condition, in CONDITIONS' order."""
    truth = Reference(**TRUTH)
    noise = random.Random(NOISE_SEED)
    curves = []
    for g, celsius in CONDITIONS:
        t = celsius + ZERO_CELSIUS
        cell = Translated(truth, g, t)
        top = 1.02 * Voc(cell)
        isc = -model.Current(cell, 0.0)
        points = []
        for index in range(POINTS):
            v = round(FIRST_VOLTAGE + (top - FIRST_VOLTAGE) * index / (POINTS - 1), 3)
            i = model.Current(cell, v) + NOISE * isc * (2 * noise.random() - 1)
            points.append((v, round(i, 6)))
        curves.append((float(g), t, points, max(abs(i) for _, i in points)))
    return curves


def BestFit(curves):
    generator = random.Random('joint fit starts')
    truth = Reference(**TRUTH)
    starts = [truth]
    for _ in range(STARTS):
        starts.append(Reference(Jo=truth.Jo * 10**generator.uniform(-1, 1),
                                Jph=truth.Jph * generator.uniform(0.9, 1.1),
                                Rs=truth.Rs * generator.uniform(0.5, 2),
                                Rsh=truth.Rsh * 10**generator.uniform(-0.5, 0.5),
                                n=truth.n * generator.uniform(0.9, 1.1),
                                alpha=truth.alpha * generator.uniform(0.5, 1.5)))
    fits = []
    for start in starts:
        try:
            fits.append(Fit(start, curves))
        except (ArithmeticError, ValueError):
            continue
    best = min(fits, key=lambda fit: fit[1])
    agreeing = sum(1 for _, cost in fits if cost <= best[1] * (1 + AGREEMENT))
    if agreeing < MIN_AGREEING:
        sys.exit(f'only {agreeing} starts reach the best cost {best[1]!r}')
    if not all(x > low for x, low in zip(best[0], LOWER)):
        sys.exit(f'the optimum {best[0]!r} lies on a bound')
    return best, agreeing, len(fits)


def main():
    curves = Curves()
    (x, cost), agreeing, fitted = BestFit(curves)
    errors = StandardErrors(x, curves)
    optimum = ReferenceOf(x)
    for name in FITTED:
        if abs(getattr(optimum, name) - TRUTH[name]) > FIVE_SIGMA * errors[name]:
            sys.exit(f'{name} = {getattr(optimum, name)!r} lies beyond {FIVE_SIGMA} standard '
                     f'errors ({errors[name]!r}) of the truth {TRUTH[name]!r}')
    count = sum(len(points) for _, _, points, _ in curves)
    rmse_rows, squares = [], 0.0
    for k, (g, t, points, scale) in enumerate(curves):
        cell = Translated(optimum, g, t)
        curve_squares = sum((model.Current(cell, v) - i)**2 for v, i in points)
        squares += curve_squares
        rmse_rows.append((f'rmse_{k + 1}', math.sqrt(curve_squares / len(points))))
    given = f"""S = {S} cm^2, Ns = {NS}, Np = {NP} (Rs and Rsh the whole module's), G_ref =
        {REFERENCE_G} W/m^2, T_ref = {REFERENCE_T} K, Eg_ref = {BAND_GAP} eV and dEgdT =
        {BAND_GAP_SLOPE} 1/K held"""
    model_text = """Model: each curve's cell is the reference's De Soto translation, Jph = G/G_ref
        (Jph_ref + alpha (T - T_ref)), Jo = Jo_ref (T/T_ref)^3 exp(Eg_ref/(k T_ref) - Eg(T)/(k
        T)) with Eg(T) = Eg_ref (1 + dEgdT (T - T_ref)), Rsh = Rsh_ref G_ref/G, Rs and n kept;
        its current solves I = Np S Jo (exp((V - Rs I)/(n Ns k T/q)) - 1) + (V - Rs I)/Rsh - Np S
        Jph, q = 1.602e-19 C, k = 1.381e-23 J/K; load convention (current negative while
        generating)."""
    curves_header = text.CommentBlock(
        f"""Noisy curves of a synthetic module measured at {len(CONDITIONS)} irradiances and
        temperatures of the IEC 61853-1 matrix, made by make_joint_fit.py beside this file
        (Ketrano team; SciPy); licence: that of the Ketrano tree. Device: {given}.""",
        model_text,
        f"""Truth: Jo_ref {TRUTH['Jo']} A/cm^2, Jph_ref {TRUTH['Jph']} A/cm^2, Rs {TRUTH['Rs']}
        ohm, Rsh_ref {TRUTH['Rsh']} ohm, n {TRUTH['n']}, alpha {TRUTH['alpha']} A/(cm^2 K).
        {POINTS} points a curve from {FIRST_VOLTAGE} V to 2 % beyond its Voc (voltages rounded
        to 1 mV), each current the double-precision one plus a seeded uniform noise of at most
        {NOISE} times the curve's Isc, rounded to 1 uA.""",
        """Columns: curve (from 1), G_W_m2 [W/m^2], T_K [K], voltage_V [V], current_A [A].""")
    curve_rows = ''.join(f'{k + 1},{text.Shortest(g)},{text.Shortest(t)},{v:.3f},{i:.6f}\n'
                         for k, (g, t, points, _) in enumerate(curves) for v, i in points)
    optimum_header = text.CommentBlock(
        """The optimum of the joint fit of joint_fit_curves.csv by SciPy's least_squares, made
        by make_joint_fit.py beside this file (Ketrano team; SciPy); licence: that of the
        Ketrano tree.""",
        model_text,
        f"""Fit: {given}; minimises the sum over curves and points of ((I(V) - I) / scale)^2,
        scale the curve's largest |I| among its points, over ln Jo_ref, Jph_ref, Rs, 1/Rsh_ref,
        n and alpha; method 'trf', x_scale 'jac', ftol = xtol = gtol = 1e-15, analytic
        Jacobian. From the truth and {STARTS} seeded starts around it: {agreeing} of the
        {fitted} that ended reach the best cost within {AGREEMENT:.0e} of it; the optimum lies
        inside the bounds and within {FIVE_SIGMA} standard errors of the truth.""",
        """Rows: the fitted parameters (value, standard error sqrt(diag(s^2 (J^T J)^-1)) of the
        weighted Jacobian J, s^2 = weighted sum of squares / (points - 6), in the parameter's
        unit: Jo, Jph [A/cm^2], Rs, Rsh [ohm], n [1], alpha [A/(cm^2 K)]); rmse, the unweighted
        RMSE over every point [A]; weighted_rmse, sqrt(weighted sum of squares / points) [1];
        rmse_k, curve k's own unweighted RMSE [A].""")
    rows = [(name, getattr(optimum, name), errors[name]) for name in FITTED]
    rows += [('rmse', math.sqrt(squares / count), None),
             ('weighted_rmse', math.sqrt(cost / count), None)]
    rows += [(name, value, None) for name, value in rmse_rows]
    optimum_rows = ''.join(
        f'{name},{text.Shortest(value)},{"" if error is None else text.Shortest(error)}\n'
        for name, value, error in rows)
    text.WriteFile(os.path.join(HERE, 'joint_fit_curves.csv'),
                   curves_header + 'curve,G_W_m2,T_K,voltage_V,current_A\n' + curve_rows)
    text.WriteFile(os.path.join(HERE, 'joint_fit_optimum.csv'),
                   optimum_header + 'name,value,standard_error\n' + optimum_rows)


if __name__ == '__main__':
    main()
