"""The package against ketrano-cli: the same cells give the same points, figures and texts."""

import csv
import io
import json
import math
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


@pytest.mark.parametrize("name,parameters", CELLS, ids=[c[0] for c in CELLS])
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


def test_figures_frame_gives_the_batch_rows(cli):
    # The named cells as texts, then realistic cells, NaN, infinities and negative values as
    # numbers, whose texts the batch gets from field_text.
    texts = {name: [] for name in ketrano.PARAMETER_NAMES}
    for _, parameters in CELLS:
        for name in ketrano.PARAMETER_NAMES:
            texts[name].append(parameters.get(name, ketrano.DEFAULTS[name]))
    numbers = realistic_cells(2000, seed=22)
    odd = [math.nan, math.inf, -math.inf, -1.0, -0.0, 0.0, 5e-324, 1e308]
    for k, value in enumerate(odd):
        numbers[ketrano.PARAMETER_NAMES[k % 7]][k] = value
    frame_texts = pd.DataFrame(texts)
    frame_numbers = pd.DataFrame(numbers)
    for frame, exact in ((frame_texts, True), (frame_numbers, False)):
        batch_input = frame if frame is frame_texts else frame.applymap(ketrano.field_text)
        rows = run_batch(cli, batch_csv({c: batch_input[c] for c in frame.columns}),
                         *(["--exact"] if exact else []))
        header, rows = rows[0], rows[1:]
        ours = ketrano.figures_frame(frame, exact=exact)
        assert header == list(frame.columns) + list(ours.columns)
        assert len(rows) == len(ours)
        for k, row in enumerate(rows):
            assert list(ours.iloc[k]) == row[7:], f"row {k}: {row[:7]}"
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
], ids=["shapes", "none", "complex", "dict", "mixed", "datetime", "threads"])
def test_figures_refuse_bad_arguments_with_exceptions(arguments, error):
    with pytest.raises(error):
        ketrano.figures(**arguments)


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
    assert ours == expected
    assert ours["converged"] and abs(ours["parameters"]["n"] - 1) < 1e-2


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
