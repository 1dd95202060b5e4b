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
