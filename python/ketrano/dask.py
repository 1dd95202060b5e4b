"""Ketrano over Dask collections, on whatever client is current: a ``LocalCluster``, or a
scheduler and workers on many machines (``Client("tcp://scheduler:8786")``). Every worker needs
the package ``ketrano`` importable.

Functions
---------
figures(ddf, exact=False, texts=False)
    ``ketrano.figures_frame`` on every partition of a Dask DataFrame of cells.
fit_curves(ddf, by="curve", S=..., T=..., v="V", i="I", fix=None, Ns=None, Np=None,
           model="one-diode", free=None)
    ``ketrano.fit_curves`` on every partition of a long table of measured points.
"""

import numpy as _np
import pandas as _pd

import ketrano as _ketrano

__all__ = ["figures", "fit_curves", "fit_columns", "FIT_COLUMNS", "NO_CURVE_ID"]


def figures(ddf, *, exact=False, texts=False):
    """The batch of a Dask DataFrame, partition by partition.

    Parameters
    ----------
    ddf : dask.dataframe.DataFrame
        Columns among {units},
        numbers or texts (see ``ketrano.figures_frame``).
    exact : bool
        Add the columns Voc_exact ... Imp_exact; a column J02, n2, Ns or Np adds them anyway.
    texts : bool
        Add each figure's text as the batch CSV holds it, as ``<name>_text``.

    Returns
    -------
    dask.dataframe.DataFrame
        ddf's index and divisions, the columns of ``ketrano.figures_frame``: Voc, Isc, Pmax, FF,
        eta, Roc, Rsc, Vmp, Imp as float64, error (str), then the exact and the text columns
        asked for. A row that cannot be computed holds its error; every row is kept. Each
        partition runs on all of its worker's cores (a worker with several threads shares them).
    """
    names = _ketrano._frame_columns(_ketrano._frame_exact(exact, ddf.columns), texts)
    meta = _pd.DataFrame({name: _pd.Series([], dtype=object if name == "error" or
                                           name.endswith("_text") else _np.float64)
                          for name in names}, index=ddf._meta.index)
    return ddf.map_partitions(_ketrano.figures_frame, exact=exact, texts=texts, meta=meta,
                              enforce_metadata=False)


figures.__doc__ = _ketrano._filled(figures.__doc__, units=_ketrano._units())

def _fitted(model):
    """The parameters a model fits, in table order; ValueError for an unknown model."""
    if model not in _ketrano._MODELS:
        raise ValueError(f"model: unknown model {model!r} "
                         f"(expected {', '.join(_ketrano.MODEL_NAMES)})")
    return list(_ketrano._MODELS[model])


def fit_columns(model="one-diode"):
    """The columns of fit_curves' result after the curve id for a model: the parameters it fits
    (Jo [A/cm^2], Jph [A/cm^2], Rs [ohm], Rsh [ohm], n [1], and for the two-diode model J02
    [A/cm^2] and n2 [1]); rmse [A]; the number of points; whether it converged; error (the
    message of a fit that failed or did not converge, else empty)."""
    return _fitted(model) + ["rmse", "points", "converged", "error"]


#: The parameters the one-diode model fits: Jo, Jph, Rs, Rsh, n.
_FITTED = _fitted("one-diode")

#: The columns of fit_curves' result after the curve id for the one-diode model: Jo, Jph, Rs,
#: Rsh, n, rmse, points, converged, error (see fit_columns).
FIT_COLUMNS = fit_columns()


#: The error of the points whose curve id is missing (NaN, None): no curve to fit them as.
NO_CURVE_ID = _ketrano.NO_CURVE_ID


def _fit_partition(frame, by, given, v, i, options):
    """The partition's curves fitted in process on the worker's cores (ketrano.fit_curves), as
    fit_columns(options["model"]) holds them, sorted by id (a missing id last)."""
    fits = _ketrano.fit_curves(frame, by, v=v, i=i, **given, **options)
    sizes = frame[by].value_counts(dropna=False, sort=False)
    fitted = _fitted(options["model"])
    out = fits[[by] + fitted + ["rmse"]].copy()
    # The points of a curve without a fit: all it was given.
    out["points"] = [int(sizes[key]) if not _pd.isna(key) else int(frame[by].isna().sum())
                     for key in fits[by]]
    out["converged"] = fits["error"].eq("").to_numpy()
    out["error"] = fits["error"].to_numpy(dtype=object)
    out = out.sort_values(by, na_position="last", kind="stable", ignore_index=True)
    return out.astype({**dict.fromkeys(fitted + ["rmse"], _np.float64), "points": "int64",
                       "converged": bool, "error": object})


def fit_curves(ddf, by="curve", *, S, T, v="V", i="I", fix=None, Ns=None, Np=None,
               model="one-diode", free=None):
    """Fits every curve of a long table: one row per measured point, a column naming the curve.

    Parameters
    ----------
    ddf : dask.dataframe.DataFrame
        The points: the column ``by`` (curve id), voltage ``v`` [V], current ``i`` [A].
    by : str
        The column of curve ids.
    S : float, str
        Cell area [cm^2], or the name of a column holding each curve's.
    T : float, str
        Temperature [K], or the name of a column holding each curve's.
    v, i : str
        The columns of voltage [V] and current [A] (either sign convention).
    fix : dict, optional
        Parameters held at given values, as ``ketrano.fit`` takes them.
    Ns, Np : float, str, optional
        Cells in series and strings in parallel of a module (1 when not given), or the name of
        a column holding each curve's.
    model : str
        The model, as ``ketrano.fit`` takes it.
    free : iterable of str, optional
        Parameters the model holds unless freed, as ``ketrano.fit`` takes them.

    Returns
    -------
    dask.dataframe.DataFrame
        One row per curve, sorted by id within each partition: ``by``, then fit_columns(model).
        Every curve keeps its row: one that cannot be fitted (a point that is not finite, too
        few points, a bad S or T) gets its error and NaNs, and the others go on; the points
        without a curve id (NaN, None) get one row of their own, with the id missing and the
        error NO_CURVE_ID. Each partition is fitted in process on all of its worker's cores.
    """
    fitted = _fitted(model)
    given = {"S": S, "T": T, "Ns": Ns, "Np": Np}
    options = {"fix": fix, "model": model, "free": None if free is None else list(free)}
    # Every curve's points in one partition: shuffled on the id unless they are already.
    points = ddf.shuffle(by) if ddf.npartitions > 1 else ddf
    meta = _pd.DataFrame({by: _pd.Series([], dtype=ddf._meta[by].dtype),
                          **{c: _pd.Series([], dtype=float) for c in fitted + ["rmse"]},
                          "points": _pd.Series([], dtype="int64"),
                          "converged": _pd.Series([], dtype=bool),
                          "error": _pd.Series([], dtype=object)})
    return points.map_partitions(_fit_partition, by, given, v, i, options, meta=meta,
                                 enforce_metadata=False)
