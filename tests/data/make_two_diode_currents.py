"""Writes two_diode_currents.csv: 200 random (module, V) pairs and the two-diode current at 40
significant digits, by mpmath's findroot on a bracket (two_diode_model.CurrentMp).

  PYTHONPATH=<where mpmath and scipy live> python3 make_two_diode_currents.py

Writes beside itself. The parameters come from a seeded random.Random (its sequence is fixed
across Python versions), so the file is the same on every run.
"""

import os
import random
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import reference_text as text  # noqa: E402
import two_diode_model as model  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
PAIRS = 200
SEED = 'two-diode currents 2026'
DIGITS = 40
PARAMETER_DIGITS = 4   # significant digits of each drawn parameter
VOLTAGE_DECIMALS = 4   # V, to 0.1 mV
VOLTAGE_LIMIT = 5.0    # V: every voltage lies in [-5, 5]
DOUBLE_AGREEMENT = 1e-12  # relative (to max(|I|, Iph)), Brent's double current beside mpmath's
# (Ns, Np) and how often: most single cells, some strings, some parallel, some both.
SHAPES = [((1, 1), 0.6), ((36, 1), 0.08), ((60, 1), 0.04), ((72, 1), 0.04), ((1, 2), 0.06),
          ((1, 4), 0.04), ((36, 2), 0.06), ((72, 3), 0.04), ((144, 2), 0.04)]


def Rounded(value, digits=PARAMETER_DIGITS):
    return float(f'{value:.{digits - 1}e}')


def LogUniform(generator, low, high):
    return 10 ** generator.uniform(low, high)


def RandomCell(generator):
    """A realistic cell (per-area resistances 0.05-5 and 1e2-1e6 ohm cm^2, Jo matched to n) with
    a second diode, as a module of Ns x Np such cells."""
    (ns, np), = generator.choices([shape for shape, _ in SHAPES],
                                  [weight for _, weight in SHAPES])
    area = Rounded(LogUniform(generator, -1, 2.4))                  # cm^2, 0.1 to 250
    n1 = Rounded(generator.uniform(1.0, 2.0))
    jo = Rounded(LogUniform(generator, -15 + 7 * (n1 - 1), -12 + 7 * (n1 - 1)))  # A/cm^2
    jph = 0.0 if generator.random() < 0.1 else Rounded(generator.uniform(0.005, 0.045))
    series = LogUniform(generator, -1.3, 0.7) / area * ns / np      # ohm, the module's
    shunt = LogUniform(generator, 2, 6) / area * ns / np            # ohm, the module's
    return model.Cell(S=area, J01=jo, Jph=jph, Rs=Rounded(series), Rsh=Rounded(shunt), n1=n1,
                      T=Rounded(generator.uniform(250, 350)),
                      J02=Rounded(LogUniform(generator, -12, -6)),
                      n2=Rounded(generator.uniform(1.5, 2.5)), Ns=ns, Np=np)


def RandomVoltage(generator, cell):
    """Over [-5, 5] V, or (two in five) over the forward region where the diodes act."""
    if generator.random() < 0.6:
        voltage = generator.uniform(-VOLTAGE_LIMIT, VOLTAGE_LIMIT)
    else:
        voltage = generator.uniform(0, min(VOLTAGE_LIMIT, 0.8 * cell.Ns))
    return round(voltage, VOLTAGE_DECIMALS)


def main():
    generator = random.Random(SEED)
    fields = ('S', 'J01', 'Jph', 'Rs', 'Rsh', 'n1', 'T', 'J02', 'n2', 'Ns', 'Np')
    rows = []
    for _ in range(PAIRS):
        cell = RandomCell(generator)
        voltage = RandomVoltage(generator, cell)
        exact = model.CurrentMp(cell, voltage, DIGITS)
        double = model.Current(cell, voltage)
        scale = max(abs(float(exact)), cell.Np * cell.S * cell.Jph, 1e-300)
        if abs(double - float(exact)) > DOUBLE_AGREEMENT * scale:
            sys.exit(f'{cell} at {voltage} V: Brent {double!r}, mpmath {exact}')
        rows.append([text.Shortest(getattr(cell, field)) if field not in ('Ns', 'Np')
                     else str(getattr(cell, field)) for field in fields] +
                    [text.Shortest(voltage), text.Digits(exact, DIGITS)])
    header = text.CommentBlock(
        """Exact currents of the module two-diode equation, made by make_two_diode_currents.py
        beside this file (Ketrano team; mpmath). Licence: that of the Ketrano tree.""",
        """I = Np*S*Jo*(exp(q*Vd/(n*Ns*k*T)) - 1) + Np*S*J02*(exp(q*Vd/(n2*Ns*k*T)) - 1) + Vd/Rsh
        - Np*S*Jph with Vd = V - Rs*I, q = 1.602e-19 C, k = 1.381e-23 J/K; I negative while
        generating (load convention). S [cm^2] is one cell's area; Jo, J02, Jph [A/cm^2]; Rs
        and Rsh [ohm] are those of the whole module of Ns cells in series and Np strings in
        parallel; T [K]; voltage_V [V]; current_A [A].""",
        f"""{PAIRS} seeded random pairs: cells of 0.1-250 cm^2 with n 1-2 and Jo to match, Jph
        0.005-0.045 A/cm^2 (0 for one in ten), specific Rs 0.05-5 and Rsh 1e2-1e6 ohm cm^2, T
        250-350 K, J02 1e-12-1e-6 A/cm^2 and n2 1.5-2.5, as single cells or modules (Ns up to
        144, Np up to 4); V in [-5, 5] V (two in five over the forward region, 0 to min(5,
        0.8*Ns) V).""",
        f"""Every input text is read as the nearest IEEE double, and current_A is the exact
        current of those doubles (q and k are the doubles nearest 1.602e-19 and 1.381e-23 too)
        to {DIGITS} significant digits: mpmath's findroot on the bracket [-(Iph + Isat + |V|/Rsh),
        max(V, 0)/Rs] at {DIGITS + 15} digits, the root checked by the residual's change of
        sign across it. Brent's method in double precision (two_diode_model.Current) matches
        every row within 12 units of 2^-52 of max(|I|, Np*S*Jph).""")
    text.WriteFile(os.path.join(HERE, 'two_diode_currents.csv'),
                   header + ','.join(('S', 'Jo', 'Jph', 'Rs', 'Rsh', 'n', 'T', 'J02', 'n2', 'Ns',
                                      'Np', 'voltage_V', 'current_A')) + '\n' +
                   ''.join(','.join(row) + '\n' for row in rows))


if __name__ == '__main__':
    main()
