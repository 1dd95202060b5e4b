"""Measured curves read from files as ketrano-cli reads them (ketrano.read_curve), and many
curves fitted in process on every core (ketrano.fit_curves) to the doubles of ketrano-cli's
rows."""

import io
import math
import os
import subprocess
import threading

import numpy as np
import pandas as pd
import pytest

import ketrano

DATA = os.path.join(os.path.dirname(__file__), "..", "..", "tests", "data", "reader_curves")


def data(name):
    return os.path.join(DATA, name)


def test_read_curve_gives_each_curve_with_its_arrays_and_notes():
    forward, reverse = ketrano.read_curve(data("scans.txt"))
    assert forward.name.endswith("scans.txt (forward)")
    assert reverse.name.endswith("scans.txt (reverse)")
    assert len(forward.v) == len(forward.i) == 26
    assert np.all(np.diff(forward.v) > 0) and np.all(np.diff(reverse.v) < 0)
    assert any("each scan is read as a curve of its own" in n for n in forward.notes)
    frame = ketrano.read_curve(data("scans.txt"), frame=True)
    assert list(frame.columns) == ["curve", "V", "I"] and len(frame) == 52
    assert frame.V.tolist() == list(forward.v) + list(reverse.v)
    assert any("each scan" in n for n in frame.attrs["notes"])

    dark = ketrano.read_curve(data("dark_with_zero.txt"))
    assert dark.dark and dark.reaches_open_circuit
    stops = ketrano.read_curve(data("stops_before_voc.txt"))
    assert not stops.dark and not stops.reaches_open_circuit
    per_area = ketrano.read_curve(data("milliamperes_per_cm2.txt"))
    assert per_area.per_area and per_area.sign == "generator"
    # Ketrano's convention, per cm^2: the current at -0.1 V is -36.0957 mA/cm^2.
    assert per_area.v[0] == -0.1 and per_area.i[0] == pytest.approx(-0.0360957, rel=1e-12)


def test_read_curve_takes_the_readers_options(tmp_path):
    # The file's three columns a, b, c: the voltage in c (mV), the current in a (mA).
    chosen = ketrano.read_curve(data("chosen_columns.txt"), columns="3,1", units="mV,mA")
    assert chosen.v[0] == pytest.approx(-0.1, rel=1e-12)
    with open(data("chosen_columns.txt")) as file:
        first = next(line for line in file if line[:1] in "-0123456789").split()
    assert chosen.i[0] == pytest.approx(-abs(float(first[0])) * 1e-3, rel=1e-12)
    commas = ketrano.read_curve(data("decimal_commas.txt"), decimal_comma=True)
    assert commas.v[0] == -0.1
    with pytest.raises(ValueError):
        ketrano.read_curve(data("scans.txt"), units="furlongs")
    with pytest.raises(ValueError, match="two columns"):
        ketrano.read_curve(data("scans.txt"), columns="1,1")
    refused = tmp_path / "short.csv"
    refused.write_text("V,I\n0,1\n0.5,x\n0.6,-1\n")
    with pytest.raises(ketrano.FitError, match="short.csv:3: not two numbers") as raised:
        ketrano.read_curve(refused)
    assert raised.value.kind == "input"


def test_fit_curves_holds_jph_of_a_dark_curve_unless_freed():
    frame = ketrano.read_curve(data("dark_with_zero.txt"), frame=True)
    held = ketrano.fit_curves(frame, S=4, T=300).iloc[0]
    assert held["Jph"] == 0 and math.isnan(held["Jph_stderr"])
    assert "the curve is dark: Jph is held at 0" in held["notes"]
    freed = ketrano.fit_curves(frame, S=4, T=300, free="Jph").iloc[0]
    assert not math.isnan(freed["Jph_stderr"]) and "is held at 0" not in freed["notes"]
    # ketrano.fit of the same arrays says so in the JSON's "notes", as ketrano-cli does.
    single = ketrano.fit(frame.V, frame.I, 4, 300)
    assert single["parameters"]["Jph"] == 0
    assert single["notes"][-1].startswith("the curve is dark: Jph is held at 0")


def test_curves_per_area_are_multiplied_by_s_as_the_cli_does(cli):
    path = data("milliamperes_per_cm2.txt")
    frame = ketrano.read_curve(path, frame=True)
    assert frame.per_area.all()
    row = ketrano.fit_curves(frame, S=4, T=300).iloc[0]
    done = subprocess.run([cli, "--fit", path, "--S", "4", "--T", "300", "--json"],
                          capture_output=True, timeout=60, check=True)
    import json
    single = json.loads(done.stdout)
    for name in ("Jo", "Jph", "Rs", "Rsh", "n"):
        assert row[name] == single["parameters"][name], name
    assert row["Isc_exact"] == single["results"]["Isc"]["value"]


def noisy_curves(count, seed):
    """A long table of `count` curves of 26 points: the sweep's points of a few cells, each copy
    with its own seeded noise of 0.1 % of the current."""
    rng = np.random.default_rng(seed)
    bases = []
    for _ in range(8):
        points = ketrano.run(S=1, Jo=10 ** rng.uniform(-13, -11), Jph=rng.uniform(0.02, 0.04),
                             Rs=rng.uniform(0.5, 2), Rsh=10 ** rng.uniform(3, 4)).points
        take = np.linspace(0, len(points) - 1, 26).round().astype(int)
        bases.append(points[take])
    chosen = rng.integers(0, len(bases), count)
    v = np.concatenate([bases[b][:, 0] for b in chosen])
    i = np.concatenate([bases[b][:, 1] for b in chosen])
    i = i * (1 + 1e-3 * rng.standard_normal(len(i)))
    return pd.DataFrame({"curve": np.repeat([f"c{k}" for k in range(count)], 26), "V": v, "I": i})


def task_count():
    return len(os.listdir("/proc/self/task"))


def test_ten_thousand_curves_give_the_cli_rows_doubles_on_every_core(cli, tmp_path):
    table = noisy_curves(10_000, seed=3)
    table.loc[table.index[26 * 500 + 3], "I"] = np.nan  # c500: a point that is not a number
    path = tmp_path / "long.csv"
    table.to_csv(path, index=False)  # repr's digits: every double reads back exactly
    done = subprocess.run([cli, "--fit", str(path), "--curve-column", "curve", "--S", "1",
                           "--T", "300"], capture_output=True, timeout=600)
    assert done.returncode == 1, done.stderr  # c500 could not be read
    rows = pd.read_csv(io.BytesIO(done.stdout), float_precision="round_trip",
                       keep_default_na=False, na_values=[""])
    assert len(rows) == 10_000
    assert rows.curve.tolist() == [f"{path} (c{k})" for k in range(10_000)]

    read = pd.read_csv(path, float_precision="round_trip")
    # The calls's threads, counted while it runs: more than the calling thread.
    threads_seen = [task_count()]
    result = {}
    worker = threading.Thread(target=lambda: result.update(
        fits=ketrano.fit_curves(read, S=1, T=300)))
    before = task_count()
    worker.start()
    while worker.is_alive():
        threads_seen.append(task_count())
        worker.join(0.01)
    fits = result["fits"]
    cores = len(os.sched_getaffinity(0))
    assert max(threads_seen) >= before + 1 + min(cores, 4) - 1, (threads_seen, cores)

    assert fits.curve.tolist() == [f"c{k}" for k in range(10_000)]
    assert list(fits.columns[1:]) == ketrano.fit_curve_columns()
    numbers = list(ketrano.fit_curve_columns()[:-2])
    assert all(fits[c].dtype == np.float64 for c in numbers)
    ours, theirs = fits[numbers].to_numpy(), rows[numbers].to_numpy(dtype=float)
    same = (ours == theirs) | (np.isnan(ours) & np.isnan(theirs))
    assert same.all(), fits[~same.all(axis=1)].head()
    # The curve whose point is no number: the CLI's reader refuses the line, Python the point.
    assert "not two numbers" in rows.error[500] and "not finite" in fits.error[500]
    good = fits.drop(index=500)
    assert good.error.eq("").sum() > 9_900
    # The same doubles on one thread.
    one = ketrano.fit_curves(read.iloc[:26 * 300], S=1, T=300, threads=1)
    pd.testing.assert_frame_equal(one, fits.iloc[:300])


def test_fit_curves_takes_each_curves_own_values_and_keeps_every_row():
    table = noisy_curves(6, seed=5)
    table["T"] = np.repeat([300.0, 310.0, "x", 300.0, 300.0, 300.0], 26)
    table.loc[table.curve == "c4", "curve"] = np.nan
    fits = ketrano.fit_curves(table, S=1, T="T")
    assert fits.curve.tolist()[:5] == ["c0", "c1", "c2", "c3", "c5"]
    assert fits["T"].tolist()[:2] == [300.0, 310.0]
    assert "'x'" in fits.error[2] and math.isnan(fits.Jo[2])
    assert pd.isna(fits.curve[5]) and fits.error[5] == ketrano.NO_CURVE_ID
    with pytest.raises(ValueError, match="unknown model"):
        ketrano.fit_curves(table, S=1, T=300, model="three-diode")
