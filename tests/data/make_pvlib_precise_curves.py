#!/usr/bin/python3
"""Writes tests/data/pvlib_precise_curves.csv: two of the precise current-voltage curves of a
72-cell module that pvlib-python keeps as test data (tests/data/precise_iv_curves1.json and
precise_iv_curves_parameter_sets1.csv at https://github.com/pvlib/pvlib-python, BSD 3-Clause
License, Copyright (c) 2023 pvlib python Contributors, (c) 2014 PVLIB python Development Team,
(c) 2013 Sandia National Laboratories), as one long file with a curve column, the way a tracer
exports a series. Run by hand, not by the build:

  /usr/bin/python3 tests/data/make_pvlib_precise_curves.py <pvlib checkout>/tests/data \\
      > tests/data/pvlib_precise_curves.csv

The voltages and currents are pvlib's texts, unchanged; the curve's name is its index, T its
temperature [K]; the comment lines give pvlib's parameters and figures of each curve.
"""

import csv
import json
import sys

CURVES = (1, 22)

folder = sys.argv[1]
with open(folder + '/precise_iv_curves1.json') as f:
    data = json.load(f)
with open(folder + '/precise_iv_curves_parameter_sets1.csv') as f:
    parameters = {int(row['Index']): row for row in csv.DictReader(f)}

print('# Two of pvlib-python\'s precise curves of a module of %d cells in series'
      % data['cells_in_series'])
print('# (tests/data/precise_iv_curves1.json, https://github.com/pvlib/pvlib-python,')
print('# BSD 3-Clause License),')
print('# written by tests/data/make_pvlib_precise_curves.py; the generator convention.')
for index in CURVES:
    curve = next(c for c in data['IV Curves'] if c['Index'] == index)
    p = parameters[index]
    print('# curve %d: photocurrent %s A, saturation current %s A, Rs %s ohm, Rsh %s ohm, n %s;'
          % (index, p['photocurrent'], p['saturation_current'], p['resistance_series'],
             p['resistance_shunt'], p['n']))
    print('#   v_oc %s V, i_sc %s A, p_mp %s W' % (curve['v_oc'], curve['i_sc'], curve['p_mp']))
print('curve,voltage_V,current_A,T')
for index in CURVES:
    curve = next(c for c in data['IV Curves'] if c['Index'] == index)
    for v, i in zip(curve['Voltages'], curve['Currents']):
        print('%d,%s,%s,%s' % (index, v, i, curve['Temperature']))
