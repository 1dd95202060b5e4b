"""Writes pvlib_precise_modules.csv, pvlib_precise_points.csv and pvlib_LICENSE.txt: a few of
pvlib-python's 40-digit module curves, restated in Ketrano's terms.

  python3 make_pvlib_precise.py PVLIB_CHECKOUT

PVLIB_CHECKOUT is a checkout of https://github.com/pvlib/pvlib-python (these files come from
commit 6382338a7598a5b9d94473f47fcbc787b0ac6408): its LICENSE and tests/data/precise_iv_curves*
(pvlib/tests/data/ in older trees) are read. The texts of the chosen curves are copied
unchanged, except that the currents of the points change sign (pvlib's generator convention to
Ketrano's load convention) and n gains its value under Ketrano's constants. Each copied point
is checked against the one-diode equation in Ketrano's terms (mpmath, two_diode_model.py), and
the figures against pvlib's own singlediode when pvlib can be imported (from the system or
PYTHONPATH).
"""

import csv
import json
import os
import sys

import mpmath

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import reference_text as text  # noqa: E402
import two_diode_model as model  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
# (file number, Index): 72 cells (file 1) and 140 cells (file 2); the fill factors from 0.37 to
# 0.81, Rs of 0.1 and 1 ohm, Rsh of 300 and 3000 ohm, n from 1.01 to 1.5, Io over a decade.
CHOSEN = ((1, 3), (1, 14), (1, 29), (2, 2), (2, 19), (2, 28))
# CODATA 2018's q [C] and k [J/K], exact in the SI, as pvlib's curves use them (scipy.constants),
# and Ketrano's, as texts: the 40-digit checks take them as exact decimals.
CODATA_CHARGE, CODATA_BOLTZMANN = '1.602176634e-19', '1.380649e-23'
KETRANO_CHARGE, KETRANO_BOLTZMANN = repr(model.ELEMENTARY_CHARGE), repr(model.BOLTZMANN_CONSTANT)
POINT_STEP = 9   # every 9th of pvlib's 100 points: 0 V (Isc) up to the last, at Voc
CHECK_DIGITS = 40
# |residual| [A] a copied point may leave in either equation. pvlib's curves hold about 16
# significant digits, not their texts' 19 decimals: near Voc, where the slope is some A/V, a
# voltage off by 2e-15 V leaves 1e-14 A (found by this check, with pvlib's constants as well).
POINT_TOLERANCE = 2e-14
CURRENT_TOLERANCE = 1e-9  # A, this folder's double-precision current beside pvlib's points
# pvlib's singlediode (double precision) beside the 40 digits, in V, A or W: the tolerances of
# pvlib's own test_singlediode_precision (the maximum power point's place is ill-conditioned).
PVLIB_TOLERANCES = {'v_oc': 1e-10, 'i_sc': 1e-10, 'p_mp': 1e-10, 'v_mp': 1e-6, 'i_mp': 1e-7}


def NScale():
    """n under Ketrano's q and k that keeps n*k/q, so the same curve: n_Ketrano = n * this."""
    with mpmath.workdps(50):
        codata = mpmath.mpf(CODATA_BOLTZMANN) / mpmath.mpf(CODATA_CHARGE)
        ketrano = mpmath.mpf(KETRANO_BOLTZMANN) / mpmath.mpf(KETRANO_CHARGE)
        return codata / ketrano


def DataFolder(checkout):
    for folder in ('tests/data', 'pvlib/tests/data'):
        if os.path.exists(os.path.join(checkout, folder, 'precise_iv_curves1.json')):
            return os.path.join(checkout, folder)
    sys.exit(f'{checkout}: no tests/data/precise_iv_curves1.json')


def ReadCurves(folder):
    """{(file, Index): (parameter row, curve object)} of the chosen curves."""
    chosen = {}
    for number in sorted({number for number, _ in CHOSEN}):
        with open(os.path.join(folder, f'precise_iv_curves_parameter_sets{number}.csv'),
                  encoding='utf-8') as file:
            rows = {int(row['Index']): row for row in csv.DictReader(file)}
        with open(os.path.join(folder, f'precise_iv_curves{number}.json'),
                  encoding='utf-8') as file:
            document = json.load(file)
        for curve in document['IV Curves']:
            if (number, curve['Index']) in CHOSEN:
                row = rows[curve['Index']]
                if int(row['cells_in_series']) != document['cells_in_series']:
                    sys.exit(f'file {number}, curve {curve["Index"]}: Ns disagrees')
                chosen[(number, curve['Index'])] = (row, curve)
    return chosen


def Name(key):
    return f'set{key[0]}_{key[1]:02d}'


def KetranoCell(row, curve, n_text):
    return model.Cell(S=1.0, J01=float(row['saturation_current']),
                      Jph=float(row['photocurrent']), Rs=float(row['resistance_series']),
                      Rsh=float(row['resistance_shunt']), n1=float(n_text),
                      T=float(curve['Temperature']), Ns=int(row['cells_in_series']))


def Negated(decimal):
    return decimal if float(decimal) == 0 else (decimal[1:] if decimal[0] == '-' else '-' + decimal)


def CheckPoint(row, curve, n_text, voltage, current):
    """The residual [A] of Ketrano's equation at pvlib's point, both texts read exactly, with n
    at 40 digits; the same for pvlib's own constants and n must agree."""
    with mpmath.workdps(CHECK_DIGITS + 10):
        v, i = mpmath.mpf(voltage), -mpmath.mpf(current)  # load convention
        io, iph = mpmath.mpf(row['saturation_current']), mpmath.mpf(row['photocurrent'])
        rs, rsh = mpmath.mpf(row['resistance_series']), mpmath.mpf(row['resistance_shunt'])
        t, ns = mpmath.mpf(curve['Temperature']), int(row['cells_in_series'])
        residuals = []
        for n, k, q in ((mpmath.mpf(n_text), KETRANO_BOLTZMANN, KETRANO_CHARGE),
                        (mpmath.mpf(row['n']), CODATA_BOLTZMANN, CODATA_CHARGE)):
            a = n * ns * mpmath.mpf(k) * t / mpmath.mpf(q)
            vd = v - rs * i
            residuals.append(i - (io * mpmath.expm1(vd / a) + vd / rsh - iph))
        return residuals


def CheckWithPvlib(row, curve):
    """The largest difference of pvlib's singlediode figures from the 40-digit ones, relative to
    its tolerance; None when pvlib is not there."""
    try:
        from pvlib import pvsystem
        import scipy.constants
    except ImportError:
        return None
    vth = scipy.constants.Boltzmann * float(curve['Temperature']) / \
        scipy.constants.elementary_charge
    out = pvsystem.singlediode(float(row['photocurrent']), float(row['saturation_current']),
                               float(row['resistance_series']), float(row['resistance_shunt']),
                               float(row['n']) * int(row['cells_in_series']) * vth)
    return max(abs(float(out[key]) - float(curve[key])) / tolerance
               for key, tolerance in PVLIB_TOLERANCES.items())


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    checkout = sys.argv[1]
    curves = ReadCurves(DataFolder(checkout))
    scale = NScale()
    module_rows, point_rows, worst, pvlib_worst = [], [], 0, None
    for key in CHOSEN:
        row, curve = curves[key]
        with mpmath.workdps(CHECK_DIGITS):
            n_text = text.Digits(mpmath.mpf(row['n']) * scale, 20)
        module_rows.append([Name(key), row['cells_in_series'], curve['Temperature'], '1',
                            row['saturation_current'], row['photocurrent'],
                            row['resistance_series'], row['resistance_shunt'], n_text, '1',
                            row['n'], curve['v_oc'], curve['i_sc'], curve['p_mp'],
                            curve['v_mp'], curve['i_mp']])
        cell = KetranoCell(row, curve, n_text)
        for index in range(0, len(curve['Voltages']), POINT_STEP):
            voltage, current = curve['Voltages'][index], curve['Currents'][index]
            residuals = CheckPoint(row, curve, n_text, voltage, current)
            worst = max(worst, *(abs(r) for r in residuals))
            if abs(model.Current(cell, float(voltage)) + float(current)) > CURRENT_TOLERANCE:
                sys.exit(f'{Name(key)} at {voltage} V: the double-precision current disagrees')
            point_rows.append([Name(key), voltage, Negated(current)])
        difference = CheckWithPvlib(row, curve)
        if difference is not None:
            pvlib_worst = max(pvlib_worst or 0, difference)
    if worst > POINT_TOLERANCE:
        sys.exit(f'a copied point leaves a residual of {float(worst):.3e} A')
    if pvlib_worst is not None and pvlib_worst > 1:
        sys.exit(f"pvlib's singlediode differs by {pvlib_worst:.2f} times its tolerance")
    print(f'largest residual {float(worst):.2e} A; pvlib singlediode at {pvlib_worst} of its '
          'tolerances', file=sys.stderr)

    pvlib_note = '' if pvlib_worst is None else """ pvlib's own singlediode (double precision)
        gives the figures within the tolerances of pvlib's test (1e-10 for v_oc, i_sc and p_mp,
        1e-6 V for v_mp, 1e-7 A for i_mp)."""
    origin = f"""From pvlib-python (https://github.com/pvlib/pvlib-python, commit
        6382338a7598a5b9d94473f47fcbc787b0ac6408), tests/data/precise_iv_curves1.json and
        precise_iv_curves2.json with their precise_iv_curves_parameter_sets1.csv and 2.csv:
        curves of the one-diode equation solved with mpmath at 40 digits by the ivcurves code
        (github.com/cwhanse/ivcurves), stored to about 19 decimals. Copyright pvlib python
        Contributors, PVLIB python Development Team, Sandia National Laboratories; BSD 3-Clause
        licence, whose text is pvlib_LICENSE.txt beside this file. Copied by
        make_pvlib_precise.py (Ketrano team), which checked every copied point at 40 digits: its
        residual in the equation below, with pvlib's constants or with Ketrano's, is at most
        {float(worst):.1e} A (near Voc; below 1e-16 A near Isc), so the curves hold about 16
        significant digits.{pvlib_note}"""
    terms = f"""pvlib's equation, I = IL - I0*(exp((V + I*Rs)/(n*Ns*Vth)) - 1) - (V + I*Rs)/Rsh,
        Vth = k*T/q, uses CODATA 2018's k = 1.380649e-23 J/K and q = 1.602176634e-19 C. In
        Ketrano's terms (module of Ns cells in series, Np strings; q = 1.602e-19 C, k =
        1.381e-23 J/K; current negative while generating) the same curve is S = 1 cm^2, Jo =
        I0, Jph = IL, Rs, Rsh (the module's), Np = 1, T = 298.15 K and n scaled by
        (1.380649e-23/1.602176634e-19)/(1.381e-23/1.602e-19) = {text.Digits(scale, 22)}, which
        keeps n*k/q: n_ketrano = n_pvlib times that, to 20 digits (n_pvlib is pvlib's own)."""
    modules = text.CommentBlock(
        origin, terms,
        """One row per curve. S [cm^2], Jo and Jph [A/cm^2, = A at S = 1], Rs and Rsh [ohm], T
        [K]. The figures are pvlib's, as magnitudes (Ketrano reports them so too): v_oc and v_mp
        [V], i_sc and i_mp [A], p_mp [W]. Points of these curves: pvlib_precise_points.csv.""")
    points = text.CommentBlock(
        origin, terms,
        f"""Every {POINT_STEP}th of pvlib's 100 points per curve, from 0 V (current -i_sc) to the
        last, at v_oc (current 0). curve names a row of pvlib_precise_modules.csv; voltage_V
        [V] is pvlib's text; current_A [A] is pvlib's text negated: Ketrano's load convention,
        negative while the module delivers power.""")
    header = ['curve', 'Ns', 'T', 'S', 'Jo', 'Jph', 'Rs', 'Rsh', 'n_ketrano', 'Np', 'n_pvlib',
              'v_oc', 'i_sc', 'p_mp', 'v_mp', 'i_mp']
    text.WriteFile(os.path.join(HERE, 'pvlib_precise_modules.csv'),
                   modules + ','.join(header) + '\n' +
                   ''.join(','.join(row) + '\n' for row in module_rows))
    text.WriteFile(os.path.join(HERE, 'pvlib_precise_points.csv'),
                   points + 'curve,voltage_V,current_A\n' +
                   ''.join(','.join(row) + '\n' for row in point_rows))
    with open(os.path.join(checkout, 'LICENSE'), encoding='utf-8') as file:
        text.WriteFile(os.path.join(HERE, 'pvlib_LICENSE.txt'), file.read())


if __name__ == '__main__':
    main()
