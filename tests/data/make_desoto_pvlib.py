#!/usr/bin/python3
"""Writes tests/data/desoto_pvlib.csv: pvlib's De Soto translation (calcparams_desoto) and its
singlediode figures for 20 random cells on 7 irradiances x 4 temperatures, the reference that
tests/desoto_translation_test.cc holds core/desoto_translation.h to. Run by hand, not by the build:

  PYTHONPATH=<folder holding pvlib> /usr/bin/python3 tests/data/make_desoto_pvlib.py \\
      > tests/data/desoto_pvlib.csv

pvlib (https://github.com/pvlib/pvlib-python, BSD-3-Clause) is no Debian package: it is taken
from PYTHONPATH, and runs on Debian's NumPy, SciPy, pandas and h5py.

pvlib's terms are a module's; a cell is a module of one cell (Ns = 1) whose currents are
Ketrano's current densities times the area S:
  I_L_ref = Jph S, I_o_ref = Jo S, alpha_sc = alpha S [A/K], R_s = Rs, R_sh_ref = Rsh,
  a_ref = n k T_ref / q [V], with Ketrano's constants k = 1.381e-23 J/K and q = 1.602e-19 C.
calcparams_desoto takes Boltzmann's constant in eV/K from SciPy's constants inside the function;
this script replaces pvlib.pvsystem's reference to scipy.constants by an object whose value()
returns Ketrano's k/q, and checks that the replacement took effect.

The figures come from singlediode(method='brentq'): its default, 'lambertw', finds the maximum
power point with SciPy before 1.15 (Debian 12 has 1.10) by a golden-section search that stops at
1e-8 V, which leaves its Vmp and Imp up to 3.5e-8 (relative) from the exact ones.
"""

import sys

import numpy as np

from pvlib import pvsystem

BOLTZMANN_CONSTANT = 1.381e-23  # k [J/K], core/physical_constants.h
ELEMENTARY_CHARGE = 1.602e-19  # q [C], core/physical_constants.h
BOLTZMANN_EV = BOLTZMANN_CONSTANT / ELEMENTARY_CHARGE  # k/q [eV/K]
ZERO_CELSIUS = 273.15  # K, as calcparams_desoto converts

CELLS = 20
SEED = 61853
IRRADIANCES = [100.0, 200.0, 400.0, 600.0, 800.0, 1000.0, 1100.0]  # W/m^2
TEMPERATURES_C = [15.0, 25.0, 50.0, 75.0]  # degrees C

# (Eg_ref [eV], dEgdT [1/K]) of the materials calcparams_desoto's notes list: silicon, CdTe,
# CIS and GaAs.
BAND_GAPS = [(1.121, -0.0002677), (1.475, -0.0003), (1.010, -0.00011), (1.424, -0.000433)]


# The data file's opening comment.
HEADER = """\
# pvlib's De Soto translation and single-diode figures for 20 random cells on 7 irradiances x 4
# temperatures, the reference of tests/desoto_translation_test.cc, written by
# tests/data/make_desoto_pvlib.py. The values are outputs of pvlib-python (commit 6382338a7,
# https://github.com/pvlib/pvlib-python), under its BSD 3-Clause licence: Copyright (c) 2023
# pvlib python Contributors, Copyright (c) 2014 PVLIB python Development Team, Copyright (c) 2013
# Sandia National Laboratories. All rights reserved.
# calcparams_desoto ran with Boltzmann's constant in eV/K replaced by Ketrano's
# k/q = 1.381e-23/1.602e-19 (the generator puts an object that returns it in place of
# scipy.constants inside pvlib.pvsystem); singlediode ran with method='brentq' (Bishop's method,
# its roots closed to double precision) on calcparams_desoto's five outputs.
# Columns: the reference cell in Ketrano's terms, S [cm^2], Jo, Jph [A/cm^2], Rs, Rsh [ohm], n,
# at T_ref [K] and G_ref [W/m^2]; alpha [A/(cm^2 K)], Eg_ref [eV], dEgdT [1/K]; the target G
# [W/m^2] and T [K]; pvlib's translation in module terms (Ns = 1, currents = densities times S):
# IL, I0 [A], Rs_out, Rsh_out [ohm], nNsVth [V]; its figures Voc [V], Isc [A], Pmax [W], Vmp [V]
# and Imp [A]. Temperatures are pvlib's: degrees C + 273.15.
"""

class KetranoConstants:
    """Stands in for scipy.constants inside pvlib.pvsystem."""

    @staticmethod
    def value(name):
        if name != 'Boltzmann constant in eV/K':
            raise KeyError(name)
        return BOLTZMANN_EV


def random_cells(rng):
    """Cells from laboratory cells to wafers. Ketrano's terms: S 0.1-250 cm^2, Jo 1e-15-1e-8
    A/cm^2, the area-specific series resistance 0.05-5 ohm cm^2 and shunt 1e3-1e7 ohm cm^2 (each
    divided by S) log-uniform; Jph 0.005-0.045 A/cm^2 and n 1-2 uniform. The first ten at the
    standard 1000 W/m^2 and 25 C with silicon's band gap; the others at a reference irradiance of
    700-1000 W/m^2 and temperature of 15-40 C and with one of BAND_GAPS. alpha is 0.02-0.08 %/K of
    Jph_ref (negative for one cell in five)."""
    log_uniform = lambda low, high: 10 ** rng.uniform(np.log10(low), np.log10(high))
    cells = []
    for i in range(CELLS):
        s = log_uniform(0.1, 250)
        jph = rng.uniform(0.005, 0.045)
        cell = {
            'S': s,
            'Jo': log_uniform(1e-15, 1e-8),
            'Jph': jph,
            'Rs': log_uniform(0.05, 5) / s,
            'Rsh': log_uniform(1e3, 1e7) / s,
            'n': rng.uniform(1, 2),
            'alpha': rng.uniform(0.0002, 0.0008) * jph * (-1 if i % 5 == 4 else 1),
        }
        if i < CELLS // 2:
            cell.update(G_ref=1000.0, T_ref_C=25.0, Eg_ref=1.121, dEgdT=-0.0002677)
        else:
            eg, slope = BAND_GAPS[rng.integers(len(BAND_GAPS))]
            cell.update(G_ref=rng.uniform(700, 1000), T_ref_C=rng.uniform(15, 40), Eg_ref=eg,
                        dEgdT=slope)
        cells.append(cell)
    return cells


def desoto(cell, irradiance, temperature_c):
    """calcparams_desoto in module terms: (IL, I0, Rs, Rsh, nNsVth)."""
    t_ref = cell['T_ref_C'] + ZERO_CELSIUS
    return pvsystem.calcparams_desoto(
        irradiance, temperature_c, alpha_sc=cell['alpha'] * cell['S'],
        a_ref=cell['n'] * BOLTZMANN_EV * t_ref, I_L_ref=cell['Jph'] * cell['S'],
        I_o_ref=cell['Jo'] * cell['S'], R_sh_ref=cell['Rsh'], R_s=cell['Rs'],
        EgRef=cell['Eg_ref'], dEgdT=cell['dEgdT'], irrad_ref=cell['G_ref'],
        temp_ref=cell['T_ref_C'])


def main():
    cells = random_cells(np.random.default_rng(SEED))
    probe = (cells[0], 1000.0, 75.0)
    scipy_i0 = desoto(*probe)[1]
    pvsystem.constants = KetranoConstants
    ketrano_i0 = desoto(*probe)[1]
    if not ketrano_i0 != scipy_i0:
        sys.exit("pvlib's Boltzmann constant was not replaced")

    columns = ['S', 'Jo', 'Jph', 'Rs', 'Rsh', 'n', 'T_ref', 'G_ref', 'alpha', 'Eg_ref', 'dEgdT',
               'G', 'T', 'IL', 'I0', 'Rs_out', 'Rsh_out', 'nNsVth',
               'Voc', 'Isc', 'Pmax', 'Vmp', 'Imp']
    out = sys.stdout
    out.write(HEADER)
    out.write(','.join(columns) + '\n')
    for cell in cells:
        for temperature_c in TEMPERATURES_C:
            for irradiance in IRRADIANCES:
                il, i0, rs, rsh, nnsvth = desoto(cell, irradiance, temperature_c)
                figures = pvsystem.singlediode(il, i0, rs, rsh, nnsvth, method='brentq')
                row = [cell['S'], cell['Jo'], cell['Jph'], cell['Rs'], cell['Rsh'], cell['n'],
                       cell['T_ref_C'] + ZERO_CELSIUS, cell['G_ref'], cell['alpha'],
                       cell['Eg_ref'], cell['dEgdT'], irradiance, temperature_c + ZERO_CELSIUS,
                       il, i0, rs, rsh, nnsvth, figures['v_oc'], figures['i_sc'],
                       figures['p_mp'], figures['v_mp'], figures['i_mp']]
                out.write(','.join(repr(float(v)) for v in row) + '\n')


if __name__ == '__main__':
    main()
