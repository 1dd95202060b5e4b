"""The exact road alone: the exact figures of many cells without the stepping sweep, and the
exact curve's current at any voltage and voltage at any current, over every row of the
parameter table's exact road (the module's and the second diode's rows too). Imported into the
package; use ketrano.exact_figures, ketrano.current and ketrano.voltage."""

import numpy as _np

from . import _ketrano
from . import _Parameter, _entries, _labelled, _pandas_labels, _taking_parameters, _thread_count

#: The rows of the exact road, in the order exact_figures, current and voltage take them.
EXACT_PARAMETER_NAMES = tuple(_ketrano.exact_parameter_names)
#: What exact_figures gives: Voc [V], Isc [A], Pmax [W], FF [1], eta [%], Vmp [V], Imp [A],
#: Roc [Ohm], Rsc [Ohm], then "error".
EXACT_ONLY_FIGURE_NAMES = tuple(_ketrano.exact_only_figure_names)

_ROWS = {r["symbol"]: _Parameter(**r) for r in _ketrano.parameter_table}
_EXACT_ROWS = [_ROWS[name] for name in EXACT_PARAMETER_NAMES]
#: The value a row takes where none is given, read by the program's own conversion.
_START_VALUES = dict(zip(EXACT_PARAMETER_NAMES, _ketrano.exact_start_values))
#: The sign conventions of current and voltage: Ketrano's (the load's: the current is negative
#: while the cell generates) and the generator's.
_CONVENTIONS = ("load", "generator")


def _number_array(value, name):
    """`value` as a float64 array (no copy where it is one): numbers only."""
    if isinstance(value, (str, bytes)):
        raise TypeError(f"{name}: numbers are needed, not a text")
    array = _np.asarray(value)
    if array.dtype.kind not in "biuf":
        raise TypeError(f"{name}: numbers are needed, not an array of {array.dtype}")
    return array.astype(_np.float64, copy=False)


def _arrays(names, given):
    """The arguments as float64 arrays, a start value for each parameter not given; their
    broadcast shape; the pandas object whose labels the results take (or None)."""
    values = [_START_VALUES[n] if v is None and n in _START_VALUES else v
              for n, v in zip(names, given)]
    arrays = [_number_array(v, n) for n, v in zip(names, values)]
    shape = _np.broadcast_shapes(*(a.shape for a in arrays))
    return arrays, shape, _pandas_labels(values, shape, names)


def _exact_figures(values, threads):
    """The exact figures of many cells from their continuous curves, without the stepping
    sweep: the same C++ function, and so the same doubles, as the exact columns of
    ``figures(..., exact=True)``, at a small part of its cost.

    Each parameter is a number or an array of numbers (not texts); the arrays broadcast against
    each other as NumPy's do, and a parameter not given takes its start value. The cells run in
    C++ on ``threads`` threads (0: one per core it may run on) with the GIL released; the results
    do not depend on the number of threads. Ctrl-C stops them within a millisecond.

    Parameters
    ----------
    {parameters}
    threads : int
        Threads to compute on; 0 for one per core.

    The exact road's rules, not the window's, decide which cells have figures (an ideality
    factor outside 1 to 2 is one): S, Jo, Jph, n, T, Ns and Np positive and finite, Rsh
    positive (infinite: no shunt), Rs and J02 zero or positive and finite, n2 positive and
    finite where J02 > 0. J02 = 0 is the one-diode cell; Ns cells in series and Np strings in
    parallel make a module, whose Rs and Rsh are the whole module's and whose eta refers to the
    light on its S Ns Np.

    Returns
    -------
    dict of numpy.ndarray, all of the broadcast shape
        Voc [V], Isc [A], Pmax [W], FF [1], eta [%], Vmp [V], Imp [A], Roc [Ohm], Rsc [Ohm]
        (float64; Roc and Rsc are -dV/dI at Voc and at 0 V), NaN where a cell has none; and
        ``error`` (str): empty where the cell has figures, else the rule its first parameter
        breaks ("Jph: must be positive and finite") or that its figures leave the double range.
        Where a parameter is a pandas Series (a DataFrame), each result is a Series (a
        DataFrame) with its index (and columns).
    """
    threads = _thread_count(threads)
    arrays, shape, labels = _arrays(EXACT_PARAMETER_NAMES, values)
    out = _ketrano.exact_figures(arrays, list(shape), threads)
    return {name: _labelled(array.reshape(shape), name, labels) for name, array in out.items()}


def _convention_is_generator(convention):
    if convention not in _CONVENTIONS:
        raise ValueError(f"convention: {convention!r} is not one of "
                         f"{', '.join(repr(c) for c in _CONVENTIONS)}")
    return convention == "generator"


def _points(given, given_name, values, convention, threads, voltage):
    generator = _convention_is_generator(convention)
    threads = _thread_count(threads)
    arrays, shape, labels = _arrays((given_name,) + EXACT_PARAMETER_NAMES, [given] + values)
    out = _ketrano.points(arrays[0], arrays[1:], list(shape), voltage, generator, threads)
    return _labelled(out.reshape(shape), None, labels)


_POINTS_DOC = """

    The arguments broadcast against each other as NumPy's do: a whole curve of one cell (an
    array of {given} beside numbers), one {given_word} for many cells, or any pairs. Each
    parameter is a number or an array of numbers; one not given takes its start value. The
    curve's constants are built once for each run of pairs that share a cell (the same values in
    every parameter) as the last axis runs. The points run in C++ on ``threads`` threads (0: one
    per core it may run on) with the GIL released; the results do not depend on the number of
    threads. Ctrl-C stops them within a millisecond.

    Parameters
    ----------
    {given_name} : array_like
        {given_heading}
    {{parameters}}
    convention : str
        "load" (Ketrano's, the default): the current is negative while the cell generates;
        "generator": positive while it generates, as pvlib and most tracers write it.
    threads : int
        Threads to compute on; 0 for one per core.

    Returns
    -------
    numpy.ndarray of float64, of the broadcast shape
        {result}; NaN where a cell breaks the curve's rules (S, Jo, n, T, Ns and Np positive
        and finite, Jph finite, Rsh positive, Rs and J02 zero or positive and finite, n2
        positive and finite where J02 > 0){also}. A pandas Series or DataFrame among the
        arguments gives its labels to the result.
"""


def _current(V, values, convention, threads):
    return _points(V, "V", values, convention, threads, voltage=False)


def _voltage(I, values, convention, threads):  # noqa: E741
    return _points(I, "I", values, convention, threads, voltage=True)


_current.__doc__ = """The current [A] of the exact one-diode or two-diode curve at each voltage [V],
    to near double precision for any real voltage (+inf beyond the double range).""" + \
    _POINTS_DOC.format(given="voltages", given_word="voltage", given_name="V",
                       given_heading="Voltage at the terminals [V].",
                       result="I [A]", also="")
_voltage.__doc__ = """The voltage [V] of the exact one-diode curve at each current [A]: the inverse
    of current, for every current of a cell with a shunt.""" + \
    _POINTS_DOC.format(given="currents", given_word="current", given_name="I",
                       given_heading="Current [A], in the sign of ``convention``.",
                       result="V [V] (-inf where the current is the limit the curve tends to "
                       "without a shunt, NaN beyond it)",
                       also="; NaN for a cell with a second diode (J02 > 0), whose voltage at "
                       "a current is not solved")

_ENTRIES = _entries("array_like, optional", default=True, rows=_EXACT_ROWS)
exact_figures = _taking_parameters(_exact_figures, {"threads": 0}, _ENTRIES,
                                   names=EXACT_PARAMETER_NAMES)
current = _taking_parameters(_current, {"convention": "load", "threads": 0}, _ENTRIES,
                             names=EXACT_PARAMETER_NAMES, leading=("V",))
voltage = _taking_parameters(_voltage, {"convention": "load", "threads": 0}, _ENTRIES,
                             names=EXACT_PARAMETER_NAMES, leading=("I",))
