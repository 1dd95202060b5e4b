"""Measured curves as files hold them, and many curves fitted at once (part of ``ketrano``)."""

from dataclasses import dataclass as _dataclass

import numpy as _np

from . import FitError, _ketrano, _thread_count

__all__ = ["Curve", "read_curve", "fit_curves", "fit_curve_columns", "NO_CURVE_ID"]

#: The error of the points whose curve id is missing (NaN, None): no curve to fit them as.
NO_CURVE_ID = "no curve id: these points belong to no curve"


@_dataclass(frozen=True)
class Curve:
    """A measured curve as the reader read it (``formats/measured_curve.h``, the reader of
    ``ketrano-cli --fit`` and the window)."""

    name: str  # the file's name, with the curve's label among the file's curves: "a.txt (forward)"
    v: _np.ndarray  # voltages [V]
    i: _np.ndarray  # currents [A] in Ketrano's convention (negative while the cell delivers
    # power); [A/cm^2] where per_area, which a fit multiplies by S
    sign: str  # the convention the file wrote: "generator" or "load"
    per_area: bool
    dark: bool  # no power delivered beyond noise: a fit holds Jph at 0 unless freed
    reaches_open_circuit: bool  # False for a sweep that stops before Voc
    S: str  # the texts a curve column's S, T and G [W/m^2] columns gave it, else None
    T: str
    G: str
    notes: tuple  # what the reader notes of the curve and its file, one line each


def read_curve(path, *, columns=None, units=None, decimal_comma=False, curve_column=None,
               frame=False):
    """Reads the measured curves of a file as ``ketrano-cli --fit`` reads them.

    Parameters
    ----------
    path : str or os.PathLike
        The file: columns of voltage and current in any of the layouts the reader takes (see
        docs/fitting.md: headers, units, separators, decimal commas, scans, curve columns).
    columns : str, optional
        The voltage's and the current's columns by number from 1 or by heading, "2,3" or
        "Vd,Id" (``--columns``).
    units : str, optional
        Their units, one or both: "mV,mA", "V,mA/cm2", "mA" (``--units``).
    decimal_comma : bool
        A comma is the decimal mark on every line (``--decimal-comma``).
    curve_column : str, optional
        The column naming each row's curve, by number or heading (``--curve-column``).
    frame : bool
        Return a pandas DataFrame of the points, as ``fit_curves`` takes them.

    Returns
    -------
    Curve, list of Curve, or pandas.DataFrame
        The file's one curve; a list of its curves where it holds several (scans, blocks, names
        in the curve column), in the file's order. With ``frame``, a DataFrame of one row per
        point with the columns curve (its name), V [V], I [A] (Ketrano's convention, A/cm^2 for a
        curve per area, marked in a column per_area where there is one) and S, T, G where the
        curve column gave them, the notes in ``attrs["notes"]``.

    Raises
    ------
    FitError
        For a file the reader refuses, with its message (``curve.txt:12: not two numbers:
        ...``), kind "input".
    ValueError
        For options it cannot read (an unknown unit, a malformed column choice).
    OSError
        For a file that cannot be read.
    """
    with open(path, "rb") as file:
        text = file.read()
    name = str(path)
    read = _ketrano.read_curves(text, name, columns, units, bool(decimal_comma), curve_column)
    refused = next((c["refusal"] for c in read if c["refusal"] is not None), None)
    if refused is not None:
        raise FitError(refused, "input")
    curves = [Curve(name=c["name"], v=c["v"], i=c["i"], sign=c["sign"], per_area=c["per_area"],
                    dark=c["dark"], reaches_open_circuit=c["reaches_open_circuit"], S=c["S"],
                    T=c["T"], G=c["G"], notes=tuple(c["notes"])) for c in read]
    if frame:
        return _points_frame(curves)
    return curves[0] if len(curves) == 1 else curves


def _points_frame(curves):
    import pandas
    data = {"curve": _np.concatenate([_np.full(len(c.v), c.name, dtype=object)
                                      for c in curves]),
            "V": _np.concatenate([c.v for c in curves]),
            "I": _np.concatenate([c.i for c in curves])}
    if any(c.per_area for c in curves):
        data["per_area"] = _np.concatenate([_np.full(len(c.v), c.per_area) for c in curves])
    for condition in ("S", "T", "G"):
        if any(getattr(c, condition) is not None for c in curves):
            data[condition] = _np.concatenate(
                [_np.full(len(c.v), getattr(c, condition), dtype=object) for c in curves])
    out = pandas.DataFrame(data)
    out.attrs["notes"] = list(dict.fromkeys(n for c in curves for n in c.notes))
    return out


def fit_curve_columns():
    """The columns of fit_curves' result after the curve id: the parameters S, Jo, Jph, Rs, Rsh,
    n, T, J02, n2, Ns, Np, G, the fitted ones' standard errors (Jo_stderr ... n2_stderr),
    rmse [A], points, iterations, the fitted cell's exact figures Voc_exact ... Imp_exact (all
    float64), then error and notes (str): the columns of ``ketrano-cli --fit``'s rows of many
    curves."""
    return list(_ketrano.fit_row_columns) + ["error", "notes"]


def _per_curve(frame, value, order, starts):
    """A given value for every curve: a column's first value in each curve, where ``value``
    names a column of ``frame``; else None (the value is the same for all)."""
    if isinstance(value, str) and value in frame.columns:
        return list(frame[value].to_numpy(dtype=object)[order][starts])
    return None


def fit_curves(frame, by="curve", *, S=None, T=None, G=None, v="V", i="I", fix=None, Ns=None,
               Np=None, model="one-diode", free=None, threads=0):
    """Fits every curve of a table of measured points in this process, on every core.

    The curves are fitted in C++ with the GIL released, each as ``ketrano.fit`` fits its arrays,
    and give the doubles of ``ketrano-cli --fit``'s rows for the same points; Ctrl-C stops them
    within a curve.

    Parameters
    ----------
    frame : pandas.DataFrame
        One row per measured point: the column ``by`` (curve id), voltage ``v`` [V], current
        ``i`` [A] (either sign convention, decided for each curve from its whole curve).
    by : str
        The column of curve ids. Every row of an id belongs to its curve; the curves come in the
        order their ids first appear.
    S, T, Ns, Np : float, str, optional
        Cell area [cm^2], temperature [K], cells in series and strings in parallel, as
        ``ketrano.fit`` takes them (their start values when not given), or the name of a column
        holding each curve's (its first row's value).
    G : float, str, optional
        Irradiance [W/m^2] that eta is referred to (1000 when not given), or a column's name.
    v, i : str
        The columns of voltage and current. A boolean column ``per_area`` (as ``read_curve``
        writes it) marks the curves whose currents are per cm^2 [A/cm^2], multiplied by S.
    fix, model, free
        As ``ketrano.fit`` takes them; ``free`` also takes "Jph", which a dark curve holds at 0.
    threads : int
        Threads to compute on; 0 for one per core.

    Returns
    -------
    pandas.DataFrame
        One row per curve, in the order of its first point: ``by``, then fit_curve_columns(). A
        curve that cannot be fitted (too few points, a point that is not finite, a bad S) or
        does not converge gets its error (and NaNs where there is no fit); the others go on.
        The points without a curve id (NaN, None) get one last row of their own, the id missing
        and the error NO_CURVE_ID.

    Raises
    ------
    ValueError
        For an unknown model, or an unknown parameter to fix or free.
    KeyError
        For a column that is not in the frame.
    KeyboardInterrupt
        On Ctrl-C.
    """
    import pandas
    codes, ids = pandas.factorize(frame[by], sort=False)
    order = _np.argsort(codes, kind="stable")
    order = order[codes[order] >= 0]
    sizes = _np.bincount(codes[codes >= 0], minlength=len(ids))
    offsets = _np.concatenate([[0], _np.cumsum(sizes)]).astype(_np.int64)
    starts = offsets[:-1]  # every id has a point
    voltages = pandas.to_numeric(frame[v], errors="coerce").to_numpy(dtype=float)[order]
    currents = pandas.to_numeric(frame[i], errors="coerce").to_numpy(dtype=float)[order]
    given, per_curve = [], []
    for symbol, value in (("S", S), ("T", T), ("Ns", Ns), ("Np", Np)):
        values = _per_curve(frame, value, order, starts)
        if values is None:
            given.append((symbol, value))
        else:
            per_curve.append((symbol, values))
    irradiance = _per_curve(frame, G, order, starts)
    if irradiance is None and G is not None:
        irradiance = [G] * len(ids)
    per_area = None
    if "per_area" in frame.columns:
        per_area = [bool(x) for x in frame["per_area"].to_numpy()[order][starts]]
    if isinstance(free, str):
        free = [free]
    names = [str(name) for name in ids]
    result = _ketrano.fit_curves(voltages, currents, offsets, names, given, per_curve,
                                 irradiance, per_area, list((fix or {}).items()), str(model),
                                 list(free or ()), _thread_count(threads))
    out = pandas.DataFrame(result["numbers"], columns=result["columns"])
    out.insert(0, by, ids)
    out["error"] = _np.array(result["error"], dtype=object)
    out["notes"] = _np.array(result["notes"], dtype=object)
    if (codes < 0).any():
        # The frame's own missing id (NaN, None), which keeps the column's dtype.
        missing = {by: [frame[by].to_numpy()[codes < 0][0]],
                   **{c: [_np.nan] for c in result["columns"]},
                   "error": [NO_CURVE_ID], "notes": [""]}
        out = pandas.concat([out, pandas.DataFrame(missing)], ignore_index=True)
    return out
