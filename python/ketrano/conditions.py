"""A cell at other conditions: its parameters carried to other irradiances and temperatures by
the De Soto model (translate, broadcast over NumPy arrays) and its power matrix on the IEC
61853-1 grid or another (matrix). Imported into the package; use ketrano.translate and
ketrano.matrix."""

import numpy as _np

from . import _ERRORS, DEFAULTS, PARAMETER_NAMES, _ketrano, _labelled, _pandas_labels
from .exact import _number_array

#: The cell's seven, in the order translate and matrix take them; its T is the reference
#: temperature T_ref of the translation.
_CELL_NAMES = PARAMETER_NAMES[:7]
#: The translation's coefficients: alpha [A/(cm^2 K)], alpha_percent [%/K of the cell's Jph],
#: Eg [eV], dEgdT [1/K], Gref [W/m^2].
COEFFICIENT_NAMES = tuple(_ketrano.coefficient_names)
#: The targets of translate: at_G [W/m^2] and at_T [K].
TARGET_NAMES = tuple(_ketrano.target_names)
#: The columns of matrix: G [W/m^2], T [K], Voc [V], Isc [A], Pmax [W], FF [1], eta [%],
#: Vmp [V], Imp [A], eta_relative [1], error.
MATRIX_COLUMNS = tuple(_ketrano.matrix_columns)


def _start_text(name):
    """The text a cell parameter not given takes: its start text, but T is the reference cell's,
    the standard test temperature (298.15 K)."""
    return _ketrano.reference_temperature_text if name == "T" else DEFAULTS[name]


def _coefficients(alpha, alpha_percent, Eg, dEgdT, Gref):
    given = dict(zip(COEFFICIENT_NAMES, (alpha, alpha_percent, Eg, dEgdT, Gref)))
    if alpha is not None and alpha_percent is not None:
        raise ValueError("alpha and alpha_percent cannot both be given")
    return given


def translate(S=None, Jo=None, Jph=None, Rs=None, Rsh=None, n=None, T=None, *, at_G=None,
              at_T=None, alpha=None, alpha_percent=None, Eg=None, dEgdT=None, Gref=None):
    """The cell carried to the irradiance at_G [W/m^2] and the temperature at_T [K] by the De
    Soto model, as ``ketrano-cli --at G=...,T=...``: its parameters there and their exact
    figures, eta referred to at_G.

    Every argument is a number or an array of numbers; the arrays broadcast against each other
    as NumPy's do. A cell parameter not given takes its start value; the cell's T is the
    reference temperature T_ref (298.15 K when not given), and it holds at the irradiance Gref. at_G not given is Gref,
    at_T not given is T_ref.

    Parameters
    ----------
    S, Jo, Jph, Rs, Rsh, n, T : array_like, optional
        The reference cell, as ``run`` takes it (units in ``PARAMETER_NAMES``' table).
    at_G, at_T : array_like, optional
        The target irradiance [W/m^2] and temperature [K].
    alpha : array_like, optional
        dJph/dT at Gref [A/(cm^2 K)]; 0 when neither it nor alpha_percent is given.
    alpha_percent : array_like, optional
        The same in %/K of the cell's Jph, as data sheets give Isc's.
    Eg, dEgdT : array_like, optional
        The band gap at T_ref [eV] and its relative slope [1/K]; silicon's 1.121 and -0.0002677
        when not given.
    Gref : array_like, optional
        The irradiance the cell's parameters hold at [W/m^2]; 1000 when not given.

    Returns
    -------
    dict of numpy.ndarray, all of the broadcast shape
        The translated S, Jo, Jph, Rs, Rsh, n, T; Voc_exact [V], Isc_exact [A], Pmax_exact [W],
        FF_exact [1], eta_exact [%], Vmp_exact [V], Imp_exact [A] of the translated cell (NaN
        where it has none); ``error`` (str): the window's rule the cell breaks, the
        translation's refusal, or that the translated cell does not generate; empty where it
        has figures.

    Raises
    ------
    ValueError
        For alpha and alpha_percent both given, or arrays that do not broadcast.
    TypeError
        For an argument that is not numbers.
    """
    coefficients = _coefficients(alpha, alpha_percent, Eg, dEgdT, Gref)
    cell = dict(zip(_CELL_NAMES, (S, Jo, Jph, Rs, Rsh, n, T)))
    optional = {**coefficients, **dict(zip(TARGET_NAMES, (at_G, at_T)))}
    values = [float(_start_text(k)) if v is None else v for k, v in cell.items()]
    values += [_np.nan if v is None else v for v in optional.values()]
    names = list(cell) + list(optional)
    arrays = [_number_array(v, name) for name, v in zip(names, values)]
    shape = _np.broadcast_shapes(*(a.shape for a in arrays))
    labels = _pandas_labels(values, shape, names)
    given = [v is not None for v in optional.values()]
    out = _ketrano.translate(arrays, given, list(shape))
    result = {}
    for name, column in out.items():
        array = _np.array(column, dtype=object) if name == "error" else column
        result[name] = _labelled(array.reshape(shape), name, labels)
    return result


def matrix(S=None, Jo=None, Jph=None, Rs=None, Rsh=None, n=None, T=None, *, alpha=None,
           alpha_percent=None, Eg=None, dEgdT=None, Gref=None, grid=None):
    """The power matrix of one cell, as ``ketrano-cli --matrix``: the cell translated to every
    point of the IEC 61853-1 grid (or ``grid``), each point's exact figures with eta at its G,
    eta relative to that at 1000 W/m^2 and 298.15 K, and the temperature coefficients of Isc,
    Voc and Pmax there (dF/dT by a five-point central difference, h = 0.5 K).

    Parameters
    ----------
    S, Jo, Jph, Rs, Rsh, n, T : float or str, optional
        The reference cell, as ``run`` takes it; its T is the reference temperature T_ref.
    alpha, alpha_percent, Eg, dEgdT, Gref : float or str, optional
        The translation's coefficients, as ``translate`` takes them.
    grid : iterable of (float, float), optional
        (G [W/m^2], T [K]) pairs; the IEC 61853-1 grid's 22 when not given.

    Returns
    -------
    pandas.DataFrame
        One row per point in the grid's order, the columns ``MATRIX_COLUMNS`` (NaN and an
        ``error`` where the translation refuses a point or the cell does not generate there).
        ``attrs["temperature_coefficients"]``: {"Isc": {"per_K": ..., "percent_per_K": ...},
        "Voc": ..., "Pmax": ...}; ``attrs["note"]``: the note where alpha was not given.

    Raises
    ------
    ConversionError, ValidationError, FloatingPointFault
        For a text of the cell or of a coefficient, with the window's messages.
    ValueError
        For alpha and alpha_percent both given.
    """
    import pandas as _pd

    coefficients = _coefficients(alpha, alpha_percent, Eg, dEgdT, Gref)
    cell = [_start_text(k) if v is None else _ketrano.argument_text(v, k)
            for k, v in zip(_CELL_NAMES, (S, Jo, Jph, Rs, Rsh, n, T))]
    texts = [None if v is None else _ketrano.argument_text(v, k)
             for k, v in coefficients.items()]
    pairs = None if grid is None else [(float(g), float(t)) for g, t in grid]
    document = _ketrano.matrix(cell, texts, pairs)
    if document["error"] is not None:
        error = document["error"]
        raise _ERRORS[error["kind"]](error["message"], error["kind"])
    frame = _pd.DataFrame(document["columns"], columns=list(MATRIX_COLUMNS))
    numbers = [c for c in MATRIX_COLUMNS if c != "error"]
    frame = frame.astype({c: _np.float64 for c in numbers})
    frame.attrs["temperature_coefficients"] = document["temperature_coefficients"]
    frame.attrs["note"] = document["note"]
    return frame


def fit_conditions(frame, by="curve", *, S, Ns=None, Np=None, G="G", T="T", v="V", i="I",
                   Tref=None, Gref=None, Eg=None, dEgdT=None):
    """One fit over curves measured at several irradiances and temperatures, as
    ``ketrano-cli --fit-conditions``: one reference cell (Jo, Jph, Rs, Rsh, n at T_ref and
    G_ref) and alpha, carried to every curve by the De Soto translation.

    Parameters
    ----------
    frame : pandas.DataFrame
        One row per measured point: the curve's id (column ``by``), its irradiance (``G``)
        [W/m^2] and temperature (``T``) [K], voltage (``v``) [V] and current (``i``) [A] in
        either sign convention. A curve's G and T are those of its first row.
    S, Ns, Np : float or str
        The cell area [cm^2], cells in series and strings in parallel (1 when not given).
    Tref, Gref, Eg, dEgdT : float or str, optional
        The reference temperature [K] (298.15) and irradiance [W/m^2] (1000), the band gap
        [eV] (1.121, held) and its relative slope [1/K] (-0.0002677).

    Returns
    -------
    dict
        The fields of ``ketrano-cli --fit-conditions --json``: reference (the seven with T =
        T_ref, alpha, Eg, dEgdT, G_ref), standard_errors, weighting, rmse [A] over every point,
        weighted_rmse, points, iterations, converged, curves (each source, G, T, rmse, points,
        in the frame's order of first appearance) and notes; error (None, or the convergence
        problem of a fit that did not converge).

    Raises
    ------
    ConversionError, ValidationError, FloatingPointFault
        For a text of the given values or of a curve's G or T.
    FitError
        For curves that cannot be fitted.
    """
    from . import FitError

    curves = []
    for key, group in frame.groupby(by, sort=False):
        first = group.iloc[0]
        curves.append((f"{by} {key}", group[v].to_numpy(dtype=float).tolist(),
                       group[i].to_numpy(dtype=float).tolist(),
                       _ketrano.argument_text(first[G], "G"),
                       _ketrano.argument_text(first[T], "T")))
    values = {"S": S, "Ns": Ns, "Np": Np, "G_ref": Gref, "T_ref": Tref, "Eg": Eg,
              "dEgdT": dEgdT}
    given = [None if values[name] is None else _ketrano.argument_text(values[name], name)
             for name in _ketrano.joint_given_names]
    document = _ketrano.fit_conditions(curves, given)
    error = document["error"]
    if error is not None and error["kind"] != "convergence":
        raise _ERRORS.get(error["kind"], FitError)(error["message"], error["kind"])
    return document
