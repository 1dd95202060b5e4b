"""The package against ketrano-cli: the same cells give the same points, figures and texts."""

import csv
import decimal
import inspect
import io
import json
import math
import pathlib
import subprocess
import sys
import threading

import numpy as np
import pandas as pd
import pytest

import ketrano
from conftest import realistic_cells, run_batch

# Named cells that reach each road of a run: (name, parameters as texts).
CELLS = [
    ("default", {}),
    ("dark", {"Jph": "0"}),
    ("range_error_then_invalid", {"Jo": "0", "T": "10"}),
    ("range_error", {"Jph": "1e300"}),
    ("work_limit", {"S": "1.1e78", "Jo": "-8.23e210", "Jph": "0", "Rs": "5.21e258",
                    "Rsh": "7.89e196", "n": "1.75", "T": "9.35e274"}),
    ("negative_Jo", {"Jo": "-1e-13"}),
    ("blank_results", {"Rsh": "1e12"}),
    ("wafer", {"S": "243", "Jo": "1e-12", "Jph": "0.04", "Rs": "0.005", "Rsh": "1000",
               "n": "1.2"}),
    ("conversion", {"Jo": "abc"}),
    ("empty_text", {"S": ""}),
    ("overflow_text", {"T": "1e309"}),
    ("validation", {"n": "3"}),
    ("validation_negative", {"S": "-1"}),
    ("tiny_shunt", {"Rsh": "1e-320"}),
]

# The parameters of one cell, the window's fields; the others (J02, n2, Ns, Np) take the exact
# road.
CELL_NAMES = tuple(row["symbol"] for row in ketrano._ketrano.parameter_table
                   if "form" in row["roads"])

# Cells given the rows beyond the window's fields: modules and second diodes on the exact road
# alone, their rules and texts, and one cell with one diode given them at one cell's values.
EXACT_ROAD_CELLS = [
    ("module_of_72", {"Ns": "72", "S": "156", "Jph": "0.038", "Rs": "0.3", "Rsh": "300"}),
    ("strings_in_parallel", {"Np": "3", "Jph": "0.03"}),
    ("second_diode", {"J02": "1e-9", "n2": "2.2"}),
    ("one_cell_given_its_rows", {"Ns": "1", "Np": "1", "J02": "0", "n2": "3"}),
    ("fraction_of_a_cell", {"Ns": "2.5"}),
    ("form_rule_before_the_count", {"n": "3", "Ns": "2"}),
    ("count_not_a_number", {"Ns": "36 cells"}),
    ("second_diode_without_ideality", {"J02": "1e-9", "n2": "0"}),
]

EXPECTED_ERROR = {"conversion": ketrano.ConversionError, "validation": ketrano.ValidationError,
                  "overflow": ketrano.FloatingPointFault,
                  "zerodivide": ketrano.FloatingPointFault,
                  "invalid": ketrano.FloatingPointFault}


def cli_json(cli, parameters):
    arguments = [cli, "--json", "--exact"]
    for name, text in parameters.items():
        arguments += ["--" + name, text]
    done = subprocess.run(arguments, capture_output=True, timeout=60)
    return json.loads(done.stdout)


@pytest.mark.parametrize("name,parameters", CELLS + EXACT_ROAD_CELLS,
                         ids=[c[0] for c in CELLS + EXACT_ROAD_CELLS])
def test_run_gives_what_ketrano_cli_json_gives(cli, name, parameters):
    expected = cli_json(cli, parameters)
    error = expected["error"]
    if error is None:
        run = ketrano.run(**parameters, exact=True)
    else:
        with pytest.raises(EXPECTED_ERROR[error["kind"]]) as caught:
            ketrano.run(**parameters, exact=True)
        assert caught.value.kind == error["kind"]
        assert caught.value.message == error["message"]
        run = caught.value.run
    assert run.parameters == expected["parameters"]
    assert run.points.shape == (len(expected["points"]), 2)
    assert run.points.tolist() == expected["points"]
    assert run.progress.tolist() == expected["progress"]
    assert run.range_error == expected["range_error"]
    assert run.work_limit == expected["work_limit"]
    for figure, entry in expected["results"].items():
        assert run.figure_texts[figure] == (entry and entry["text"]), figure
        assert run.figures[figure] == (entry and entry["value"]), figure
    if expected["exact"] is None:
        assert run.exact is None
    else:
        assert run.exact == {k: v["value"] for k, v in expected["exact"].items()}
        assert run.exact_texts == {k: v["text"] for k, v in expected["exact"].items()}
    assert run.note == expected.get("note")
    assert len(run.texts) == len(expected["parameters"])


def test_run_of_the_default_cell_shows_voc_066():
    assert ketrano.run().figure_texts["Voc"] == "0.66"


def test_conversion_error_names_the_parameter():
    with pytest.raises(ketrano.ConversionError) as caught:
        ketrano.run(Jph="0,01")
    assert caught.value.parameter == "Jph"
    assert str(caught.value) == "Jph: '0,01' は浮動小数点数ではありません"
    assert isinstance(caught.value, ketrano.Error)


@pytest.mark.parametrize("value", [None.__class__, [1.0], {"S": 1}, 1 + 2j, True, object()],
                         ids=["type", "list", "dict", "complex", "bool", "object"])
def test_run_refuses_what_is_neither_number_nor_text(value):
    with pytest.raises(TypeError):
        ketrano.run(S=value)


def batch_csv(columns):
    out = io.StringIO()
    writer = csv.writer(out, lineterminator="\n")
    writer.writerow(list(columns))
    writer.writerows(zip(*columns.values()))
    return out.getvalue()


def shown_as(value, text):
    """Whether a figure's float is the value the batch's text shows: NaN for an empty or blank
    field, else within the text's rounding ("#0.######", or 15 significant digits from 1e18)."""
    if text.strip() == "":
        return math.isnan(value)
    shown = float(text)  # "INF", "-INF" and "NAN" read as Python reads them
    if math.isnan(shown):
        return math.isnan(value)
    return math.isclose(shown, value, rel_tol=1e-14, abs_tol=0.5e-6 * (1 + 1e-9))


def test_figures_frame_gives_the_batch_rows(cli):
    # The named cells as texts, then realistic cells, NaN, infinities and negative values as
    # numbers, whose texts the batch gets from field_text.
    texts = {name: [] for name in CELL_NAMES}
    for _, parameters in CELLS:
        for name in CELL_NAMES:
            texts[name].append(parameters.get(name, ketrano.DEFAULTS[name]))
    numbers = realistic_cells(2000, seed=22)
    odd = [math.nan, math.inf, -math.inf, -1.0, -0.0, 0.0, 5e-324, 1e308]
    for k, value in enumerate(odd):
        numbers[CELL_NAMES[k % 7]][k] = value
    frame_texts = pd.DataFrame(texts)
    frame_numbers = pd.DataFrame(numbers, index=np.arange(2000) * 3 + 5)
    for frame, exact in ((frame_texts, True), (frame_numbers, False)):
        batch_input = frame if frame is frame_texts else frame.applymap(ketrano.field_text)
        rows = run_batch(cli, batch_csv({c: batch_input[c] for c in frame.columns}),
                         *(["--exact"] if exact else []))
        header, rows = rows[0], rows[1:]
        figures = list(ketrano.FIGURE_NAMES) + (list(ketrano.EXACT_FIGURE_NAMES) if exact else [])
        batch_columns = header[7:]
        assert batch_columns == list(ketrano.FIGURE_NAMES) + ["error"] + figures[9:]
        text_columns = [name if name == "error" else name + "_text" for name in batch_columns]
        ours = ketrano.figures_frame(frame, exact=exact, texts=True)
        assert list(ours.columns) == batch_columns + [name + "_text" for name in figures]
        assert ours.index.equals(frame.index)
        assert all(ours[name].dtype == np.float64 for name in figures)
        assert len(rows) == len(ours)
        for k, row in enumerate(rows):
            assert list(ours[text_columns].iloc[k]) == row[7:], f"row {k}: {row[:7]}"
            for name in figures:
                assert shown_as(ours[name].iloc[k], ours[name + "_text"].iloc[k]), (k, name)
        # Without texts: the same floats and errors, and no text column.
        plain = ketrano.figures_frame(frame, exact=exact)
        assert list(plain.columns) == batch_columns
        assert plain.equals(ours[batch_columns])
    # The batch's texts hold every kind of row: figures, blanks, errors and the note.
    errors = ketrano.figures_frame(frame_texts)["error"]
    assert errors.str.contains("は浮動小数点数ではありません").sum() == 2
    assert errors.str.contains("work limit").sum() == 1


def test_figures_numbers_are_the_runs():
    cells = realistic_cells(20, seed=5)
    out = ketrano.figures(**cells, exact=True)
    for k in range(20):
        run = ketrano.run(**{name: cells[name][k] for name in cells}, exact=True)
        for name in ketrano.FIGURE_NAMES:
            expected = run.figures[name]
            assert np.array_equal(out[name][k], math.nan if expected is None else expected,
                                  equal_nan=True), name
        for name in ketrano.EXACT_FIGURE_NAMES:
            assert out[name][k] == run.exact[name[:-len("_exact")]]
        assert out["error"][k] == ""


def test_figures_with_the_rows_beyond_the_fields_give_the_batch_rows_and_the_cli_numbers(cli):
    cells = {"S": ["156", "156", "0.5", "0.5", "0.5"], "Jph": ["0.038"] * 2 + ["0.01"] * 3,
             "Ns": ["72", "1", "1", "2.5", "1"], "J02": ["0", "0", "1e-9", "0", "0"]}
    rows = run_batch(cli, batch_csv(cells))
    header, rows = rows[0], rows[1:]
    ours = ketrano.figures(**cells, texts=True)
    # The columns beyond the fields bring the exact figures without exact=True, as the batch.
    names = header[len(cells):]
    assert names == list(ketrano.FIGURE_NAMES) + ["error"] + list(ketrano.EXACT_FIGURE_NAMES)
    for k, row in enumerate(rows):
        texts = [ours[n if n == "error" else n + "_text"][k] for n in names]
        assert texts == row[len(cells):], k
        # Bit for bit the numbers of ketrano-cli's JSON for the same cell.
        expected = cli_json(cli, {name: column[k] for name, column in cells.items()})
        for figure in ketrano.EXACT_FIGURE_NAMES:
            entry = (expected["exact"] or {}).get(figure[:-len("_exact")])
            assert np.array_equal(ours[figure][k], math.nan if entry is None else entry["value"],
                                  equal_nan=True), (k, figure)
        for figure in ketrano.FIGURE_NAMES:
            entry = expected["results"][figure]
            value = math.nan if entry is None or entry["value"] is None else entry["value"]
            assert np.array_equal(ours[figure][k], value, equal_nan=True), (k, figure)
    note = cli_json(cli, {"Ns": "2"})["note"]
    assert list(ours["error"]) == [note, "", note, " Ns エラー　; " + note, ""]
    frame = ketrano.figures_frame(pd.DataFrame(cells))
    assert list(frame.columns) == names
    assert frame["error"].tolist() == [row[len(cells) + 9] for row in rows]


def same(a, b):
    return all(np.array_equal(a[k], b[k], equal_nan=a[k].dtype != object) for k in a) and \
        a.keys() == b.keys()


def test_figures_broadcast_like_numpy():
    S = np.array([[0.5], [2.0], [40.0]])
    Jph = [0.01, 0.02, 0.03, 0.04]
    out = ketrano.figures(S=S, Jph=Jph, T="300", exact=True, texts=True)
    for name, array in out.items():
        assert array.shape == (3, 4), name
    for r in range(3):
        for c in range(4):
            run = ketrano.run(S=S[r, 0], Jph=Jph[c])
            assert out["Voc_text"][r, c] == (run.figure_texts["Voc"] or "")
            for name in ketrano.FIGURE_NAMES:
                expected = run.figures[name]
                assert np.array_equal(out[name][r, c], math.nan if expected is None
                                      else expected, equal_nan=True), name
    scalar = ketrano.figures(S=0.5)
    assert scalar["Voc"].shape == () and scalar["Voc"] == ketrano.run().figures["Voc"]
    assert ketrano.figures(S=np.zeros((0, 3)))["Voc"].shape == (0, 3)
    assert ketrano.figures(S=np.float32(0.5), n=np.int64(1))["Voc"] == scalar["Voc"]


@pytest.mark.parametrize("arguments,error", [
    ({"S": [1.0, 2.0], "T": [300.0, 310.0, 320.0]}, ValueError),
    ({"S": [1.0, None]}, TypeError),
    ({"S": [1 + 1j]}, TypeError),
    ({"S": {"a": 1}}, TypeError),
    ({"S": np.array(["0.5", 1.0], dtype=object)}, TypeError),
    ({"S": np.array(["2020-01-01"], dtype="datetime64[D]")}, TypeError),
    ({"threads": -1}, ValueError),
    ({"threads": 2**32}, ValueError),
    ({"threads": 1.5}, TypeError),
    ({"threads": "2"}, TypeError),
    ({"threads": True}, TypeError),
    ({"S": pd.Series([1.0, 2.0]), "T": pd.Series([300.0, 310.0], index=[1, 0])}, ValueError),
    ({"S": pd.Series([1.0, 2.0, 3.0]), "T": np.array([[300.0], [310.0]])}, ValueError),
    ({"S": pd.DataFrame({"a": [1.0], "b": [2.0]}),
      "T": pd.DataFrame({"a": [300.0], "c": [310.0]})}, ValueError),
], ids=["shapes", "none", "complex", "dict", "mixed", "datetime", "threads", "threads_2_32",
        "threads_float", "threads_text", "threads_bool", "series_indexes_differ",
        "series_broadcast", "frame_columns_differ"])
def test_figures_refuse_bad_arguments_with_exceptions(arguments, error):
    with pytest.raises(error):
        ketrano.figures(**arguments)


def test_threads_take_integers_of_the_whole_range():
    one = ketrano.figures(S=[0.5, 2.0])
    for threads in (np.int64(2), 2**32 - 1):
        assert same(ketrano.figures(S=[0.5, 2.0], threads=threads), one), threads
    with pytest.raises(TypeError, match="threads: an integer is needed, not float"):
        ketrano.figures_frame(pd.DataFrame({"S": [1.0]}), threads=1.5)


def test_figures_keep_the_labels_of_pandas_values():
    index = pd.Index([30, 10, 20], name="cell")
    S = pd.Series([0.5, 2.0, 40.0], index=index)
    out = ketrano.figures(S=S, Jph=[0.01, 0.02, 0.03], T=pd.Series(["300", "310", "x"], index))
    plain = ketrano.figures(S=S.to_numpy(), Jph=[0.01, 0.02, 0.03], T=["300", "310", "x"])
    assert list(out) == list(plain)
    for name, series in out.items():
        assert isinstance(series, pd.Series) and series.index.equals(index), name
        assert series.name == name
        assert np.array_equal(series.to_numpy(), plain[name], equal_nan=name != "error"), name
    assert out["error"][20].startswith("T: ")
    # A frame's columns, unpacked, give Series that go back into it by index.
    cells = pd.DataFrame({"S": [1.0, 2.0], "Jph": [0.04, 0.03]}, index=["b", "a"])
    cells["Voc"] = ketrano.figures(**cells.sort_index())["Voc"]
    assert cells["Voc"].tolist() == [ketrano.run(S=1.0, Jph=0.04).figures["Voc"],
                                     ketrano.run(S=2.0, Jph=0.03).figures["Voc"]]
    # A DataFrame of values gives DataFrames with its index and columns.
    grid = pd.DataFrame({"dark": [0.0, 0.0], "lit": [0.01, 0.04]}, index=[0.5, 1.0])
    S = pd.DataFrame({"dark": grid.index, "lit": grid.index}, index=grid.index)
    frames = ketrano.figures(S=S, Jph=grid)
    assert frames["Isc"].index.equals(grid.index) and frames["Isc"].columns.equals(grid.columns)
    assert frames["Isc"].loc[1.0, "lit"] == ketrano.run(S=1.0, Jph=0.04).figures["Isc"]


# Python integers beyond the double range, which the window has no double for: each is read as
# its digits would be typed, so that it gives ketrano-cli's error for that text.
BEYOND_DOUBLE = [
    ("above_double", "S", 10**400),
    ("below_double", "T", -10**400),
    ("just_above_double", "Rsh", 2**1024),
    ("beyond_extended", "S", 10**5000),
]


@pytest.mark.parametrize("name,parameter,value", BEYOND_DOUBLE, ids=[c[0] for c in BEYOND_DOUBLE])
def test_integers_beyond_the_double_range_are_read_as_typed(cli, name, parameter, value):
    digits = str(decimal.Decimal(value))  # int's own text stops at 4300 digits
    expected = cli_json(cli, {parameter: digits})["error"]
    with pytest.raises(EXPECTED_ERROR[expected["kind"]]) as caught:
        ketrano.run(**{parameter: value})
    assert (caught.value.kind, caught.value.message) == (expected["kind"], expected["message"])
    assert caught.value.run.texts[ketrano.PARAMETER_NAMES.index(parameter)] == digits
    batch = run_batch(cli, f"{parameter}\n{digits}\n")
    for column in ([value], np.array([value], dtype=object)):
        error = ketrano.figures(**{parameter: column})["error"][0]
        assert error == batch[1][-1] and error.startswith(parameter + ": "), error
    v, i = synthetic_curve()
    if parameter in ("S", "T"):
        with pytest.raises(EXPECTED_ERROR[expected["kind"]]):
            ketrano.fit(v, i, **{"S": 0.5, "T": 300, parameter: value})


def test_bad_frames_are_refused():
    with pytest.raises(TypeError):
        ketrano.figures_frame({"S": [1.0]})
    with pytest.raises(ValueError, match="unknown column 'Voc'"):
        ketrano.figures_frame(pd.DataFrame({"Voc": [1.0]}))
    empty = ketrano.figures_frame(pd.DataFrame({"S": []}))
    assert list(empty.columns) == list(ketrano.FIGURE_NAMES) + ["error"] and len(empty) == 0


def test_figures_do_not_depend_on_threads():
    cells = realistic_cells(3000, seed=9)
    one = ketrano.figures(**cells, exact=True, texts=True, threads=1)
    for threads in (2, 3, 7):
        assert same(one, ketrano.figures(**cells, exact=True, texts=True, threads=threads))
    # Two Python threads at once, the GIL released in both.
    results = [None, None]

    def work(k):
        results[k] = ketrano.figures(**cells, exact=True, texts=True)

    threads = [threading.Thread(target=work, args=(k,)) for k in range(2)]
    for t in threads:
        t.start()
    for t in threads:
        t.join(timeout=120)
    assert same(results[0], one) and same(results[1], one)


def synthetic_curve():
    """The default cell's sweep (S 0.5 cm^2, T 300 K, n 1), through its open-circuit voltage."""
    run = ketrano.run()
    return run.points[:, 0], run.points[:, 1]


# What ketrano-cli's JSON writes for the values JSON has no number for.
JSON_NON_FINITE = {"Infinity": math.inf, "-Infinity": -math.inf, "NaN": math.nan}


def as_fit_result(document):
    """ketrano-cli --fit --json's document as ketrano.fit returns it: each number a float, inf
    and nan where the JSON writes "Infinity", "-Infinity" and "NaN"."""
    def number(value):
        if value is None:
            return None
        return JSON_NON_FINITE[value] if isinstance(value, str) else float(value)

    out = dict(document)
    for key in ("parameters", "standard_errors"):
        if out[key] is not None:
            out[key] = {name: number(value) for name, value in out[key].items()}
    if out["rmse"] is not None:
        out["rmse"] = number(out["rmse"])
    for key in ("results", "measured"):
        if out[key] is not None:
            out[key] = {name: figure and {**figure, "value": number(figure["value"])}
                        for name, figure in out[key].items()}
    return out


def assert_same(ours, expected, where="fit"):
    """ours == expected, keys in the same order, a float where expected has one (NaN equal to
    NaN), the same type elsewhere."""
    if isinstance(expected, dict):
        assert isinstance(ours, dict) and list(ours) == list(expected), where
        for key, value in expected.items():
            assert_same(ours[key], value, f"{where}.{key}")
    elif isinstance(expected, list):
        assert isinstance(ours, list) and len(ours) == len(expected), where
        for k, (a, b) in enumerate(zip(ours, expected)):
            assert_same(a, b, f"{where}[{k}]")
    else:
        assert type(ours) is type(expected), (where, ours, expected)
        assert ours == expected or (isinstance(ours, float) and math.isnan(ours)
                                    and math.isnan(expected)), (where, ours, expected)


@pytest.mark.parametrize("fix", [None, {"Rs": 10}, {"n": "1", "Rsh": 50000}],
                         ids=["free", "Rs_fixed", "n_Rsh_fixed"])
def test_fit_gives_what_ketrano_cli_fit_json_gives(cli, tmp_path, fix):
    v, i = synthetic_curve()
    path = tmp_path / "curve.csv"
    path.write_text("".join(f"{a!r},{b!r}\n" for a, b in zip(v, i)))
    arguments = [cli, "--fit", str(path), "--S", "0.5", "--T", "300", "--json"]
    for name, value in (fix or {}).items():
        arguments += ["--fix", f"{name}={value}"]
    expected = json.loads(subprocess.run(arguments, capture_output=True, timeout=120).stdout)
    ours = ketrano.fit(v, i, S=0.5, T="300", fix=fix)
    del expected["source"], ours["source"]
    assert_same(ours, as_fit_result(expected))
    assert ours["converged"] and abs(ours["parameters"]["n"] - 1) < 1e-2


DATA = pathlib.Path(__file__).resolve().parents[2] / "tests" / "data"


def measured(name):
    """A data file's points as ketrano-cli reads them: voltage [V], current [A] in its sign."""
    lines = [line for line in (DATA / name).read_text().splitlines()
             if line and not line.startswith("#")]
    rows = [line.split(",") for line in lines[1:]]  # after the header
    return np.array([float(v) for v, _ in rows]), np.array([float(i) for _, i in rows])


# Fits with the module's rows, the model and its freed and fixed parameters: (name, file, S, T,
# keywords of ketrano.fit, ketrano-cli's options for them).
MODEL_FITS = [
    ("module_of_36", "module_36.csv", "156.25", "298.15", {"Ns": 36},
     ["--Ns", "36"]),
    ("module_as_texts", "module_36.csv", "156.25", "298.15", {"Ns": "36", "Np": "1"},
     ["--Ns", "36", "--Np", "1"]),
    ("module_at_half_light", "module_36.csv", "156.25", "298.15", {"Ns": 36, "G": 500},
     ["--Ns", "36", "--G", "500"]),
    ("two_diodes", "rtc_france.csv", "1", "306.15", {"model": "two-diode"},
     ["--model", "two-diode"]),
    ("two_diodes_n2_freed", "rtc_france.csv", "1", "306.15",
     {"model": "two-diode", "free": ["n2"]}, ["--model", "two-diode", "--free", "n2"]),
    ("two_diodes_J02_fixed", "rtc_france.csv", "1", "306.15",
     {"model": "two-diode", "fix": {"J02": "2e-6"}}, ["--model", "two-diode", "--fix", "J02=2e-6"]),
]


@pytest.mark.parametrize("name,file,S,T,keywords,options", MODEL_FITS,
                         ids=[c[0] for c in MODEL_FITS])
def test_fit_of_modules_and_models_gives_what_ketrano_cli_gives(cli, name, file, S, T, keywords,
                                                                options):
    arguments = [cli, "--fit", str(DATA / file), "--S", S, "--T", T, "--json", *options]
    expected = json.loads(subprocess.run(arguments, capture_output=True, timeout=120).stdout)
    v, i = measured(file)
    ours = ketrano.fit(v, i, S, T, **keywords)
    assert ours["source"] == "<arrays>"
    del expected["source"], ours["source"]
    assert_same(ours, as_fit_result(expected))
    assert ours["error"] is None


def test_fit_refuses_what_the_model_does_not_take():
    v, i = np.array(RTC_V), np.array(RTC_I)
    with pytest.raises(ketrano.FitError, match="the one-diode model has no parameter J02 to fix"):
        ketrano.fit(v, i, 1, 306.15, fix={"J02": 1e-9})
    with pytest.raises(ValueError, match="model: unknown model 'three-diode'"):
        ketrano.fit(v, i, 1, 306.15, model="three-diode")
    with pytest.raises(ValueError, match=r"free: unknown parameter 'Jo' \(expected Jph, n2\)"):
        ketrano.fit(v, i, 1, 306.15, model="two-diode", free=["Jo"])
    with pytest.raises(ketrano.ValidationError, match=" Ns エラー　"):
        ketrano.fit(v, i, 1, 306.15, Ns=1.5)
    with pytest.raises(ketrano.ConversionError, match="'x' は浮動小数点数ではありません"):
        ketrano.fit(v, i, 1, 306.15, Np="x")
    assert ketrano.MODEL_NAMES == ("one-diode", "two-diode")


def test_fit_failures_raise():
    v, i = synthetic_curve()
    with pytest.raises(ketrano.ConversionError, match="'x' は浮動小数点数ではありません"):
        ketrano.fit(v, i, S="x", T=300)
    with pytest.raises(ketrano.ValidationError):
        ketrano.fit(v, i, S=0.5, T=-1)
    with pytest.raises(ketrano.FitError):
        ketrano.fit(v[:3], i[:3], S=0.5, T=300)
    with pytest.raises(ValueError, match="unknown parameter"):
        ketrano.fit(v, i, S=0.5, T=300, fix={"Voc": 1})
    with pytest.raises(ValueError, match="not finite"):
        ketrano.fit(np.append(v, np.nan), np.append(i, 0), S=0.5, T=300)
    with pytest.raises(ketrano.FitError) as caught:
        ketrano.fit(v, np.append(i[:-1], -np.inf), S=0.5, T=300)
    assert caught.value.kind == "input"
    assert caught.value.message == f"v and i: point {len(v) - 1} is not finite"
    for complex_v, complex_i in ((v + 0j, i), (v, list(i + 1e-3j)), (v.astype(complex), i)):
        with pytest.raises(TypeError, match="not complex"):
            ketrano.fit(complex_v, complex_i, S=0.5, T=300)
    with pytest.raises(TypeError):
        ketrano.fit(v, i, S=0.5 + 0j, T=300)
    with pytest.raises(ValueError, match="differ in length"):
        ketrano.fit(v, i[:-1], S=0.5, T=300)
    with pytest.raises(TypeError):
        ketrano.fit(np.ones((3, 3)), i, S=0.5, T=300)


def test_bad_calls_do_not_crash_the_interpreter():
    # Each bad call in a fresh interpreter: a crash would end it with a signal.
    calls = ["ketrano.figures(S=np.ones(3, dtype=object))",
             "ketrano._ketrano.figures([np.ones(2)] * 6)",
             "ketrano._ketrano.figures([np.ones((2, 2))] * 7)",
             "ketrano._ketrano.figures([[b'1'], 1, 2, 3, 4, 5, 6])",
             "ketrano._ketrano.run([1, 2, 3])",
             "ketrano.fit([], [], 1, 300)"]
    for call in calls:
        done = subprocess.run([sys.executable, "-c",
                               f"import numpy as np, ketrano\ntry:\n {call}\n"
                               "except (TypeError, ValueError, ketrano.Error): pass"],
                              capture_output=True, timeout=60)
        assert done.returncode == 0, (call, done.stderr.decode())


# Measured curves as arrays, each with the file ketrano-cli --fit reads for it: (name, voltages,
# currents, S, T, fix). The fits reach a shunt without resistance (Rsh inf), a
# fixed value, and refusals of the texts, of the curve and of the fit.
RTC_V = [-0.2057, -0.1291, -0.0588, 0.0057, 0.0646, 0.1185, 0.1678, 0.2132, 0.2545, 0.2924,
         0.3269, 0.3585, 0.3873, 0.4137, 0.4373, 0.4590, 0.4784, 0.4960, 0.5119, 0.5265,
         0.5398, 0.5521, 0.5633, 0.5736, 0.5833, 0.5900]
RTC_I = [0.7640, 0.7620, 0.7605, 0.7605, 0.7600, 0.7590, 0.7570, 0.7570, 0.7555, 0.7540,
         0.7505, 0.7465, 0.7385, 0.7280, 0.7065, 0.6755, 0.6320, 0.5730, 0.4990, 0.4130,
         0.3165, 0.2120, 0.1035, -0.0100, -0.1230, -0.2100]
FIT_CASES = [
    ("rtc", RTC_V, RTC_I, "1", "306.15", {}),
    ("no_shunt", RTC_V, RTC_I, "1", "306.15", {"Rs": "0", "Jph": "0.76"}),
    ("reversed_load_convention", RTC_V[::-1], [-i for i in RTC_I[::-1]], "1", "306.15", {}),
    ("T_not_a_number", RTC_V, RTC_I, "1", "x", {}),
    ("fixed_outside_the_fit", RTC_V, RTC_I, "1", "306.15", {"Rs": "-1"}),
    ("zero_current_nearest_0V", [0, 0.1, 0.2, 0.3, 0.4], [0, -1, -1, 0.5, 1], "1", "300", {}),
    ("too_few_points_and_bad_S", RTC_V[:3], RTC_I[:3], "abc", "300", {}),
]


@pytest.mark.parametrize("name,v,i,S,T,fix", FIT_CASES, ids=[c[0] for c in FIT_CASES])
def test_fit_of_arrays_gives_what_ketrano_cli_gives_for_their_file(cli, tmp_path, name, v, i, S,
                                                                  T, fix):
    path = tmp_path / "curve.csv"
    path.write_text("".join(f"{a!r},{b!r}\n" for a, b in zip(v, i)))
    arguments = [cli, "--fit", str(path), "--S", S, "--T", T, "--json"]
    for parameter, value in fix.items():
        arguments += ["--fix", f"{parameter}={value}"]
    expected = json.loads(subprocess.run(arguments, capture_output=True, timeout=120).stdout)
    expected_error = expected["error"]
    if expected_error is None or expected_error["kind"] == "convergence":
        ours = ketrano.fit(np.array(v), np.array(i), S, T, fix=fix)
        assert ours["source"] == "<arrays>"
        del expected["source"], ours["source"]
        assert_same(ours, as_fit_result(expected))
        return
    with pytest.raises(ketrano.Error) as caught:
        ketrano.fit(np.array(v), np.array(i), S, T, fix=fix)
    assert caught.value.kind == expected_error["kind"]
    assert caught.value.message == expected_error["message"].replace(str(path), "<arrays>")
    assert caught.value.parameter is None


def test_functions_take_the_parameters_of_the_table(cli):
    # Every row of the table: the cell's seven, then the second diode's, the module's and the
    # irradiance eta is referred to.
    rows = [row for row in ketrano._ketrano.parameter_table if "batch" in row["roads"]]
    names = [row["symbol"] for row in rows]
    assert ketrano.PARAMETER_NAMES == tuple(names)
    assert names[:len(CELL_NAMES)] == list(CELL_NAMES) and len(names) == len(CELL_NAMES) + 5
    assert list(ketrano.DEFAULTS.items()) == [(row["symbol"], row["start_text"]) for row in rows]
    # The start texts are those ketrano-cli runs when given none: the cell's seven in a run of
    # the cell, every row in a run of the exact road alone.
    def cli_parameters(*arguments):
        return json.loads(subprocess.run([cli, "--json", *arguments], capture_output=True,
                                         timeout=60).stdout)["parameters"]
    defaults = {k: float(t) for k, t in ketrano.DEFAULTS.items()}
    assert {k: defaults[k] for k in CELL_NAMES} == cli_parameters()
    assert {**defaults, "Ns": 2.0} == cli_parameters("--Ns", "2")
    keyword = inspect.Parameter.POSITIONAL_OR_KEYWORD
    for function, options in ((ketrano.run, {"exact": False}),
                              (ketrano.figures, {"exact": False, "texts": False, "threads": 0})):
        parameters = inspect.signature(function).parameters
        assert list(parameters) == names + list(options)
        assert all(parameters[n].kind == keyword and parameters[n].default is None
                   for n in names)
        assert {k: parameters[k].default for k in options} == options
        assert all(parameters[k].kind == inspect.Parameter.KEYWORD_ONLY for k in options)
    for row in rows:
        unit = row["ascii_unit"] or "1"
        heading = row["description"].capitalize()
        assert (f'{row["symbol"]} : float or str, optional\n        {heading} [{unit}]; '
                f'default "{row["start_text"]}".') in ketrano.run.__doc__
        assert (f'{row["symbol"]} : array_like, optional\n        {heading} [{unit}].'
                in ketrano.figures.__doc__)
        assert f'{row["symbol"]} [{unit}]' in ketrano.figures_frame.__doc__
    # A parameter given by position lands on its own name.
    before_t = names[:names.index("T")]
    assert ketrano.run(*[ketrano.DEFAULTS[n] for n in before_t], "250").parameters["T"] == 250
    before_np = names[:names.index("Np")]
    assert ketrano.run(*[ketrano.DEFAULTS[n] for n in before_np], "3").parameters["Np"] == 3
    assert ketrano.run(*[ketrano.DEFAULTS[n] for n in names[:-1]], "500").parameters["G"] == 500
    with pytest.raises(TypeError, match="unexpected keyword argument 'Voc'"):
        ketrano.run(Voc=1)
