"""The module two-diode equation in Ketrano's terms, shared by the generators in tests/data.

For a module of Ns identical cells in series and Np strings in parallel, with Rs and Rsh those of
the whole module, the current I [A] at the terminal voltage V [V] solves

  I = Np*S*J01*(exp(Vd/(n1*Ns*Vt)) - 1) + Np*S*J02*(exp(Vd/(n2*Ns*Vt)) - 1) + Vd/Rsh - Np*S*Jph

with Vd = V - Rs*I and Vt = k*T/q, q = 1.602e-19 C and k = 1.381e-23 J/K (Ketrano's constants).
The current is negative while the module delivers power (load convention). S [cm^2] is the area
of one cell; J01, J02 and Jph are densities [A/cm^2]. J02 = 0 is the one-diode cell.

The residual I - (right-hand side) rises strictly with I (its slope is 1 + Rs*(D' + 1/Rsh) with
D' >= 0), so the current is unique, and with Jph >= 0 it lies in the bracket of Bracket().
Needs mpmath and SciPy (from the system or PYTHONPATH); nothing here names a path.
"""

import dataclasses
import math
import os

# One BLAS thread, set before NumPy loads: the least-squares steps then round alike on every run
# (threaded sums may not), and the multi-start fit runs its own processes.
for _variable in ('OPENBLAS_NUM_THREADS', 'OMP_NUM_THREADS', 'MKL_NUM_THREADS'):
    os.environ.setdefault(_variable, '1')

import mpmath  # noqa: E402
from scipy import optimize  # noqa: E402

ELEMENTARY_CHARGE = 1.602e-19   # q [C], Ketrano's
BOLTZMANN_CONSTANT = 1.381e-23  # k [J/K], Ketrano's

# exp's argument is capped here in double arithmetic: exp(700) ~ 1e304 is finite, so the
# residual stays finite and keeps its sign at the far end of the bracket.
EXPONENT_CAP = 700.0


@dataclasses.dataclass(frozen=True)
class Cell:
    S: float           # cell area [cm^2]
    J01: float         # first diode's saturation current density [A/cm^2]
    Jph: float         # photocurrent density [A/cm^2]
    Rs: float          # series resistance of the module [ohm]
    Rsh: float         # shunt resistance of the module [ohm]; math.inf for none
    n1: float          # first diode's ideality factor [1]
    T: float           # temperature [K]
    J02: float = 0.0   # second diode's saturation current density [A/cm^2]
    n2: float = 2.0    # second diode's ideality factor [1]
    Ns: int = 1        # cells in series
    Np: int = 1        # strings in parallel


def Bracket(cell, voltage, to_number=float):
    """(I_low, I_high) [A] with residual(I_low) <= 0 <= residual(I_high); Rs > 0.

    Below: I >= -(Iph + Isat + |V|/Rsh) wherever Vd >= V. Above: at I = max(V, 0)/Rs the
    junction voltage Vd is min(V, 0) <= 0, where the diodes and the shunt carry no more than
    Iph >= 0 forward."""
    c = _Numbers(cell, to_number)
    shunt = abs(c.V(voltage)) * c.G
    low = -(c.Iph + c.Isat1 + c.Isat2 + shunt)
    high = max(c.V(voltage), c.zero) / c.Rs
    return low, high


class _Numbers:
    """The cell's inputs converted once: to float, or to mpmath numbers at the set precision."""

    def __init__(self, cell, to_number):
        self.to = to_number
        self.zero = to_number(0)
        area = to_number(cell.Np) * to_number(cell.S)
        thermal = to_number(cell.Ns) * to_number(BOLTZMANN_CONSTANT) * to_number(cell.T) / \
            to_number(ELEMENTARY_CHARGE)
        self.Isat1 = area * to_number(cell.J01)
        self.Isat2 = area * to_number(cell.J02)
        self.Iph = area * to_number(cell.Jph)
        self.Rs = to_number(cell.Rs)
        self.G = self.zero if math.isinf(cell.Rsh) else 1 / to_number(cell.Rsh)
        self.a1 = to_number(cell.n1) * thermal  # V, n1*Ns*k*T/q
        self.a2 = to_number(cell.n2) * thermal  # V, n2*Ns*k*T/q

    def V(self, voltage):
        return self.to(voltage)


def _Residual(c, voltage, exp):
    def residual(current):
        vd = voltage - c.Rs * current
        diodes = c.Isat1 * (exp(vd / c.a1) - 1) + c.Isat2 * (exp(vd / c.a2) - 1)
        return current - (diodes + vd * c.G - c.Iph)
    return residual


def _CappedExp(x):
    return math.exp(min(x, EXPONENT_CAP))


def Current(cell, voltage):
    """The current [A] in double precision, by Brent's method on the bracket to the last bits."""
    c = _Numbers(cell, float)
    residual = _Residual(c, voltage, _CappedExp)
    if c.Rs == 0:
        return -residual(0.0)
    low, high = Bracket(cell, voltage)
    return optimize.brentq(residual, low, high, xtol=1e-300, rtol=4 * 2.0**-52, maxiter=2000)


def MpNumber(x):
    """An input as an mpmath number: a float (or a text, through the nearest double) exactly, an
    mpmath number as it is."""
    return x if isinstance(x, mpmath.mpf) else mpmath.mpf(float(x))


def CurrentMp(cell, voltage, digits):
    """The current [A] as an mpmath number correct to about `digits` significant digits.

    Every input (the parameters, the voltage, q and k) counts as the IEEE double it is, so the
    result is the exact current of the doubles that a double-precision program reads from the
    same texts; mpmath numbers given as inputs count as they are. The root is checked: the
    residual changes sign across it within one part in 10^digits of the larger of |I|, Iph and
    the saturation currents, else this raises."""
    with mpmath.workdps(digits + 15):
        c = _Numbers(cell, MpNumber)
        v = MpNumber(voltage)
        residual = _Residual(c, v, mpmath.exp)
        if c.Rs == 0:
            return -residual(mpmath.mpf(0))
        low, high = Bracket(cell, voltage, MpNumber)
        root = mpmath.findroot(residual, (low, high), solver='anderson', maxsteps=10000,
                               tol=mpmath.mpf(10)**(-2 * (digits + 10)))
        width = max(abs(root), c.Iph, c.Isat1 + c.Isat2, mpmath.mpf(10)**-30) * \
            mpmath.mpf(10)**(-digits - 2)
        if not (residual(root - width) < 0 < residual(root + width)):
            raise ArithmeticError(f'no verified root for {cell} at {voltage} V')
        return +root


def Terms(cell, voltage, current):
    """The first diode's, the second diode's and the shunt's currents [A] at (V, I)."""
    c = _Numbers(cell, float)
    vd = voltage - c.Rs * current
    return (c.Isat1 * math.expm1(vd / c.a1), c.Isat2 * math.expm1(vd / c.a2), vd * c.G)


def Gradient(cell, voltage, current, to_number=float):
    """dI/dp at the solution (V, I), by implicit differentiation of the residual, for p in
    J01, J02, Jph [A/cm^2], Rs [ohm], G = 1/Rsh [S], n1 and n2 (a dict by those names); in
    double precision, or in mpmath's with to_number=MpNumber."""
    c = _Numbers(cell, to_number)
    exp, expm1 = (_CappedExp, math.expm1) if to_number is float else (mpmath.exp, mpmath.expm1)
    vd = to_number(voltage) - c.Rs * current
    e1, e2 = exp(vd / c.a1), exp(vd / c.a2)
    slope = c.Isat1 * e1 / c.a1 + c.Isat2 * e2 / c.a2 + c.G  # dI/dVd of the right-hand side
    scale = 1 / (1 + c.Rs * slope)
    area = to_number(cell.Np) * to_number(cell.S)
    return {
        'J01': area * expm1(vd / c.a1) * scale,
        'J02': area * expm1(vd / c.a2) * scale,
        'Jph': -area * scale,
        'Rs': -current * slope * scale,
        'G': vd * scale,
        'n1': -c.Isat1 * e1 * vd / (c.a1 * to_number(cell.n1)) * scale,
        'n2': -c.Isat2 * e2 * vd / (c.a2 * to_number(cell.n2)) * scale,
    }


# The fit's bounds, as Ketrano's fit has them: J01, J02, Jph, Rs, 1/Rsh >= 0 and n >= 0.01.
LOWER_BOUNDS = {'J01': 0.0, 'J02': 0.0, 'Jph': 0.0, 'Rs': 0.0, 'G': 0.0, 'n1': 0.01, 'n2': 0.01}


def Value(cell, name):
    """A fitted quantity of the cell: its field, or G = 1/Rsh [S]."""
    return 1 / cell.Rsh if name == 'G' else getattr(cell, name)


def WithValues(cell, names, values):
    """The cell with the quantities `names` set to `values` (G sets Rsh = 1/G); mpmath numbers
    stay mpmath numbers, anything else becomes a float."""
    fields = {}
    for name, value in zip(names, values):
        value = value if isinstance(value, mpmath.mpf) else float(value)
        if name == 'G':
            fields['Rsh'] = math.inf if value == 0 else 1 / value
        else:
            fields[name] = value
    return dataclasses.replace(cell, **fields)


def Residuals(cell, points):
    """Model current minus measured current [A] at each (V, I) point (load convention)."""
    return [Current(cell, v) - i for v, i in points]


def Rmse(cell, points):
    return math.sqrt(sum(r * r for r in Residuals(cell, points)) / len(points))


def LeastSquares(start, points, names):
    """SciPy's bounded least squares of the current residuals over the quantities `names`, from
    the cell `start`, with the analytic Jacobian; returns (cell, scipy result)."""
    import numpy

    def residuals(x):
        return numpy.array(Residuals(WithValues(start, names, x), points))

    def jacobian(x):
        cell = WithValues(start, names, x)
        rows = []
        for v, _ in points:
            gradient = Gradient(cell, v, Current(cell, v))
            rows.append([gradient[name] for name in names])
        return numpy.array(rows)

    x0 = [max(Value(start, name), LOWER_BOUNDS[name]) for name in names]
    result = optimize.least_squares(
        residuals, x0, jac=jacobian, bounds=([LOWER_BOUNDS[name] for name in names], numpy.inf),
        method='trf', x_scale='jac', ftol=1e-15, xtol=1e-15, gtol=1e-15, max_nfev=3000)
    return WithValues(start, names, result.x), result


def StandardErrors(cell, points, names):
    """sqrt(diag(s^2 (J^T J)^-1)) with s^2 = SSE / (points - len(names)), per quantity, in its
    unit; Rsh's from G's by the derivative of 1/G. Returns a dict by name (and 'Rsh')."""
    import numpy
    rows = []
    for v, _ in points:
        gradient = Gradient(cell, v, Current(cell, v))
        rows.append([gradient[name] for name in names])
    jac = numpy.array(rows)
    sse = sum(r * r for r in Residuals(cell, points))
    covariance = sse / (len(points) - len(names)) * numpy.linalg.inv(jac.T @ jac)
    errors = dict(zip(names, numpy.sqrt(numpy.diag(covariance))))
    if 'G' in errors:
        errors['Rsh'] = errors['G'] * cell.Rsh**2
    return errors


def GaussNewtonMp(cell, points, names, digits):
    """The least-squares optimum near `cell` refined by Gauss-Newton steps in mpmath at `digits`
    digits, with the currents and the Jacobian at that precision, until a step changes no
    quantity by more than 10^(5 - digits) of itself. For an optimum inside the bounds (the
    caller checks); returns (cell with mpmath quantities, steps taken)."""
    with mpmath.workdps(digits + 15):
        x = mpmath.matrix([MpNumber(Value(cell, name)) for name in names])
        for step in range(1, 200):
            c = WithValues(cell, names, list(x))
            currents = [CurrentMp(c, v, digits) for v, _ in points]
            r = mpmath.matrix([i - MpNumber(measured) for i, (_, measured) in
                               zip(currents, points)])
            jac = mpmath.matrix([[Gradient(c, v, i, MpNumber)[name] for name in names]
                                 for i, (v, _) in zip(currents, points)])
            delta, _ = mpmath.qr_solve(jac, -r)
            x += delta
            if max(abs(delta[j] / x[j]) for j in range(len(names))) < mpmath.mpf(10)**(5 - digits):
                return WithValues(cell, names, list(x)), step
    raise ArithmeticError('Gauss-Newton did not settle')


def RmseMp(cell, points, digits):
    with mpmath.workdps(digits + 15):
        squares = [(CurrentMp(cell, v, digits) - MpNumber(i))**2 for v, i in points]
        return mpmath.sqrt(mpmath.fsum(squares) / len(points))
