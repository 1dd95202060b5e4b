"""Writes rtc_france_two_diode.csv: the two-diode least-squares optimum of rtc_france.csv.

The cell (S = 1 cm^2, T = 306.15 K, n2 = 2 held) is fitted over J01, J02, Jph, Rs, G = 1/Rsh and
n1 by SciPy's bounded least squares of the current residuals (two_diode_model.LeastSquares: the
current solved by Brent's method to the last bits, the analytic Jacobian) from many random
starts; the best is refined by Gauss-Newton steps in mpmath and its RMSE recomputed there. Side
checks printed to stderr and written into the header: the one-diode optimum (J02 = 0 held) and
the optimum with n2 free.

  PYTHONPATH=<where mpmath and scipy live> python3 fit_rtc_france_two_diode.py [STARTS [PROCS]]

Runs from any folder; writes beside itself. STARTS (2000) random starts per problem, in PROCS (4)
processes. The starts come from a seeded random.Random, so a run repeats itself; the optimum
does not depend on them.
"""

import dataclasses
import math
import multiprocessing

import mpmath
import os
import random
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import reference_text as text  # noqa: E402
import two_diode_model as model  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
AREA = 1.0           # cm^2: the literature fits currents, so S = 1 makes J01, J02, Jph currents
TEMPERATURE = 306.15  # K, 33 C
TWO_DIODE = ('J01', 'J02', 'Jph', 'Rs', 'G', 'n1')
FREE_N2 = TWO_DIODE + ('n2',)
ONE_DIODE = ('J01', 'Jph', 'Rs', 'G', 'n1')
POLISH_DIGITS = 30     # the Gauss-Newton refinement's precision
SAME_OPTIMUM = 1e-9    # relative RMSE within which a start counts as having reached the best
SEED = 2026
PROFILE_N1 = (0.5, 0.8, 1.0, 1.2, 1.3, 1.35, 1.4, 1.45, 1.5, 1.7, 2.0, 2.5, 3.0, 5.0, 7.5, 10.0)
PROFILE_STARTS = 12
REPORTED = {'J01': 'A/cm^2', 'J02': 'A/cm^2', 'Jph': 'A/cm^2', 'Rs': 'ohm', 'Rsh': 'ohm',
            'n1': '1'}  # the fitted quantities, as the file states them, and their units


def ReadPoints(number=float):
    """The points of rtc_france.csv in Ketrano's convention (the file has the generator's), as
    doubles or, with number=mpmath.mpf, as the exact decimals of the texts."""
    points = []
    with open(os.path.join(HERE, 'rtc_france.csv'), encoding='utf-8') as file:
        for line in file:
            if line.startswith('#') or line.startswith('voltage'):
                continue
            voltage, current = (number(field.strip()) for field in line.split(','))
            points.append((voltage, -current))
    return points


def RandomStart(generator):
    """A start spread over more than any plausible optimum: n up to 10, Isat over 12 decades."""
    return model.Cell(S=AREA, T=TEMPERATURE, J01=10**generator.uniform(-14, -2),
                      J02=10**generator.uniform(-14, -2), Jph=generator.uniform(0.6, 0.9),
                      Rs=generator.uniform(0, 0.2), Rsh=10**generator.uniform(0, 5),
                      n1=generator.uniform(0.5, 10), n2=generator.uniform(0.5, 10))


def FitFrom(job):
    names, start = job
    if 'n2' not in names:
        start = dataclasses.replace(start, n2=2.0)
    if 'J02' not in names:
        start = dataclasses.replace(start, J02=0.0)
    try:
        cell, result = model.LeastSquares(start, POINTS, names)
    except (ArithmeticError, ValueError, RuntimeError):
        return math.inf, None
    return model.Rmse(cell, POINTS), cell


def MultiStart(names, starts, processes):
    generator = random.Random(f'{SEED} {" ".join(names)}')
    jobs = [(names, RandomStart(generator)) for _ in range(starts)]
    with multiprocessing.Pool(processes) as pool:
        fits = pool.map(FitFrom, jobs, chunksize=8)
    fits.sort(key=lambda fit: fit[0])
    best = fits[0][0]
    reached = [cell for rmse, cell in fits if rmse <= best * (1 + SAME_OPTIMUM)]
    others = sorted({f'{rmse:.6e}' for rmse, _ in fits
                     if rmse > best * (1 + SAME_OPTIMUM) and math.isfinite(rmse)},
                    key=float)
    return fits[0][1], reached, others


def Spread(cells, optimum, name):
    """The largest relative distance of a quantity of the cells from the optimum's."""
    value = float(model.Value(optimum, name))
    return max(abs(model.Value(cell, name) - value) / abs(value) for cell in cells)


def ProfilePoint(n1):
    """The least RMSE [A] with n1 held, the other five fitted from a few starts."""
    generator = random.Random(f'{SEED} profile {n1}')
    best = math.inf
    for _ in range(PROFILE_STARTS):
        start = dataclasses.replace(RandomStart(generator), n1=n1)
        best = min(best, FitFrom((TWO_DIODE[:-1], start))[0])
    return best


def Interior(cell, names):
    return all(model.Value(cell, name) > 10 * model.LOWER_BOUNDS[name] for name in names)


POINTS = ReadPoints()


def main():
    starts = int(sys.argv[1]) if len(sys.argv) > 1 else 2000
    processes = int(sys.argv[2]) if len(sys.argv) > 2 else 4
    note = lambda text: print(text, file=sys.stderr)  # noqa: E731

    one, one_reached, _ = MultiStart(ONE_DIODE, starts // 4, processes)
    one_rmse = model.RmseMp(one, POINTS, POLISH_DIGITS)
    note(f'one diode: RMSE {text.Digits(one_rmse, 10)} A ({len(one_reached)} of {starts // 4})')

    free, free_reached, _ = MultiStart(FREE_N2, starts // 2, processes)
    if free.n1 > free.n2:  # the two diodes trade places freely: name the lower n n1
        free = dataclasses.replace(free, J01=free.J02, J02=free.J01, n1=free.n2, n2=free.n1)
    free_rmse = model.Rmse(free, POINTS)
    note(f'n2 free: RMSE {free_rmse:.7e} A, n1 {free.n1:.6f}, n2 {free.n2:.6f}, '
         f'J02 {free.J02:.4e} ({len(free_reached)} of {starts // 2})')

    best, reached, others = MultiStart(TWO_DIODE, starts, processes)
    if not Interior(best, TWO_DIODE):
        sys.exit(f'the optimum lies on a bound: {best}')
    polished, steps = model.GaussNewtonMp(best, POINTS, TWO_DIODE, POLISH_DIGITS)
    rmse = model.RmseMp(polished, POINTS, POLISH_DIGITS)
    as_doubles = model.WithValues(polished, TWO_DIODE,
                                  [float(model.Value(polished, name)) for name in TWO_DIODE])
    errors = model.StandardErrors(as_doubles, POINTS, TWO_DIODE)
    spreads = {name: Spread(reached, polished, name) for name in REPORTED}
    # The same optimum for the points and T as exact decimals: how far the inputs' rounding to
    # doubles moves it.
    with mpmath.workdps(POLISH_DIGITS + 15):  # mpf(text) rounds to the working precision
        decimal_inputs = dataclasses.replace(polished, T=mpmath.mpf('306.15'))
        decimal_points = ReadPoints(mpmath.mpf)
    decimal, _ = model.GaussNewtonMp(decimal_inputs, decimal_points, TWO_DIODE, POLISH_DIGITS)
    moved = float(max(abs(getattr(decimal, name) / getattr(polished, name) - 1)
                      for name in REPORTED))
    moved_rmse = float(abs(model.RmseMp(decimal, decimal_points, POLISH_DIGITS) / rmse - 1))
    note(f'two diodes, n2 = 2: RMSE {text.Digits(rmse, 12)} A ({len(reached)} of {starts}; '
         f'other ends {", ".join(others[:4])}; {steps} Gauss-Newton steps)')

    with multiprocessing.Pool(processes) as pool:
        profile = pool.map(ProfilePoint, PROFILE_N1)
    lowest = min(range(len(PROFILE_N1)), key=lambda index: profile[index])
    if min(profile) < float(rmse) * (1 - SAME_OPTIMUM):
        sys.exit(f'the profile over n1 found a lower RMSE: {min(profile)} at n1 = '
                 f'{PROFILE_N1[lowest]}')
    note('profile over n1: ' + ', '.join(f'{n1}: {e:.4e}' for n1, e in zip(PROFILE_N1, profile)))

    rows = [('S', '1', '', 'cm^2'), ('T', '306.15', '', 'K'), ('n2', '2', '', '1')]
    for name, unit in REPORTED.items():
        rows.append((name, text.Digits(getattr(polished, name), 20), f'{errors[name]:.2e}',
                     unit))
    rows.append(('rmse', text.Digits(rmse, 20), '', 'A'))
    neighbours = f'{PROFILE_N1[lowest - 1]} and {PROFILE_N1[lowest + 1]}'
    header = text.CommentBlock(
        """The two-diode least-squares optimum of rtc_france.csv (the R.T.C. France cell, 26
        points), computed by fit_rtc_france_two_diode.py beside this file (Ketrano team, with
        SciPy 1.10 and mpmath; no other fitting program), for Ketrano's two-diode fit to be held
        to. Licence: that of the Ketrano tree; the points are Easwarakhanthan et al.'s (1986).""",
        """Model (two_diode_model.py): I = J01*S*(exp(q*Vd/(n1*k*T)) - 1)
        + J02*S*(exp(q*Vd/(n2*k*T)) - 1) + Vd/Rsh - Jph*S with Vd = V - Rs*I, q = 1.602e-19 C,
        k = 1.381e-23 J/K, currents
        negative while generating (load convention: rtc_france.csv's currents negated). S = 1
        cm^2 and T = 306.15 K given, n2 = 2 held; J01, J02, Jph in A/cm^2 (= A at S = 1).""",
        f"""Minimised: the sum of squared current residuals over J01, J02, Jph, Rs, 1/Rsh and n1
        with the bounds J01, J02, Jph, Rs, 1/Rsh >= 0 and n1 >= 0.01; none is active at the
        optimum. The current at each point is solved by Brent's method to the last bits. From
        {starts} seeded random starts (n1 0.5-10, J01 and J02 1e-14-1e-2 A/cm^2, Rs 0-0.2 ohm,
        Rsh 1-1e5 ohm) SciPy's least_squares reached this optimum {len(reached)} times and otherwise
        stopped at RMSE {others[0] if others else "-"} A (diode 1 switched off: the one-diode
        fit with n = 2) or higher. Held at n1 = {", ".join(map(str, PROFILE_N1))} (the others
        fitted from {PROFILE_STARTS} starts each), the least RMSE rises on both sides of the
        optimum, between n1 = {neighbours}. The best fit was refined by Gauss-Newton steps at
        {POLISH_DIGITS} digits (the currents by mpmath's findroot) and its RMSE recomputed
        there. The values are, to about 20 digits, the optimum for the inputs as IEEE doubles
        (the points, T, q and k); with the points and T as exact decimals it moves by
        {moved:.0e} of itself and the RMSE by {moved_rmse:.0e}. The fits SciPy ended with in
        double precision lie within {", ".join(f"{spreads[name]:.0e} ({name})" for name in
        REPORTED)} of these, which bounds how closely a fit in double precision can be held
        to them.""",
        """standard_error: sqrt(diag(s^2 (J^T J)^-1)), s^2 = SSE / (26 - 6), as Ketrano's fit
        reports them; Rsh's from that of 1/Rsh. J01's is nearly as large as J01 itself.""",
        f"""Side checks by the same solver: the one-diode optimum (J02 = 0 held) has RMSE
        {text.Digits(one_rmse, 7)} A, as Ketrano's one-diode fit gives. With n2 free the optimum
        has RMSE {free_rmse:.5e} A at n1 = {free.n1:.4f}, n2 = {free.n2:.4f}, J02 =
        {free.J02:.3e} A/cm^2: a second diode with an n far above 2, no recombination
        mechanism's, that bends the curve like a non-linear shunt.""")
    text.WriteFile(os.path.join(HERE, 'rtc_france_two_diode.csv'),
                   header + 'quantity,value,standard_error,unit\n' +
                   ''.join(','.join(row) + '\n' for row in rows))


if __name__ == '__main__':
    main()
