#!/usr/bin/env python3
"""The one-diode least-squares optimum of each public module curve of tests/data, by SciPy alone.

Writes public_modules_optimum.csv beside itself: for photowatt_pwp201.csv, stm6_40_36.csv and
stp6_120_36.csv (36 cells in series each) the parameters and RMSE of the module equation

    I = Iph - Io (exp((V + I Rs) / (n Ns k T / q)) - 1) - (V + I Rs) / Rsh

in the files' generator convention, with Ketrano's k = 1.381e-23 J/K and q = 1.602e-19 C, n per
cell, Rs and Rsh the module's. The current at each measured voltage is solved by Brent's method;
SciPy's least_squares (trust region reflective, the derivatives of the implicit current exact)
minimises the sum of squared current residuals over Iph, ln Io, Rs, 1/Rsh and n within the
bounds of Ketrano's fit at S = 1 cm^2 (Io 1e-300 to 1 A, Iph 0 to 1e4 A, Rs 0 to 1e9 ohm,
1/Rsh 0 to 1e6 S, n 0.01 to 100), from many seeded random starts; the best end is polished once
more. Each file's optimum must be reached by several starts, else nothing is written.

Usage: python3 tests/data/fit_public_modules.py [STARTS]   (400 by default, ~1 min)
"""

import math
import os
import sys

import numpy as np
from scipy.optimize import brentq, least_squares

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import reference_text as text  # noqa: E402

K = 1.381e-23
Q = 1.602e-19
HERE = os.path.dirname(os.path.abspath(__file__))
CURVES = [('photowatt_pwp201.csv', 36, 318.15), ('stm6_40_36.csv', 36, 324.15),
          ('stp6_120_36.csv', 36, 328.15)]
LOWER = np.array([0.0, math.log(1e-300), 0.0, 0.0, 0.01])
UPPER = np.array([1e4, 0.0, 1e9, 1e6, 100.0])


def ReadCurve(name):
    voltages, currents = [], []
    with open(os.path.join(HERE, name), encoding='utf-8') as file:
        lines = [line.strip() for line in file if not line.startswith('#')]
    assert lines[0] == 'voltage_V,current_A', lines[0]
    for line in lines[1:]:
        v, i = line.split(',')
        voltages.append(float(v))
        currents.append(float(i))
    return np.array(voltages), np.array(currents)


def Exp(x):
    return math.exp(min(x, 700.0))


def Current(x, v, scale):
    """The module's current at voltage v: the root of the decreasing F(I) by Brent's method."""
    iph, io, rs, g, a = x[0], math.exp(x[1]), x[2], x[3], x[4] * scale

    def f(i):
        vd = v + i * rs
        return iph - io * (Exp(vd / a) - 1.0) - vd * g - i

    low, high = -1.0, 1.0
    while f(low) < 0:
        low *= 2
    while f(high) > 0:
        high *= 2
    return brentq(f, low, high, xtol=1e-300, rtol=4 * np.finfo(float).eps, maxiter=500)


def Residuals(x, voltages, currents, scale):
    return np.array([Current(x, v, scale) for v in voltages]) - currents


def Jacobian(x, voltages, currents, scale):
    """dI/dx of the implicit current: -F_x / F_I at each point."""
    iph, io, rs, g, n = x[0], math.exp(x[1]), x[2], x[3], x[4]
    a = n * scale
    rows = []
    for v in voltages:
        i = Current(x, v, scale)
        vd = v + i * rs
        e = Exp(vd / a)
        f_i = -io * e * rs / a - rs * g - 1.0
        f_x = [1.0, -io * (e - 1.0), -(io * e / a + g) * i, -vd, io * e * vd / (a * n)]
        rows.append([-d / f_i for d in f_x])
    return np.array(rows)


def Solve(x0, voltages, currents, scale, tight=False):
    tolerance = 1e-15 if tight else 1e-12
    return least_squares(Residuals, x0, jac=Jacobian, bounds=(LOWER, UPPER), method='trf',
                         x_scale='jac', ftol=tolerance, xtol=tolerance, gtol=tolerance,
                         max_nfev=20000 if tight else 2000, args=(voltages, currents, scale))


def Rmse(x, voltages, currents, scale):
    r = Residuals(x, voltages, currents, scale)
    return math.sqrt(float(np.mean(r * r)))


def Optimum(voltages, currents, ns, t, starts, rng):
    scale = ns * K * t / Q
    isc = float(currents[np.argmin(np.abs(voltages))])
    ends = []
    for _ in range(starts):
        x0 = np.array([isc * rng.uniform(0.98, 1.02), math.log(10 ** rng.uniform(-12, -3)),
                       rng.uniform(0.0, 2.0), 10 ** -rng.uniform(1, 5), rng.uniform(0.8, 2.5)])
        try:
            end = Solve(x0, voltages, currents, scale)
        except (ValueError, OverflowError, RuntimeError):
            continue
        ends.append((Rmse(end.x, voltages, currents, scale), end.x))
    ends.sort(key=lambda e: e[0])
    polished = Solve(ends[0][1], voltages, currents, scale, tight=True)
    best = polished.x
    best_rmse = Rmse(best, voltages, currents, scale)
    if best_rmse > ends[0][0]:
        best, best_rmse = ends[0][1], ends[0][0]
    reached = sum(1 for rmse, _ in ends if rmse <= best_rmse * (1 + 1e-6))
    return best, best_rmse, reached, len(ends)


def main():
    starts = int(sys.argv[1]) if len(sys.argv) > 1 else 400
    rng = np.random.default_rng(20161986)
    rows = ['file,Ns,T,S,Jo,Jph,Rs,Rsh,n,rmse,starts,reached\n']
    for name, ns, t in CURVES:
        voltages, currents = ReadCurve(name)
        best, rmse, reached, ended = Optimum(voltages, currents, ns, t, starts, rng)
        if reached < 5:
            sys.exit(f'{name}: only {reached} of {ended} starts reached RMSE {rmse}; not written')
        iph, io, rs, g, n = best
        inside = all(LOWER[k] < best[k] < UPPER[k] for k in range(5))
        print(f'{name}: RMSE {rmse:.9e} A, Iph {iph:.7f} A, Io {math.exp(io):.6e} A, '
              f'Rs {rs:.6f} ohm, Rsh {1 / g:.4f} ohm, n {n:.6f} ({n * ns:.5f} for the module); '
              f'{reached} of {ended} starts; inside the bounds: {inside}')
        rows.append(','.join([name, str(ns), text.Shortest(t), '1', text.Shortest(math.exp(io)),
                              text.Shortest(iph), text.Shortest(rs), text.Shortest(1 / g),
                              text.Shortest(n), text.Shortest(rmse), str(ended), str(reached)])
                    + '\n')
    header = text.CommentBlock(
        """The one-diode least-squares optimum of each public module curve of this folder, by
        fit_public_modules.py beside this file (Ketrano team; SciPy's least_squares, no other
        fitting program); licence: that of the Ketrano tree, the points those of the files.""",
        """Model: I = Iph - Io (exp((V + I Rs)/(n Ns k T/q)) - 1) - (V + I Rs)/Rsh, the files'
        generator convention, q = 1.602e-19 C, k = 1.381e-23 J/K; n per cell, Rs and Rsh the
        module's. Minimised: the sum of squared current residuals (the current at each voltage by
        Brent's method) over Iph, ln Io, Rs, 1/Rsh and n within the bounds of Ketrano's fit at S
        = 1 cm^2, from seeded random starts. Columns: the file, Ns, T [K], S [cm^2], Jo and Jph
        [A/cm^2] (= Io and Iph in A at S = 1), Rs and Rsh [ohm], n, the RMSE [A] over all the
        points, the starts solved and how many ended within 1e-6 of the best RMSE.""")
    text.WriteFile(os.path.join(HERE, 'public_modules_optimum.csv'), header + ''.join(rows))


if __name__ == '__main__':
    main()
