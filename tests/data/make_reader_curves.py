"""Writes reader_curves/*.txt and reader_curves_optimum.csv: one small file of each kind that
instruments and spreadsheets write (a four-column export, trailing separators, a trailer line,
mA and mA/cm^2, decimal commas between semicolons, a sweep that stops before Voc, dark curves
with and without a 0 V point, forward and reverse scans, a module as measured, columns and units
chosen by options), and the least-squares optimum of each curve by SciPy, the reference of
tests/reader_curves_test.cc and of the CLI's and Python's rows.

  /usr/bin/python3 tests/data/make_reader_curves.py     # ~5 s

Writes beside itself; seeded, the same bytes on every run. Each curve is a one-diode cell's
exact current (two_diode_model.py, J02 = 0) at rounded voltages, with a seeded noise, written in
the file's own units, decimal mark and sign convention; the optimum is fitted to the points as
Ketrano reads them (the texts' doubles times the unit's factor, times S for a current per cm^2,
in the load convention), over ln-free J01, Jph, Rs, G = 1/Rsh and n1 (Jph held at 0 for a dark
curve, as Ketrano's fit holds it), from the truth and from spread starts; the lowest sum of
squares wins. Checks before writing, else it stops: the best is reached from at least two starts
within 1e-9 of its RMSE, and it lies within the bounds.
"""

import math
import os
import random
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import reference_text as text  # noqa: E402
import two_diode_model as model  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
FOLDER = os.path.join(HERE, 'reader_curves')
SEED = 20260102
UNIT_FACTOR = {'V': 1.0, 'mV': 1e-3, 'A': 1.0, 'mA': 1e-3, 'A/cm2': 1.0, 'mA/cm2': 1e-3}

CELL = model.Cell(S=4.0, J01=2e-11, Jph=0.036, Rs=0.06, Rsh=400.0, n1=1.35, T=300.0)
MODULE = model.Cell(S=156.25, J01=6e-10, Jph=0.0384, Rs=0.252, Rsh=144.0, n1=1.3 * 36,
                    T=298.15)
FITTED = ['J01', 'Jph', 'Rs', 'G', 'n1']


def Voc(cell):
    low, high = 0.0, 100.0
    for _ in range(200):
        middle = (low + high) / 2
        low, high = (middle, high) if model.Current(cell, middle) < 0 else (low, middle)
    return low


class Curve:
    """A curve as written: (voltage text, current text) pairs in the file's units and sign."""

    def __init__(self, cell, voltages, noise, generator, voltage_unit='V', current_unit='A',
                 generator_sign=False, per_area=False, digits=6):
        self.cell = cell
        self.rows = []
        for v in voltages:
            current = model.Current(cell, v) + noise * generator.gauss(0, 1)
            if per_area:
                current /= cell.S
            if generator_sign:
                current = -current
            self.rows.append((f'{v / UNIT_FACTOR[voltage_unit]:.6g}',
                              f'{current / UNIT_FACTOR[current_unit]:.{digits}g}'))
        self.voltage_unit, self.current_unit = voltage_unit, current_unit
        self.generator_sign, self.per_area = generator_sign, per_area

    def Points(self):
        """(V [V], I [A]) in the load convention, as Ketrano's reader and fit take them."""
        points = []
        for v, i in self.rows:
            voltage = float(v) * UNIT_FACTOR[self.voltage_unit]
            current = float(i) * UNIT_FACTOR[self.current_unit]
            if self.per_area:
                current *= self.cell.S
            points.append((voltage, -current if self.generator_sign else current))
        return points

    def Lines(self, separator=',', comma=False, trailing=''):
        def field(t):
            return t.replace('.', ',') if comma else t
        return ''.join(f'{field(v)}{separator}{field(i)}{trailing}\n' for v, i in self.rows)


def Sweep(first, last, count):
    return [first + (last - first) * k / (count - 1) for k in range(count)]


def Optimum(cell, points, held):
    names = [n for n in FITTED if n not in held]
    start = model.WithValues(cell, held, [0.0] * len(held)) if held else cell
    starts = [start]
    for factors in ((3, 0.95, 1.3, 0.7, 1.1), (0.3, 1.05, 0.7, 1.5, 0.9), (10, 1, 2, 3, 1.2)):
        scaled = dict(zip(FITTED, factors))
        starts.append(model.WithValues(start, names,
                                       [model.Value(start, n) * scaled[n] for n in names]))
    ends = []
    for s in starts:
        fitted, _ = model.LeastSquares(s, points, names)
        ends.append((model.Rmse(fitted, points), fitted))
    ends.sort(key=lambda e: e[0])
    best_rmse, best = ends[0]
    agreeing = sum(1 for rmse, _ in ends if rmse <= best_rmse * (1 + 1e-9))
    if agreeing < 2:
        sys.exit(f'only one start reaches the optimum of {cell}')
    for name in names:
        if model.Value(best, name) < model.LOWER_BOUNDS[name]:
            sys.exit(f'{name} lies outside its bound')
    errors = model.StandardErrors(best, points, names)
    return best, best_rmse, errors


def main():
    generator = random.Random(SEED)
    voc = Voc(CELL)
    isc = -model.Current(CELL, 0.0)
    noise = 2e-3 * isc
    dark = model.WithValues(CELL, ['Jph'], [0.0])
    light = Sweep(-0.1, 1.05 * voc, 26)
    files = []  # (file, S, T, options, text, [(curve name, Curve, held)])

    def add(name, options, body, curves, cell=CELL, header=''):
        note = text.CommentBlock(
            f'A test file of the reader: {name}. Made by make_reader_curves.py beside this file '
            f'(Ketrano team; SciPy); licence: that of the Ketrano tree. Options: '
            f'{options or "none"}.')
        files.append((name, cell, options, note + header + body, curves))

    c = Curve(CELL, light, noise, generator, generator_sign=True)
    add('export_4col.txt', '', 'Time (s),Voltage (V),Current (A),Power (W)\n' +
        ''.join(f'{k * 0.5:g},{v},{i},{float(v) * float(i):.6g}\n'
                for k, (v, i) in enumerate(c.rows)), [('export_4col.txt', c, [])])
    c = Curve(CELL, light, noise, generator)
    add('trailing_separators.txt', '', 'V;I;\n' + c.Lines(';', trailing=';'),
        [('trailing_separators.txt', c, [])])
    c = Curve(CELL, light, noise, generator, generator_sign=True)
    add('trailer_line.txt', '', 'V,I\n' + c.Lines(',') + 'Measurement finished\n',
        [('trailer_line.txt', c, [])])
    c = Curve(CELL, light, noise, generator, current_unit='mA', generator_sign=True)
    add('milliamperes.txt', '', 'Voltage (V)\tCurrent (mA)\n' + c.Lines('\t'),
        [('milliamperes.txt', c, [])])
    c = Curve(CELL, light, noise, generator, voltage_unit='mV', current_unit='mA/cm2',
              per_area=True, generator_sign=True)
    add('milliamperes_per_cm2.txt', '', 'V (mV);J (mA/cm2)\n' + c.Lines(';'),
        [('milliamperes_per_cm2.txt', c, [])])
    c = Curve(CELL, light, noise, generator, generator_sign=True)
    add('decimal_commas.txt', '', 'U;I\n' + c.Lines(';', comma=True),
        [('decimal_commas.txt', c, [])])
    c = Curve(CELL, Sweep(-0.1, 0.8 * voc, 20), noise, generator)
    add('stops_before_voc.txt', '', 'V,I\n' + c.Lines(','), [('stops_before_voc.txt', c, [])])
    dark_noise = 2e-7
    c = Curve(dark, Sweep(-0.2, 0.75, 20), dark_noise, generator, digits=5)
    add('dark_with_zero.txt', '', 'V,I\n' + c.Lines(','), [('dark_with_zero.txt', c, ['Jph'])])
    c = Curve(dark, Sweep(0.05, 0.75, 15), dark_noise, generator, digits=5)
    add('dark_without_zero.txt', '', 'V,I\n' + c.Lines(','),
        [('dark_without_zero.txt', c, ['Jph'])])
    forward = Curve(CELL, light, noise, generator, generator_sign=True)
    lagging = model.WithValues(CELL, ['Jph'], [0.0359])
    reverse = Curve(lagging, light[::-1], noise, generator, generator_sign=True)
    add('scans.txt', '', 'V,I\n' + forward.Lines(',') + reverse.Lines(','),
        [('scans.txt (forward)', forward, []), ('scans.txt (reverse)', reverse, [])])
    module_noise = 2e-3
    c = Curve(MODULE, Sweep(0, 1.02 * Voc(MODULE), 40), module_noise, generator,
              generator_sign=True, digits=5)
    add('module_as_measured.txt', '', 'Voltage [V],Current [A]\n' + c.Lines(','),
        [('module_as_measured.txt', c, [])], cell=MODULE)
    c = Curve(CELL, light, noise, generator, voltage_unit='mV', current_unit='mA')
    add('chosen_columns.txt', '--columns 3,1 --units mV,mA', 'a b c\n' +
        ''.join(f'{i} {k} {v}\n' for k, (v, i) in enumerate(c.rows)),
        [('chosen_columns.txt', c, [])])

    os.makedirs(FOLDER, exist_ok=True)
    table = ['file,curve,options,S,T,held,Jo,Jph,Rs,Rsh,n,Jo_stderr,Jph_stderr,Rs_stderr,'
             'Rsh_stderr,n_stderr,rmse\n']
    for name, cell, options, body, curves in files:
        text.WriteFile(os.path.join(FOLDER, name), body)
        for curve_name, curve, held in curves:
            best, rmse, errors = Optimum(cell, curve.Points(), held)
            error = [text.Shortest(errors[n]) if n in errors else '' for n in
                     ('J01', 'Jph', 'Rs', 'Rsh', 'n1')]
            table.append(','.join([name, f'"{curve_name}"', f'"{options}"', text.Shortest(cell.S),
                                   text.Shortest(cell.T), ' '.join(held),
                                   text.Shortest(best.J01), text.Shortest(best.Jph),
                                   text.Shortest(best.Rs), text.Shortest(best.Rsh),
                                   text.Shortest(best.n1)] + error + [text.Shortest(rmse)])
                         + '\n')
    header = text.CommentBlock(
        'The least-squares optimum of each curve of reader_curves/ by SciPy, made by '
        'make_reader_curves.py beside this file (Ketrano team; SciPy); licence: that of the '
        'Ketrano tree.',
        'Columns: the file, the curve as the reader names it, the options to read it with, S '
        '[cm^2] and T [K] given, the parameters held (Jph of a dark curve, at 0), the optimum '
        'Jo [A/cm^2], Jph [A/cm^2], Rs [ohm], Rsh [ohm], n, their standard errors '
        '(sqrt(diag(s^2 (J^T J)^-1)), empty for a held one) and the RMSE [A]. q = 1.602e-19 C, '
        'k = 1.381e-23 J/K.')
    text.WriteFile(os.path.join(HERE, 'reader_curves_optimum.csv'), header + ''.join(table))


if __name__ == '__main__':
    main()
