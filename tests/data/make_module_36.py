"""Writes module_36.csv and module_36_per_cell.csv: a 36-cell module's curve as a tracer writes
it (0 to 22 V, generator convention, a little noise) and the same curve per cell.

  PYTHONPATH=<where mpmath and scipy live> python3 make_module_36.py

Writes beside itself. The per-cell voltages are the module's divided by 36 exactly, as decimal
texts: every module voltage is a multiple of 9 mV, so its 36th is a multiple of 0.25 mV. The
currents are the same texts in both files. A fit of module_36.csv with Ns = 36 is therefore the
fit of module_36_per_cell.csv with Ns = 1, with Rs and Rsh 36 times the per-cell ones and the
same RMSE, n, Jo and Jph; this script checks that with SciPy's one-diode fit of both.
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

HERE = os.path.dirname(os.path.abspath(__file__))
CELLS = 36
# One cell of the module (S [cm^2], Jo and Jph [A/cm^2], Rs and Rsh [ohm], T [K]): Isc about
# 6 A, Voc about 21.6 V for the module.
CELL = model.Cell(S=156.25, J01=6e-10, Jph=0.0384, Rs=0.007, Rsh=4.0, n1=1.3, T=298.15)
MODULE = dataclasses.replace(CELL, Rs=CELL.Rs * CELLS, Rsh=CELL.Rsh * CELLS, Ns=CELLS)
POINTS = 61
LAST_VOLTAGE = 22.0    # V
VOLTAGE_GRID = 0.009   # V: module voltages are whole multiples, so their 36ths end in 0.25 mV
CELL_VOLTAGE_GRID = VOLTAGE_GRID / CELLS  # 0.00025 V
NOISE = 2e-3           # A, the largest deviation (uniform), before rounding to CURRENT_DECIMALS
CURRENT_DECIMALS = 3   # the tracer's 1 mA
SEED = 'module 36 tracer 2026'
DIGITS = 40
ONE_DIODE = ('J01', 'Jph', 'Rs', 'G', 'n1')
AGREEMENT = 1e-7       # relative: the two fits' RMSE, n, Jo, Jph, Rs/36 and Rsh/36


def Fit(cell, points):
    """SciPy's one-diode fit from a start 30 % off the truth; (cell, RMSE)."""
    start = model.WithValues(cell, ONE_DIODE, [model.Value(cell, name) * factor for name, factor
                                               in zip(ONE_DIODE, (3, 0.95, 1.3, 0.7, 1.1))])
    fitted, _ = model.LeastSquares(start, points, ONE_DIODE)
    return fitted, model.Rmse(fitted, points)


def main():
    generator = random.Random(SEED)
    grid = []  # whole multiples of VOLTAGE_GRID, a little uneven as a tracer's steps are
    for index in range(POINTS):
        nominal = index * LAST_VOLTAGE / (POINTS - 1) / VOLTAGE_GRID
        jitter = 0 if index in (0, POINTS - 1) else generator.uniform(-0.5, 0.5)
        grid.append(round(nominal + jitter))
    rows = []
    for steps in grid:
        voltage = steps * VOLTAGE_GRID
        current = -float(model.CurrentMp(MODULE, voltage, DIGITS))  # generator convention
        noisy = round(current + NOISE * (2 * generator.random() - 1), CURRENT_DECIMALS)
        rows.append((f'{steps * 9 // 1000}.{steps * 9 % 1000:03d}',
                     f'{steps // 4000}.{steps % 4000 * 25:05d}',
                     f'{noisy:.{CURRENT_DECIMALS}f}'))
    if not float(rows[-1][2]) < 0 < float(rows[0][2]):
        sys.exit('the curve does not pass its open-circuit voltage')

    module_points = [(float(v), -float(i)) for v, _, i in rows]
    cell_points = [(float(v), -float(i)) for _, v, i in rows]
    module_fit, module_rmse = Fit(MODULE, module_points)
    cell_fit, cell_rmse = Fit(CELL, cell_points)
    pairs = ((module_rmse, cell_rmse), (module_fit.n1, cell_fit.n1),
             (module_fit.J01, cell_fit.J01), (module_fit.Jph, cell_fit.Jph),
             (module_fit.Rs, CELLS * cell_fit.Rs), (module_fit.Rsh, CELLS * cell_fit.Rsh))
    for a, b in pairs:
        if not math.isclose(a, b, rel_tol=AGREEMENT):
            sys.exit(f'the module fit and the per-cell fit disagree: {a!r} and {b!r}')

    def Parameters(cell):
        return (f'S {cell.S:g} cm^2, Jo {cell.J01:.5g} A/cm^2, Jph {cell.Jph:.6g} A/cm^2, Rs '
                f'{cell.Rs:.5g} ohm, Rsh {cell.Rsh:.5g} ohm, n {cell.n1:.6g}, T {cell.T:g} K')

    common = [
        f"""Made by make_module_36.py beside this file (Ketrano team; mpmath, SciPy); licence:
        that of the Ketrano tree. The module: {CELLS} cells in series (Np = 1) of the one-diode
        cell {Parameters(CELL)}; the module's Rs {MODULE.Rs:g} ohm and Rsh {MODULE.Rsh:g} ohm
        are 36 times the cell's. Model: I = Np*S*Jo*(exp(q*(V - Rs*I)/(n*Ns*k*T)) - 1) +
        (V - Rs*I)/Rsh - Np*S*Jph, q = 1.602e-19 C, k = 1.381e-23 J/K.""",
        f"""{POINTS} points as a tracer writes them: V [V] rising from 0 to 22 V in a little
        uneven steps, I [A] in the generator convention (positive at short circuit: Ketrano's
        current negated), the exact current with a seeded uniform noise of at most {NOISE * 1e3:g}
        mA, rounded to 1 mA. module_36_per_cell.csv holds the same points with every voltage
        divided by 36 exactly (the module's are whole multiples of 9 mV) and the same current
        texts, so a fit of module_36.csv with Ns = 36 and one of module_36_per_cell.csv with
        Ns = 1 solve the same problem: the same RMSE, n, Jo and Jph, Rs and Rsh 36 times the
        per-cell ones.""",
        f"""SciPy's one-diode fit (two_diode_model.py with J02 = 0, S {CELL.S:g} cm^2 and T
        {CELL.T:g} K given) gives for the module (Ns = 36): {Parameters(module_fit)}, RMSE
        {module_rmse:.6e} A; per cell (Ns = 1): {Parameters(cell_fit)}, RMSE {cell_rmse:.6e} A;
        the two agree within {AGREEMENT:g} (Rs and Rsh divided by 36)."""]
    text.WriteFile(os.path.join(HERE, 'module_36.csv'),
                   text.CommentBlock('A 36-cell module\'s measured-like curve.', *common) +
                   'V,I\n' + ''.join(f'{v},{i}\n' for v, _, i in rows))
    text.WriteFile(os.path.join(HERE, 'module_36_per_cell.csv'),
                   text.CommentBlock('The curve of module_36.csv per cell: its voltages divided '
                                     'by 36, its currents as they are.', *common) +
                   'V,I\n' + ''.join(f'{v},{i}\n' for _, v, i in rows))


if __name__ == '__main__':
    main()
