"""ketrano.dask on a real cluster: `dask scheduler` and two `dask worker` processes on 127.0.0.1,
each on a port of its own choosing (the scheduler's address is passed on in a scheduler file).
Every wait is bounded; the processes are killed at the end whatever happened, and the scheduler
and workers end by themselves if this process dies (idle and death timeouts)."""

import math
import os
import signal
import subprocess
import sys
import time

import numpy as np
import pandas as pd
import dask.dataframe as dd
import pytest
from distributed import Client

import ketrano
import ketrano.dask

from conftest import realistic_cells, run_batch

START_SECONDS = 60     # for the scheduler and the workers to come up
COMPUTE_SECONDS = 180  # for one computation, a worker's death included
CELLS = 200_000
PARTITIONS = 100


def dask_command(*arguments):
    # `dask` of the interpreter that runs the tests, whose packages the workers need.
    return [sys.executable, "-m", "dask", *arguments]


class Cluster:
    def __init__(self, folder):
        self.folder = folder
        self.processes = {}
        self.scheduler_file = str(folder / "scheduler.json")

    def start(self, name, arguments):
        log = open(self.folder / f"{name}.log", "wb")
        self.processes[name] = subprocess.Popen(arguments, stdout=log, stderr=subprocess.STDOUT,
                                                start_new_session=True)

    def start_all(self):
        self.start("scheduler", dask_command(
            "scheduler", "--host", "127.0.0.1", "--port", "0", "--no-dashboard",
            "--scheduler-file", self.scheduler_file, "--idle-timeout", "300s"))
        deadline = time.monotonic() + START_SECONDS
        while not os.path.exists(self.scheduler_file):
            assert self.processes["scheduler"].poll() is None, self.log("scheduler")
            assert time.monotonic() < deadline, "the scheduler did not start"
            time.sleep(0.1)
        for name in ("worker-a", "worker-b"):
            self.start(name, dask_command(
                "worker", "--scheduler-file", self.scheduler_file, "--host", "127.0.0.1",
                "--nthreads", "1", "--no-nanny", "--no-dashboard", "--name", name,
                "--death-timeout", "60s"))

    def log(self, name):
        return (self.folder / f"{name}.log").read_text(errors="replace")[-3000:]

    def stop(self):
        for process in self.processes.values():
            if process.poll() is None:
                os.killpg(process.pid, signal.SIGKILL)
        for process in self.processes.values():
            process.wait(timeout=30)


@pytest.fixture(scope="module")
def cluster(tmp_path_factory):
    cluster = Cluster(tmp_path_factory.mktemp("cluster"))
    client = None
    try:
        cluster.start_all()
        client = Client(scheduler_file=cluster.scheduler_file, timeout=START_SECONDS)
        client.wait_for_workers(2, timeout=START_SECONDS)
        yield cluster, client
    finally:
        if client is not None:
            client.close(timeout=10)
        cluster.stop()


def test_fit_curves_on_the_cluster(cluster):
    _, client = cluster
    # 200 curves of cells around the default one, each its own sweep; S and T per curve.
    rng = np.random.default_rng(17)
    frames, cells = [], []
    for curve in range(200):
        cell = {"S": 0.5, "Jo": 10 ** rng.uniform(-14, -12), "Jph": rng.uniform(0.008, 0.012),
                "Rs": rng.uniform(5, 15), "Rsh": 10 ** rng.uniform(4, 5), "n": 1.0,
                "T": rng.uniform(290, 310)}
        points = ketrano.run(**cell).points
        frames.append(pd.DataFrame({"curve": curve, "V": points[:, 0], "I": points[:, 1],
                                    "T": cell["T"]}))
        cells.append(cell)
    table = pd.concat(frames, ignore_index=True)
    ddf = dd.from_pandas(table, npartitions=8)
    result = client.compute(ketrano.dask.fit_curves(ddf, by="curve", S=0.5, T="T", fix={"n": 1}))
    fitted = result.result(timeout=COMPUTE_SECONDS).sort_values("curve").reset_index(drop=True)
    assert fitted["curve"].tolist() == list(range(200))
    assert fitted["error"].eq("").all(), fitted["error"][fitted["error"] != ""].head()
    assert fitted["converged"].all()
    for curve in range(0, 200, 20):
        local = ketrano.fit(table.V[table.curve == curve], table.I[table.curve == curve], S=0.5,
                            T=cells[curve]["T"], fix={"n": 1})
        for name in ("Jo", "Jph", "Rs", "Rsh", "n"):
            assert fitted[name][curve] == local["parameters"][name], (curve, name)
    # The cells are found again to the sweep's resolution.
    assert np.allclose(fitted["Jph"], [c["Jph"] for c in cells], rtol=1e-3)


def test_figures_survive_a_killed_worker_and_equal_the_batch(cluster, cli):
    cluster_, client = cluster
    cells = pd.DataFrame(realistic_cells(CELLS, seed=2026))
    # A few rows of each kind of error among them.
    cells.loc[7, "T"] = math.nan
    cells.loc[11, "S"] = -1.0
    cells.loc[13, "n"] = 3.0
    texts = cells.applymap(ketrano.field_text)
    batch = run_batch(cli, texts.to_csv(index=False, lineterminator="\n"))
    assert batch[0] == list(cells.columns) + list(ketrano.FIGURE_NAMES) + ["error"]
    expected = pd.DataFrame([row[7:] for row in batch[1:]],
                            columns=list(ketrano.FIGURE_NAMES) + ["error"])

    ddf = dd.from_pandas(cells, npartitions=PARTITIONS)
    figures = ketrano.dask.figures(ddf, texts=True)
    future = client.compute(figures)
    victim = cluster_.processes["worker-b"]
    victim_address = next(address for address, info in
                          client.scheduler_info()["workers"].items()
                          if info["name"] == "worker-b")
    # Killed once it holds a finished partition and the computation is still going.
    deadline = time.monotonic() + COMPUTE_SECONDS
    while not any("figures_frame" in str(key)
                  for key in client.has_what().get(victim_address, ())):
        assert not future.done(), "the computation ended before the worker could be killed"
        assert time.monotonic() < deadline, "the worker never finished a partition"
        time.sleep(0.02)
    assert not future.done(), "the computation ended before the worker could be killed"
    os.killpg(victim.pid, signal.SIGKILL)
    victim.wait(timeout=30)

    result = future.result(timeout=COMPUTE_SECONDS)
    assert victim_address not in client.scheduler_info()["workers"]
    assert len(result) == CELLS
    assert result.dtypes.to_dict() == figures._meta.dtypes.to_dict()
    assert all(result[name].dtype == np.float64 for name in ketrano.FIGURE_NAMES)
    assert result.index.tolist() == cells.index.tolist()
    texts = result[[c if c == "error" else c + "_text" for c in expected.columns]]
    texts.columns = expected.columns
    mismatched = (texts.reset_index(drop=True) != expected).any(axis=1)
    assert not mismatched.any(), texts[mismatched.to_numpy()].head()
    assert expected["error"][[7, 11, 13]].str.len().gt(0).all()
    local = ketrano.figures(**cells)  # Series with the cells' index
    for name in ketrano.FIGURE_NAMES:
        assert np.array_equal(result[name].to_numpy(), local[name].to_numpy(), equal_nan=True)
