"""The exact road alone: exact_figures beside figures(exact=True), and current and voltage
against 40-digit references (tests/data), each other and themselves."""

import csv
import os

import numpy as np
import pandas as pd
import pytest

import ketrano
from conftest import realistic_cells

DATA = os.path.join(os.path.dirname(__file__), "..", "..", "tests", "data")
EPS = np.finfo(float).eps


def reference_rows(name):
    """The rows of a reference file of tests/data, its '#' lines skipped."""
    with open(os.path.join(DATA, name), newline="") as f:
        return list(csv.DictReader(line for line in f if not line.startswith("#")))


def test_exact_figures_are_the_batchs_exact_columns_bit_for_bit():
    cells = realistic_cells(3000, seed=11)
    ours = ketrano.exact_figures(**cells)
    theirs = ketrano.figures(**cells, exact=True)
    compared = np.isfinite(theirs["Voc_exact"])
    assert compared.sum() > 2900
    for name in ("Voc", "Isc", "Pmax", "FF", "eta", "Vmp", "Imp"):
        np.testing.assert_array_equal(ours[name][compared], theirs[name + "_exact"][compared],
                                      err_msg=name)
    assert (ours["error"][compared] == "").all()
    # The slopes are dV/dI at Voc and at 0 V: a difference quotient of the curve agrees, to the
    # rounding of the currents over the step (Iph Rsh reaches 1e6 V) and its curvature.
    for figure, voltage in (("Roc", ours["Voc"]), ("Rsc", np.zeros(3000))):
        h = 1e-6
        slope = (ketrano.current(voltage + h, **cells) - ketrano.current(voltage - h, **cells))
        np.testing.assert_allclose(ours[figure][compared], (2 * h / slope)[compared], rtol=1e-3)


@pytest.mark.parametrize("shapes, result", [
    ({"S": (4,)}, (4,)),
    ({"S": (4, 1), "Jph": (3,)}, (4, 3)),
    ({"Ns": (2, 1, 1), "T": (5, 1), "J02": (1,)}, (2, 5, 1)),
    ({}, ()),
    ({"n": (0,)}, (0,)),
], ids=["one_column", "outer_product", "three_axes", "scalars", "empty"])
def test_exact_figures_broadcast_as_numpy_does(shapes, result):
    rng = np.random.default_rng(3)
    base = {"S": 100.0, "Jo": 1e-12, "Jph": 0.035, "Rs": 0.004, "Rsh": 500.0, "n": 1.2,
            "T": 300.0, "J02": 1e-9, "n2": 2.0, "Ns": 1.0, "Np": 1.0}
    def varied(name, shape):  # counts of cells and strings stay whole numbers
        if name in ("Ns", "Np"):
            return rng.integers(1, 4, shape).astype(float)
        return base[name] * rng.uniform(1, 1.5, shape)
    given = {**base, **{name: varied(name, shape) for name, shape in shapes.items()}}
    out = ketrano.exact_figures(**given)
    assert set(out) == set(ketrano.EXACT_ONLY_FIGURE_NAMES) | {"error"}
    arrays = np.broadcast_arrays(*(np.asarray(given[k]) for k in base))
    for index in np.ndindex(result):
        one = ketrano.exact_figures(**{k: float(a[index]) for k, a in zip(base, arrays)})
        for name in ketrano.EXACT_ONLY_FIGURE_NAMES:
            assert out[name].shape == result
            assert out[name][index] == one[name], (name, index)


def test_exact_figures_keep_a_pandas_index():
    index = pd.Index(["a", "b", "c"], name="cell")
    out = ketrano.exact_figures(S=pd.Series([1.0, 100.0, 243.0], index=index), Jph=0.04)
    assert isinstance(out["Voc"], pd.Series) and out["Voc"].index.equals(index)
    assert isinstance(out["error"], pd.Series) and list(out["error"]) == ["", "", ""]


@pytest.mark.parametrize("row, value, message", [
    ("Jph", 0.0, "Jph: must be positive and finite"),
    ("S", np.nan, "S: must be positive and finite"),
    ("Rsh", 0.0, "Rsh: must be positive"),
    ("Rs", -1e-3, "Rs: must be zero or positive, and finite"),
    ("J02", np.inf, "J02: must be zero or positive, and finite"),
    ("Np", 0.5, "Np: must be a whole number of at least 1"),
    ("Jo", 1e300, "no exact figures: the cell generates no power whose figures the double "
                  "range holds"),
], ids=["dark", "area_not_a_number", "no_shunt_resistance", "negative_series_resistance",
        "infinite_second_diode", "half_a_string", "beyond_the_double_range"])
def test_exact_figures_name_each_cells_error(row, value, message):
    out = ketrano.exact_figures(**{row: np.array([value, ketrano.exact._START_VALUES[row]])})
    assert list(out["error"]) == [message, ""]
    assert np.isnan(out["Voc"][0]) and np.isfinite(out["Voc"][1])


def test_n2_counts_only_with_a_second_diode():
    out = ketrano.exact_figures(n2=0.0, J02=np.array([0.0, 1e-9]))
    assert list(out["error"]) == ["", "n2: must be positive and finite"]


def test_current_matches_the_40_digit_references():
    rows = reference_rows("exact_curve_points.csv")
    cells = {k: np.array([float(r[k]) for r in rows]) for k in ketrano.PARAMETER_NAMES if k in rows[0]}
    voltage = np.array([float(r["V"]) for r in rows])
    reference = np.array([float(r["I"]) for r in rows])
    assert len(rows) >= 1000
    ours = ketrano.current(voltage, **cells)
    scale = np.maximum(np.abs(reference), cells["Jph"] * cells["S"])
    assert np.max(np.abs(ours - reference) / scale) < 1e-13


def test_current_of_modules_and_second_diodes_matches_the_references():
    rows = reference_rows("two_diode_currents.csv")
    # G refers eta alone: the currents do not take it, and the file has no column of it.
    names = [k for k in ketrano.EXACT_PARAMETER_NAMES if k != "G"]
    cells = {k: np.array([float(r[k]) for r in rows]) for k in names}
    reference = np.array([float(r["current_A"]) for r in rows])
    ours = ketrano.current(np.array([float(r["voltage_V"]) for r in rows]), **cells)
    scale = np.maximum(np.abs(reference), cells["Jph"] * cells["S"] * cells["Np"])
    assert np.count_nonzero(cells["Ns"] > 1) > 20 and np.all(cells["J02"] > 0)
    assert np.max(np.abs(ours - reference) / scale) < 1e-12


def test_voltage_inverts_current():
    cells = realistic_cells(2000, seed=5)
    voc = ketrano.exact_figures(**cells)["Voc"]
    rng = np.random.default_rng(6)
    voltage = np.concatenate([rng.uniform(-5, 5, 2000), voc * rng.uniform(-0.2, 1.1, 2000)])
    cells = {k: np.tile(v, 2) for k, v in cells.items()}
    current = ketrano.current(voltage, **cells)
    back = ketrano.voltage(current, **cells)
    # |dV/dI| times the current's own rounding, a few units in the last place of its scale.
    h = 1e-7 * np.maximum(1, np.abs(voltage))
    slope = (ketrano.current(voltage + h, **cells) - ketrano.current(voltage - h, **cells)) / (2 * h)
    rounding = 4 * EPS * np.maximum(np.abs(current), cells["Jph"] * cells["S"])
    bound = 1e-12 * np.maximum(1, np.abs(voltage)) + rounding / np.abs(slope)
    assert np.all(np.abs(back - voltage) <= bound)


def test_generator_convention_is_the_other_sign():
    voltage = np.linspace(-0.2, 0.7, 50)
    load = ketrano.current(voltage, S=243, Jph=0.04, Rs=0.004)
    np.testing.assert_array_equal(ketrano.current(voltage, S=243, Jph=0.04, Rs=0.004,
                                                  convention="generator"), -load)
    np.testing.assert_array_equal(ketrano.voltage(-load, S=243, Jph=0.04, Rs=0.004,
                                                  convention="generator"),
                                  ketrano.voltage(load, S=243, Jph=0.04, Rs=0.004))
    with pytest.raises(ValueError, match="convention: 'pvlib' is not one of 'load', 'generator'"):
        ketrano.current(0.5, convention="pvlib")


def test_points_do_not_depend_on_threads_or_on_how_cells_repeat():
    cells = realistic_cells(3000, seed=8)
    rng = np.random.default_rng(9)
    voltage = rng.uniform(-0.5, 0.8, (3000, 7))
    columns = {k: v[:, None] for k, v in cells.items()}  # each cell's curve built once
    grouped = ketrano.current(voltage, **columns, threads=1)
    flat = ketrano.current(voltage.T.ravel(),
                           **{k: np.tile(v, 7) for k, v in cells.items()}, threads=1)
    np.testing.assert_array_equal(grouped, flat.reshape(7, 3000).T)
    for threads in (0, 3):
        np.testing.assert_array_equal(ketrano.current(voltage, **columns, threads=threads),
                                      grouped)
        assert np.array_equal(ketrano.exact_figures(**cells, threads=threads)["Pmax"],
                              ketrano.exact_figures(**cells, threads=1)["Pmax"])


def test_points_keep_a_pandas_index_and_mark_cells_without_a_curve():
    voltage = pd.Series([0.0, 0.3, 0.6], index=[10, 20, 30])
    out = ketrano.current(voltage, Jph=np.array([0.01, 0.0, np.nan]))
    assert isinstance(out, pd.Series) and list(out.index) == [10, 20, 30]
    assert np.isfinite(out.iloc[0]) and np.isfinite(out.iloc[1]) and np.isnan(out.iloc[2])
    assert np.isnan(ketrano.voltage(-0.001, J02=1e-9))  # no voltage at a current with two diodes


@pytest.mark.parametrize("call", [
    lambda: ketrano.exact_figures(S="243"),
    lambda: ketrano.current(["0.5"]),
    lambda: ketrano.voltage(0, Jph=1j),
], ids=["text", "texts", "complex"])
def test_exact_road_takes_numbers_only(call):
    with pytest.raises(TypeError, match="numbers are needed"):
        call()
