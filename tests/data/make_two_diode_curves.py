"""Writes two_diode_cells.csv and one curve file per cell: synthetic two-diode curves whose
second diode the data determine, and one whose second diode they do not.

  PYTHONPATH=<where mpmath and scipy live> python3 make_two_diode_curves.py

Writes beside itself. Each current is the exact one (two_diode_model.CurrentMp, 40 digits) as
the nearest double; only the last cell gets a seeded noise (random.Random, fixed across Python
versions). Each cell is then fitted back by SciPy (n2 held at its value) as a check: the noise-
free ones must give back their parameters, the last must leave J02 undetermined (its standard
error not below its value), else this stops without writing.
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
DIGITS = 40
LEAST_SHARE = 0.1      # each diode of a determined cell carries this share somewhere
NEGLIGIBLE_SHARE = 1e-3  # the weak second diode carries less than this everywhere
NOISE = 0.5e-3         # A, the largest deviation of the noisy curve (uniform)
NOISE_SEED = 'two-diode weak 2026'
RECOVERY = 1e-6        # relative: a noise-free fit gives back every parameter within this
RECOVERY_OF_ZERO = 1e-12  # in the parameter's unit, for a parameter that is 0 (the dark Jph)
EXACT_RMSE = 1e-15     # of the largest |I|: a noise-free fit's RMSE is rounding, below this
FITTED = ('J01', 'J02', 'Jph', 'Rs', 'G', 'n1')


@dataclasses.dataclass(frozen=True)
class Curve:
    name: str
    what: str
    cell: model.Cell
    first_voltage: float  # V
    voltage_step: float   # V
    points: int
    decimals: int         # of the voltages
    noisy: bool = False


CURVES = (
    Curve('two_diode_cell', 'a 1 cm^2 silicon cell whose n2 = 2 diode rules below 0.5 V',
          model.Cell(S=1, J01=1e-12, Jph=0.035, Rs=0.8, Rsh=5000, n1=1.0, T=300, J02=1e-8),
          -0.1, 0.02, 40, 2),
    Curve('two_diode_wafer', 'a 156.25 cm^2 multicrystalline wafer with a strong second diode',
          model.Cell(S=156.25, J01=5e-13, Jph=0.036, Rs=0.004, Rsh=30, n1=1.0, T=298.15,
                     J02=5e-8), -0.2, 0.02, 46, 2),
    Curve('two_diode_module', 'a module of 36 cells of 100 cm^2 in series, n2 = 1.8',
          model.Cell(S=100, J01=1e-12, Jph=0.034, Rs=0.4, Rsh=400, n1=1.0, T=298.15, J02=3e-8,
                     n2=1.8, Ns=36), 0.0, 0.5, 48, 1),
    Curve('two_diode_dark', 'a 4 cm^2 cell in the dark (Jph = 0), 0 V itself left out',
          model.Cell(S=4, J01=1e-12, Jph=0.0, Rs=0.05, Rsh=1e4, n1=1.0, T=300, J02=2e-8),
          -0.105, 0.025, 33, 3),
    Curve('two_diode_weak', 'the 25 cm^2 cell of cell_25cm2.csv with a negligible second diode',
          model.Cell(S=25, J01=4e-9, Jph=0.0304, Rs=0.04, Rsh=60, n1=1.4, T=300, J02=1e-12),
          -0.2, 0.02, 42, 2, noisy=True),
)


def Voltages(curve):
    return [round(curve.first_voltage + index * curve.voltage_step, curve.decimals)
            for index in range(curve.points)]


def Shares(cell, points):
    """The largest share of |D1| + |D2| + |Vd/Rsh| that each diode carries over the points."""
    largest = [0.0, 0.0]
    for voltage, current in points:
        terms = [abs(term) for term in model.Terms(cell, voltage, current)]
        for index in (0, 1):
            largest[index] = max(largest[index], terms[index] / sum(terms))
    return largest


def FitBack(curve, points):
    """The best two-diode fit (n2 held) from the truth scaled off by 30 % and from seeded
    spread starts; (cell, RMSE, standard errors)."""
    generator = random.Random(f'fit back {curve.name}')
    truth = curve.cell
    starts = [model.WithValues(truth, FITTED, [model.Value(truth, name) *
                                               (1.3 if index % 2 else 0.7)
                                               for index, name in enumerate(FITTED)])]
    for _ in range(40):
        starts.append(dataclasses.replace(
            truth, J01=truth.J01 * 10**generator.uniform(-2, 2),
            J02=truth.J02 * 10**generator.uniform(-2, 2),
            Jph=truth.Jph * generator.uniform(0.9, 1.1), Rs=truth.Rs * generator.uniform(0.3, 3),
            Rsh=truth.Rsh * 10**generator.uniform(-1, 1),
            n1=truth.n1 * generator.uniform(0.8, 1.3)))
    best = None
    for start in starts:
        try:
            cell, _ = model.LeastSquares(start, points, FITTED)
        except (ArithmeticError, ValueError):
            continue
        rmse = model.Rmse(cell, points)
        if best is None or rmse < best[1]:
            best = (cell, rmse)
    return best[0], best[1], model.StandardErrors(best[0], points, FITTED)


def Check(curve, points):
    """Stops unless the curve does what its row says; returns the notes for its header."""
    shares = Shares(curve.cell, points)
    fitted, rmse, errors = FitBack(curve, points)
    if not curve.noisy:
        if min(shares) < LEAST_SHARE:
            sys.exit(f'{curve.name}: a diode carries at most {min(shares):.3f}')
        for name in FITTED:
            truth, value = model.Value(curve.cell, name), model.Value(fitted, name)
            if abs(value - truth) > max(RECOVERY * abs(truth), RECOVERY_OF_ZERO):
                sys.exit(f'{curve.name}: the fit gives {name} = {value!r}, not {truth!r}')
        if rmse > EXACT_RMSE * max(abs(current) for _, current in points):
            sys.exit(f'{curve.name}: the fit leaves an RMSE of {rmse!r} A')
        return shares, (f"""SciPy's fit of these points (n2 held) gives back every parameter
            within {RECOVERY:.0e} of its own, with an RMSE below {EXACT_RMSE:.0e} of the largest
            current.""")
    if shares[1] >= NEGLIGIBLE_SHARE:
        sys.exit(f'{curve.name}: the weak diode carries {shares[1]:.2e}')
    if errors['J02'] < fitted.J02:
        sys.exit(f'{curve.name}: the fit determines J02 = {fitted.J02!r} +- {errors["J02"]!r}')
    return shares, (f"""SciPy's fit of these points (n2 held) gives J02 = {fitted.J02:.3e} A/cm^2
        with a standard error of {errors['J02']:.3e} A/cm^2 (not below the value: undetermined),
        RMSE {rmse:.4e} A; n1 = {fitted.n1:.5f} +- {errors['n1']:.2e}.""")


def main():
    noise = random.Random(NOISE_SEED)
    rows, files = [], []
    for curve in CURVES:
        points = []
        for voltage in Voltages(curve):
            current = float(model.CurrentMp(curve.cell, voltage, DIGITS))
            if curve.noisy:
                current = round(current + NOISE * (2 * noise.random() - 1), 7)
            points.append((voltage, current))
        shares, fit_note = Check(curve, points)
        cell = curve.cell
        parameters = (f'S {cell.S} cm^2, Jo {cell.J01} A/cm^2, Jph {cell.Jph} A/cm^2, Rs '
                      f'{cell.Rs} ohm, Rsh {cell.Rsh} ohm, n {cell.n1}, T {cell.T} K, J02 '
                      f'{cell.J02} A/cm^2, n2 {cell.n2}, Ns {cell.Ns}, Np {cell.Np}')
        made = (f"""a seeded uniform noise of at most {NOISE * 1e3} mA added and the current
                rounded to 0.1 uA""" if curve.noisy else
                """noise-free: the exact current (40-digit mpmath) as the nearest double""")
        header = text.CommentBlock(
            f"""A synthetic two-diode curve: {curve.what}. Made by make_two_diode_curves.py
            beside this file (Ketrano team; mpmath, SciPy); licence: that of the Ketrano tree.
            Parameters (also in two_diode_cells.csv): {parameters}.""",
            """Model (two_diode_model.py): I = Np*S*Jo*(exp(q*Vd/(n*Ns*k*T)) - 1)
            + Np*S*J02*(exp(q*Vd/(n2*Ns*k*T)) - 1) + Vd/Rsh - Np*S*Jph, Vd = V - Rs*I, q =
            1.602e-19 C, k = 1.381e-23 J/K; voltage_V [V], current_A [A] in the load convention
            (negative while generating).""",
            f"""{len(points)} points, {made}. The share of |D1| + |D2| + |Vd/Rsh| that a diode
            carries reaches {shares[0]:.3f} for the first and {shares[1]:.3g} for the second
            on these points.""",
            fit_note)
        files.append((curve.name + '.csv', header + 'voltage_V,current_A\n' +
                      ''.join(f'{v:.{curve.decimals}f},{text.Shortest(i)}\n' for v, i in points)))
        rows.append([curve.name + '.csv'] +
                    [text.Shortest(getattr(cell, field)) for field in
                     ('S', 'J01', 'Jph', 'Rs', 'Rsh', 'n1', 'T', 'J02', 'n2')] +
                    [str(cell.Ns), str(cell.Np), str(len(points)),
                     'yes' if curve.noisy else 'no', f'{shares[0]:.3f}', f'{shares[1]:.3g}',
                     'no' if curve.noisy else 'yes'])
    header = text.CommentBlock(
        """The synthetic two-diode curves of tests/data and their parameters, made by
        make_two_diode_curves.py (Ketrano team); licence: that of the Ketrano tree.""",
        """Units: S [cm^2] (one cell's area), Jo, Jph, J02 [A/cm^2], Rs and Rsh [ohm] (the whole
        module's), T [K]; Ns cells in series, Np strings. Model and convention (load: current
        negative while generating) as in each curve's header; q = 1.602e-19 C, k = 1.381e-23
        J/K.""",
        f"""share1 and share2: the largest share of |D1| + |D2| + |Vd/Rsh| (the diodes' and the
        shunt's currents) that each diode carries on the curve's points. J02_determined: whether
        the data determine J02: yes where both shares reach {LEAST_SHARE} and the points are
        exact; no for the curve whose second diode stays below {NEGLIGIBLE_SHARE} of it and that
        carries noise, so that a fit must call J02 undetermined. make_two_diode_curves.py checks
        both by fitting each curve back with SciPy.""")
    fields = ('file', 'S', 'Jo', 'Jph', 'Rs', 'Rsh', 'n', 'T', 'J02', 'n2', 'Ns', 'Np', 'points',
              'noisy', 'share1', 'share2', 'J02_determined')
    files.append(('two_diode_cells.csv', header + ','.join(fields) + '\n' +
                  ''.join(','.join(row) + '\n' for row in rows)))
    for name, contents in files:
        text.WriteFile(os.path.join(HERE, name), contents)


if __name__ == '__main__':
    main()
