"""No row is lost: a cell or a curve that cannot be computed gets its error in its own row, in
the package's frames and in ketrano.dask, and every other row is computed."""

import io
import math

import dask
import dask.dataframe as dd
import numpy as np
import pandas as pd
import pytest

import ketrano
import ketrano.dask
from conftest import run_batch

# A batch CSV with empty fields among good rows, as a spreadsheet writes it.
CSV_WITH_EMPTY_FIELDS = """S,Jph,T
0.5,0.01,300
,0.02,300
1,,310
2,0.03,
,,
40,0.04,290
"""


def batch_frame(cli, text):
    rows = run_batch(cli, text)
    header = rows[0]
    return pd.DataFrame([row[len(header) - 10:] for row in rows[1:]],
                        columns=header[len(header) - 10:])


# Frames of the CSV as pandas reads it: each marks the empty fields its own way.
READERS = [
    ("read_csv_str", lambda text: pd.read_csv(io.StringIO(text), dtype=str)),  # NaN
    ("none", lambda text: pd.read_csv(io.StringIO(text), dtype=str).astype(object).where(
        lambda f: f.notna(), None)),
    ("string_dtype", lambda text: pd.read_csv(io.StringIO(text), dtype="string")),  # pandas.NA
    ("keep_default_na", lambda text: pd.read_csv(io.StringIO(text), dtype=str,
                                                 keep_default_na=False)),  # ""
]


@pytest.mark.parametrize("name,read", READERS, ids=[r[0] for r in READERS])
def test_missing_texts_get_the_batch_error_of_an_empty_field(cli, name, read):
    expected = batch_frame(cli, CSV_WITH_EMPTY_FIELDS)
    assert expected["error"].ne("").sum() == 4  # the empty fields' rows fail, the others run
    frame = read(CSV_WITH_EMPTY_FIELDS)
    assert frame.isna().to_numpy().sum() == (0 if name == "keep_default_na" else 6)
    frame.index = [7, 3, 5, 11, 2, 13]
    ours = ketrano.figures_frame(frame, texts=True)
    assert ours.index.equals(frame.index)
    texts = ours[[c if c == "error" else c + "_text" for c in expected.columns]]
    assert texts.to_numpy().tolist() == expected.to_numpy().tolist()
    # The same through Dask, two partitions, on the threaded scheduler.
    lazy = ketrano.dask.figures(dd.from_pandas(frame, npartitions=2), texts=True)
    with dask.config.set(scheduler="threads"):
        computed = lazy.compute()
    assert computed.dtypes.to_dict() == lazy._meta.dtypes.to_dict()
    pd.testing.assert_frame_equal(computed, ours.sort_index())  # from_pandas sorts the index


def curve_table(curves, seed):
    """Long table of the measured points of `curves` cells around the default one."""
    rng = np.random.default_rng(seed)
    frames = []
    for curve in range(curves):
        points = ketrano.run(Jo=10 ** rng.uniform(-14, -12), Jph=rng.uniform(0.008, 0.012),
                             Rs=rng.uniform(5, 15), Rsh=10 ** rng.uniform(4, 5)).points
        frames.append(pd.DataFrame({"curve": float(curve), "V": points[:, 0],
                                    "I": points[:, 1]}))
    return pd.concat(frames, ignore_index=True)


def test_a_bad_curve_gets_its_error_and_the_others_are_fitted():
    table = curve_table(50, seed=4)
    bad_point = table.index[table.curve == 17][5]
    table.loc[bad_point, "I"] = np.nan
    table.loc[table.curve == 33, "curve"] = np.nan  # points without a curve id
    unnamed = int(table.curve.isna().sum())
    fitted = ketrano.dask.fit_curves(dd.from_pandas(table, npartitions=4), S=0.5, T=300,
                                     fix={"n": 1})
    with dask.config.set(scheduler="threads"):
        result = fitted.compute()
    assert result.dtypes.to_dict() == fitted._meta.dtypes.to_dict()
    assert len(result) == 50 and result.curve.isna().sum() == 1
    by_id = result.set_index("curve")
    assert sorted(by_id.index.dropna()) == [c for c in range(50) if c != 33]
    offset = list(table.index[table.curve == 17]).index(bad_point)
    assert by_id.loc[17, "error"] == f"v and i: point {offset} is not finite"
    assert math.isnan(by_id.loc[17, "Jo"]) and not by_id.loc[17, "converged"]
    assert by_id.loc[np.nan, "error"] == ketrano.dask.NO_CURVE_ID
    assert by_id.loc[np.nan, "points"] == unnamed
    good = by_id.drop([17, np.nan])
    assert good["error"].eq("").all() and good["converged"].all()
    local = ketrano.fit(table.V[table.curve == 12], table.I[table.curve == 12], 0.5, 300,
                        fix={"n": 1})
    assert by_id.loc[12, "Jph"] == local["parameters"]["Jph"]


def test_an_infinite_shunt_stays_a_float_in_the_fit_columns():
    # A curve whose fit with Rs and Jph held finds no shunt: Rsh is inf.
    from test_module import RTC_I, RTC_V

    table = pd.DataFrame({"curve": ["a"] * len(RTC_V) + ["b"] * len(RTC_V),
                          "V": RTC_V * 2, "I": RTC_I * 2})
    with dask.config.set(scheduler="threads"):
        result = ketrano.dask.fit_curves(dd.from_pandas(table, npartitions=1), S=1, T=306.15,
                                         fix={"Rs": 0, "Jph": 0.76}).compute()
    assert all(result[c].dtype == np.float64 for c in ketrano.dask._FITTED + ["rmse"])
    assert result["Rsh"].tolist() == [math.inf, math.inf]
    single = ketrano.fit(RTC_V, RTC_I, 1, 306.15, fix={"Rs": 0, "Jph": 0.76})
    assert single["parameters"]["Rsh"] == math.inf
    assert single["standard_errors"]["Rsh"] == math.inf


def test_dask_takes_modules_and_the_two_diode_model():
    # A frame with a column beyond the window's fields: the exact columns come with it, in the
    # meta as in every partition.
    cells = pd.DataFrame({"S": [156.0, 156.0, 0.5], "Ns": [72, 1, 2.5]})
    lazy = ketrano.dask.figures(dd.from_pandas(cells, npartitions=2))
    with dask.config.set(scheduler="threads"):
        computed = lazy.compute()
    assert list(lazy._meta.columns) == list(computed.columns)
    assert "Voc_exact" in computed.columns
    pd.testing.assert_frame_equal(computed, ketrano.figures_frame(cells))
    # Curves of a module, each with its own count of cells, fitted with two diodes.
    from test_module import RTC_I, RTC_V

    table = pd.DataFrame({"curve": ["cell"] * len(RTC_V) + ["pair"] * len(RTC_V),
                          "V": RTC_V + [2 * v for v in RTC_V], "I": RTC_I * 2,
                          "cells": [1] * len(RTC_V) + [2] * len(RTC_V)})
    fitted = ketrano.dask.fit_curves(dd.from_pandas(table, npartitions=1), S=1, T=306.15,
                                     Ns="cells", model="two-diode")
    with dask.config.set(scheduler="threads"):
        result = fitted.compute().set_index("curve")
    assert list(fitted._meta.columns) == ["curve"] + ketrano.dask.fit_columns("two-diode")
    assert ketrano.dask.fit_columns() == ketrano.dask.FIT_COLUMNS
    for curve, cells_ in (("cell", 1), ("pair", 2)):
        rows = table[table.curve == curve]
        single = ketrano.fit(rows.V, rows.I, 1, 306.15, Ns=cells_, model="two-diode")
        for name in ("Jo", "J02", "n", "n2", "Rs", "rmse"):
            value = single["rmse"] if name == "rmse" else single["parameters"][name]
            assert result.loc[curve, name] == value, (curve, name)
    # Two cells in series: the same cell, its resistances twice.
    assert result.loc["pair", "Rs"] == pytest.approx(2 * result.loc["cell", "Rs"], rel=1e-6)
    with pytest.raises(ValueError, match="unknown model"):
        ketrano.dask.fit_columns("three-diode")
