"""The conditions of a cell's figures in the package: the irradiance G that eta is referred to,
broadcast as any parameter, against ketrano-cli's batch."""

import numpy as np
import pandas as pd
import pytest

import ketrano
from conftest import run_batch

#: A cell whose sweep gives every figure.
CELL = {"S": 4.0, "Jph": 0.035, "Rs": 0.5}


def test_G_broadcasts_and_changes_eta_alone(cli):
    g = np.array([1000.0, 500.0, 250.0])
    out = ketrano.figures(**CELL, G=g)
    assert set(out) == set(ketrano.FIGURE_NAMES) | set(ketrano.EXACT_FIGURE_NAMES) | {"error"}
    # eta is referred to G: at G/2 twice, to the last bit (G / 10^4 W/cm^2 is exact here).
    assert out["eta_exact"][1] == 2 * out["eta_exact"][0]
    assert out["eta_exact"][2] == 4 * out["eta_exact"][0]
    for name in ketrano.EXACT_FIGURE_NAMES:
        if name != "eta_exact":
            assert out[name][1] == out[name][0] == out[name][2], name
    # The sweep's figures at 1000 W/m^2 only; another G takes the exact road alone.
    assert not np.isnan(out["Voc"][0]) and np.isnan(out["Voc"][1:]).all()
    assert out["error"][0] == ""
    assert out["error"][1].startswith("G is given: the stepping sweep's eta is at 1000 W/m^2")
    # The batch's rows for the same cells.
    rows = run_batch(cli, "S,Jph,Rs,G\n4,0.035,0.5,1000\n4,0.035,0.5,500\n4,0.035,0.5,250\n")
    frame = ketrano.figures_frame(pd.DataFrame({**{k: [v] * 3 for k, v in CELL.items()}, "G": g}),
                                  texts=True)
    for r, row in enumerate(rows[1:]):
        header = rows[0]
        for column in ketrano.EXACT_FIGURE_NAMES:
            assert frame[column + "_text"].iloc[r] == row[header.index(column)], column
        assert frame["error"].iloc[r] == row[header.index("error")]


def test_G_refused_with_the_runs_words():
    with pytest.raises(ketrano.ValidationError, match="G エラー"):
        ketrano.run(G=0)
    with pytest.raises(ketrano.ConversionError):
        ketrano.run(G="bright")
    run = ketrano.run(**CELL, G=500)
    assert run.parameters["G"] == 500 and run.note.startswith("G is given")


def cli_json(cli, *arguments):
    import json
    import subprocess
    done = subprocess.run([cli, "--json", *arguments], capture_output=True, timeout=60)
    return json.loads(done.stdout)


def test_translate_broadcasts_as_ketrano_cli_translates(cli):
    g = np.array([[1100.0], [400.0]])
    t = np.array([288.15, 323.15, 348.15])
    out = ketrano.translate(**CELL, at_G=g, at_T=t, alpha_percent=0.05, Eg=1.12)
    assert out["Voc_exact"].shape == (2, 3)
    for r, gr in enumerate(g[:, 0]):
        for c, tc in enumerate(t):
            expected = cli_json(cli, "--S", "4", "--Jph", "0.035", "--Rs", "0.5",
                                "--at", f"G={gr!r},T={tc!r}", "--alpha-percent", "0.05",
                                "--Eg", "1.12")
            assert expected["error"] is None
            for name, value in expected["parameters"].items():
                assert out[name][r, c] == value, name
            for name, figure in expected["exact"].items():
                assert out[name + "_exact"][r, c] == figure["value"], name
            assert out["error"][r, c] == ""
    # Without T the reference cell is at the standard test temperature, as in ketrano-cli.
    assert ketrano.translate(at_G=1000.0)["T"] == 298.15
    # A point the translation refuses, and a cell the window's rules refuse, keep their places.
    bad = ketrano.translate(n=np.array([1.0, 0.0]), at_G=np.array([-1.0, 500.0]))
    assert bad["error"][0] == "the irradiance G must be positive and finite"
    assert bad["error"][1].strip() == "n エラー"
    assert np.isnan(bad["eta_exact"]).all()
    with pytest.raises(ValueError, match="cannot both be given"):
        ketrano.translate(alpha=1e-5, alpha_percent=0.05)


def test_translate_and_matrix_take_the_tables_keywords():
    import inspect
    for function in (ketrano.translate, ketrano.matrix):
        keywords = [name for name, p in inspect.signature(function).parameters.items()
                    if p.kind == inspect.Parameter.KEYWORD_ONLY]
        assert set(ketrano.COEFFICIENT_NAMES) <= set(keywords)
    keywords = inspect.signature(ketrano.translate).parameters
    assert set(ketrano.TARGET_NAMES) <= set(keywords)
    assert list(keywords)[:7] == list(ketrano.PARAMETER_NAMES[:7])


def test_matrix_is_ketrano_clis(cli):
    frame = ketrano.matrix(**CELL, T=298.15, alpha_percent=0.05)
    expected = cli_json(cli, "--matrix", "--S", "4", "--Jph", "0.035", "--Rs", "0.5",
                        "--T", "298.15", "--alpha-percent", "0.05")
    assert list(frame.columns) == list(ketrano.MATRIX_COLUMNS)
    assert len(frame) == len(expected["points"]) == 22
    for r, point in enumerate(expected["points"]):
        assert frame["G"].iloc[r] == point["G"] and frame["T"].iloc[r] == point["T"]
        for name, value in point["exact"].items():
            assert frame[name].iloc[r] == value, name
        assert frame["eta_relative"].iloc[r] == point["eta_relative"]
        # eta is Pmax over the light on S at the point's G: [%] of W / (W/m^2 1e-4 cm^2).
        assert frame["eta"].iloc[r] == pytest.approx(
            100 * frame["Pmax"].iloc[r] / (frame["G"].iloc[r] * 1e-4 * 4), rel=1e-13)
    assert frame.attrs["temperature_coefficients"] == expected["temperature_coefficients"]
    assert frame.attrs["temperature_coefficients"]["Isc"]["percent_per_K"] == pytest.approx(
        0.05, rel=1e-4)
    assert frame.attrs["note"] is None
    given = ketrano.matrix(**CELL, grid=[(1000, 298.15), (500, 320)])
    assert list(given["G"]) == [1000, 500] and given.attrs["note"].startswith("alpha is not given")
    with pytest.raises(ketrano.ValidationError):
        ketrano.matrix(Rs=-1)
    with pytest.raises(ketrano.ConversionError):
        ketrano.matrix(Eg="silicon")


def test_fit_conditions_is_ketrano_clis(cli, tmp_path):
    import pathlib
    data = pathlib.Path(__file__).resolve().parents[2] / "tests" / "data"
    frame = pd.read_csv(data / "joint_fit_curves.csv", comment="#")
    frame = frame.rename(columns={"G_W_m2": "G", "T_K": "T", "voltage_V": "V", "current_A": "I"})
    ours = ketrano.fit_conditions(frame, by="curve", S=100, Ns=36)
    path = tmp_path / "long.csv"
    frame.to_csv(path, index=False)
    expected = cli_json(cli, "--fit-conditions", str(path), "--S", "100", "--Ns", "36")
    assert ours["error"] is None and expected["error"] is None
    assert ours["reference"] == expected["reference"]
    assert ours["standard_errors"] == expected["standard_errors"]
    assert ours["rmse"] == expected["rmse"] and ours["converged"]
    assert [c["rmse"] for c in ours["curves"]] == [c["rmse"] for c in expected["curves"]]
    assert [c["G"] for c in ours["curves"]] == [c["G"] for c in expected["curves"]]
    assert ours["notes"] == ["weighting: each curve's residuals divided by its largest |I|"]
    with pytest.raises(ketrano.FitError, match="S must be positive and finite"):
        ketrano.fit_conditions(frame, S=0)
    with pytest.raises(ketrano.ConversionError):
        ketrano.fit_conditions(frame, S="area")
