#!/usr/bin/python3
"""References for the exact curve and its figures, from mpmath (Debian's python3-mpmath):

  /usr/bin/python3 tests/data/make_exact_references.py tests/data

writes, into the folder given:

- exact_curve_points.csv: the current of 48 random cells (24 wafer cells, 24 across many
  decades) at 30 random voltages each from -5 V to 5 V, to 25 significant digits, computed at
  60 digits and checked against a computation at 90;
- extreme_figures.csv: the nine exact figures of cells beyond the usual ranges (a saturation
  current of 1e100 A/cm^2, a photocurrent of 1e-30 A/cm^2, a temperature of 1e300 K, ...), to
  20 significant digits, computed at 500 digits and checked against a computation at 540.

The cells' parameters are written as Python writes a float (the shortest text that reads back
as the same double), and the references are those of these very doubles. The one-diode
equation is solved as the code under test does not: the current by Lambert's W at high
precision (where no cancellation matters), Voc in closed form, the maximum power point by the
Illinois method on d(V I)/dV over [0, Voc]. The constants are the program's: q = 1.602e-19 C,
k = 1.381e-23 J/K; the incident power 0.1 W/cm^2.
"""

import csv
import os
import random
import sys

import mpmath as mp

ELEMENTARY_CHARGE = mp.mpf('1.602e-19')
BOLTZMANN_CONSTANT = mp.mpf('1.381e-23')
POWER_DENSITY = mp.mpf('0.1')
PARAMETERS = ['S', 'Jo', 'Jph', 'Rs', 'Rsh', 'n', 'T']
FIGURES = ['Voc', 'Isc', 'Pmax', 'FF', 'eta', 'Vmp', 'Imp', 'Roc', 'Rsc']

# The window's default cell; the extreme cells change some of its parameters.
DEFAULT = dict(S=0.5, Jo=1e-13, Jph=0.01, Rs=10.0, Rsh=50000.0, n=1.0, T=300.0)
EXTREME_CELLS = [
    ('saturation_current_1e100', dict(Jo=1e100)),
    ('saturation_current_1e100_no_series_resistance', dict(Jo=1e100, Rs=0.0)),
    ('photocurrent_1e-30', dict(Jph=1e-30)),
    ('saturation_current_1e300_at_1e300_K', dict(Jo=1e300, T=1e300)),
    ('temperature_1e100_K', dict(T=1e100)),
    ('temperature_1e-10_K', dict(T=1e-10)),
    ('area_1e-30', dict(S=1e-30)),
    ('area_1e30', dict(S=1e30)),
    ('shunt_1e-100_ohm', dict(Rsh=1e-100)),
    ('series_resistance_1e30_ohm', dict(Rs=1e30)),
    ('subnormal_saturation_current', dict(S=1e-200, Jo=1e-120, Rs=0.0, Rsh=float('inf'))),
]


class Cell:
    """A cell's circuit at the working precision, from the exact values of its doubles."""

    def __init__(self, p):
        v = {k: mp.mpf(float(p[k])) for k in PARAMETERS}
        self.S = v['S']
        self.Io = v['Jo'] * v['S']
        self.Iph = v['Jph'] * v['S']
        self.Rs = v['Rs']
        self.G = mp.mpf(0) if mp.isinf(v['Rsh']) else 1 / v['Rsh']
        self.a = v['n'] * BOLTZMANN_CONSTANT * v['T'] / ELEMENTARY_CHARGE
        self.D = 1 + self.Rs * self.G

    def current(self, V):
        """I(V) [A]: I = B + (a/Rs) W0(z), B = (G V - Io - Iph)/D, as the equation solves."""
        V = mp.mpf(V)
        if self.Rs == 0:
            return self.Io * mp.expm1(V / self.a) + self.G * V - self.Iph
        log_z = (mp.log(self.Rs * self.Io / (self.a * self.D)) +
                 (V + self.Rs * (self.Io + self.Iph)) / (self.a * self.D))
        w = mp.lambertw(mp.exp(log_z)).real
        return (self.G * V - self.Io - self.Iph) / self.D + self.a * w / self.Rs

    def conductance(self, V, I):
        """dI/dV [S] at the point (V, I)."""
        g = self.G + self.Io * mp.exp((V - self.Rs * I) / self.a) / self.a
        return g / (1 + self.Rs * g)

    def voc(self):
        """The V with I = 0: Io expm1(V/a) + G V = Iph, by Lambert's W for G > 0."""
        if self.G == 0:
            return self.a * mp.log1p(self.Iph / self.Io)
        x = self.Io / (self.a * self.G)
        y = (self.Iph + self.Io) / (self.a * self.G)
        return self.a * (y - mp.lambertw(x * mp.exp(y)).real)


def illinois_root(f, lo, hi):
    """The root of f in [lo, hi] with f(lo) < 0 < f(hi), to the working precision."""
    flo, fhi = f(lo), f(hi)
    assert flo < 0 < fhi, 'root not bracketed'
    tolerance = mp.mpf(10) ** (-(mp.mp.dps - 10))
    side = 0
    while hi - lo > tolerance * hi:
        x = (lo * fhi - hi * flo) / (fhi - flo)
        if not lo < x < hi:
            x = (lo + hi) / 2
        fx = f(x)
        if fx < 0:
            lo, flo = x, fx
            if side < 0:
                fhi /= 2
            side = -1
        else:
            hi, fhi = x, fx
            if side > 0:
                flo /= 2
            side = 1
    return (lo + hi) / 2


def figures(p):
    c = Cell(p)
    voc = c.voc()
    i0 = c.current(0)

    def power_slope(V):  # d(V I)/dV / Iph
        I = c.current(V)
        return (I + V * c.conductance(V, I)) / c.Iph

    vmp = illinois_root(power_slope, mp.mpf(0), voc)
    imp = -c.current(vmp)
    pmax = vmp * imp
    return dict(Voc=voc, Isc=-i0, Pmax=pmax, FF=pmax / (voc * -i0),
                eta=pmax * 100 / (POWER_DENSITY * c.S), Vmp=vmp, Imp=imp,
                Roc=1 / c.conductance(voc, 0), Rsc=1 / c.conductance(0, i0))


def checked(compute, digits, more_digits, agreement):
    """compute() at digits, checked against compute() at more_digits to `agreement` relative."""
    with mp.workdps(digits):
        value = compute()
    with mp.workdps(more_digits):
        check = compute()
    for k in value:
        scale = max(abs(check[k]), check.get('_scale', 0))
        assert abs(value[k] - check[k]) <= agreement * scale, (k, value[k], check[k])
    return {k: v for k, v in value.items() if not k.startswith('_')}


def random_cells(rng):
    log_uniform = lambda lo, hi: 10 ** rng.uniform(mp.log10(lo), mp.log10(hi))
    cells = []
    for k in range(24):  # wafer cells, as bench/pvlib_bench.py draws them
        S = float(log_uniform(1, 243))
        cells.append(dict(S=S, Jo=float(log_uniform(1e-15, 1e-9)), Jph=rng.uniform(0.02, 0.045),
                          Rs=float(log_uniform(0.1, 5)) / S, Rsh=float(log_uniform(1e2, 1e6)) / S,
                          n=rng.uniform(1, 2), T=rng.uniform(250, 350)))
    for k in range(24):  # across many decades, with Rs = 0 and no shunt among them
        cells.append(dict(S=float(log_uniform(1e-2, 1e4)), Jo=float(log_uniform(1e-20, 1e-5)),
                          Jph=float(log_uniform(1e-4, 1)),
                          Rs=0.0 if k % 5 == 0 else float(log_uniform(1e-6, 1e3)),
                          Rsh=float('inf') if k % 7 == 3 else float(log_uniform(1e-1, 1e9)),
                          n=rng.uniform(1, 2), T=rng.uniform(200, 400)))
    return cells


def main(folder):
    rng = random.Random(20240607)
    with open(os.path.join(folder, 'exact_curve_points.csv'), 'w', newline='') as out:
        writer = csv.writer(out, lineterminator='\n')
        writer.writerow(PARAMETERS + ['V', 'I'])
        for p in random_cells(rng):
            for k in range(30):
                V = rng.uniform(-5, 5)

                def compute():
                    c = Cell(p)
                    return dict(I=c.current(V), _scale=c.Iph)

                I = checked(compute, 60, 90, mp.mpf(10) ** -40)['I']
                writer.writerow([repr(p[k]) for k in PARAMETERS] + [repr(V), mp.nstr(I, 25)])
    with open(os.path.join(folder, 'extreme_figures.csv'), 'w', newline='') as out:
        writer = csv.writer(out, lineterminator='\n')
        writer.writerow(['cell'] + PARAMETERS + FIGURES)
        for name, changes in EXTREME_CELLS:
            p = dict(DEFAULT, **changes)
            f = checked(lambda: figures(p), 500, 540, mp.mpf(10) ** -30)
            writer.writerow([name] + [repr(p[k]) for k in PARAMETERS] +
                            [mp.nstr(f[k], 20) for k in FIGURES])


if __name__ == '__main__':
    main(sys.argv[1])
