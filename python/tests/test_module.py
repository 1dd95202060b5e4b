"""The package against ketrano-cli: the same cells give the same points, figures and texts."""

import csv
import inspect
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


# Measured curves as arrays, each with the file ketrano-cli --fit reads for it: (name, voltages,
# currents, S, T, fix). The fits reach a shunt without resistance (the dict's "Infinity"), a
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
        assert list(ours) == list(expected)
        assert ours == expected
        return
    with pytest.raises(ketrano.Error) as caught:
        ketrano.fit(np.array(v), np.array(i), S, T, fix=fix)
    assert caught.value.kind == expected_error["kind"]
    assert caught.value.message == expected_error["message"].replace(str(path), "<arrays>")
    assert caught.value.parameter is None


def test_functions_take_the_parameters_of_the_table(cli):
    rows = [row for row in ketrano._ketrano.parameter_table if "form" in row["roads"]]
    names = [row["symbol"] for row in rows]
    assert ketrano.PARAMETER_NAMES == tuple(names)
    assert list(ketrano.DEFAULTS.items()) == [(row["symbol"], row["start_text"]) for row in rows]
    # The start texts are those ketrano-cli runs when given none.
    default_run = json.loads(subprocess.run([cli, "--json"], capture_output=True,
                                            timeout=60).stdout)
    assert {k: float(t) for k, t in ketrano.DEFAULTS.items()} == default_run["parameters"]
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
    assert ketrano.run(*[ketrano.DEFAULTS[n] for n in names[:-1]], "250").parameters["T"] == 250
    with pytest.raises(TypeError, match="unexpected keyword argument 'Voc'"):
        ketrano.run(Voc=1)
