#!/usr/bin/python3
"""Speed of the Python package, run by hand (not a test):

  PYTHONPATH=build/python /usr/bin/python3 bench/python_bench.py build/cli/ketrano-cli [CELLS [REPEATS]]

1. ketrano.figures on CELLS realistic cells (default 1,000,000; the ranges of
   bench/realistic_cells.h) in cells per second and per CPU-second (all threads; on a machine
   that other jobs keep busy, the fair comparison, since the batch's three threads then get
   more of the cores than the module's two), beside ketrano-cli --batch on the same cells
   as texts (a file in, /dev/null out), wall-clock time, both on all cores; each measured
   REPEATS times (default 3) alternately, the medians reported.
2. ketrano.figures on two Python threads at once against one thread: with the GIL released the
   two take about as long as one pass over both halves.
3. ketrano.dask.figures on a LocalCluster of two worker processes: the overhead per partition,
   from partitions of one cell each, less the cells' own time.
4. One call of ketrano.run (the start cell, its points and figures) and of ketrano.fit (the 26
   points of tests/data/rtc_france.csv, and its first three, which the fit refuses at once: the
   cost of the arrays in and the report out), the median of at least five batches, in the
   thread's CPU time.
"""

import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time

import numpy as np
import pandas as pd

import ketrano


def realistic_cells(count, seed):
    """bench/realistic_cells.h's ranges: S 0.1-250 cm^2 and Jo 1e-15-1e-9 A/cm^2 and
    Rsh 10-1e5 Ohm log-uniform; Jph 0.01-0.045 A/cm^2, Rs 0-0.05 Ohm, n 1-2, T 250-350 K."""
    rng = np.random.default_rng(seed)
    log_uniform = lambda low, high: 10 ** rng.uniform(np.log10(low), np.log10(high), count)
    return {"S": log_uniform(0.1, 250), "Jo": log_uniform(1e-15, 1e-9),
            "Jph": rng.uniform(0.01, 0.045, count), "Rs": rng.uniform(0, 0.05, count),
            "Rsh": log_uniform(10, 1e5), "n": rng.uniform(1, 2, count),
            "T": rng.uniform(250, 350, count)}


def seconds(function):
    start = time.perf_counter()
    function()
    return time.perf_counter() - start


def cpu_seconds():
    """CPU time of this process's threads and of its finished children."""
    import resource

    children = resource.getrusage(resource.RUSAGE_CHILDREN)
    return time.process_time() + children.ru_utime + children.ru_stime


def timed(function):
    """Wall-clock and CPU seconds of a call."""
    wall, cpu = time.perf_counter(), cpu_seconds()
    function()
    return time.perf_counter() - wall, cpu_seconds() - cpu


def per_call(function, repeats, calls):
    """Median thread CPU seconds of one call, over `repeats` batches of `calls` calls."""
    batches = []
    for _ in range(repeats):
        start = time.thread_time()
        for _ in range(calls):
            function()
        batches.append((time.thread_time() - start) / calls)
    return statistics.median(batches)


def rtc_france():
    """The measured curve of tests/data/rtc_france.csv: voltages [V], currents [A]."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data",
                        "rtc_france.csv")
    with open(path) as f:
        rows = [line for line in f if not line.startswith("#")][1:]  # after the header
    points = np.loadtxt(rows, delimiter=",", ndmin=2)
    return points[:, 0], points[:, 1]


def main():
    cli = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 1_000_000
    repeats = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    cells = realistic_cells(count, seed=1)
    frame = pd.DataFrame(cells).applymap(ketrano.field_text)
    with tempfile.NamedTemporaryFile("w", suffix=".csv", delete=False) as f:
        frame.to_csv(f, index=False, lineterminator="\n")
        path = f.name
    try:
        batch, module = [], []
        for _ in range(repeats):
            batch.append(timed(lambda: subprocess.run(
                [cli, "--batch", path], stdout=subprocess.DEVNULL, check=True)))
            module.append(timed(lambda: ketrano.figures(**cells)))
        print(f"{count} cells, {os.cpu_count()} cores, medians of {repeats}:")
        for name, runs in (("ketrano-cli --batch", batch), ("ketrano.figures", module)):
            wall = statistics.median(w for w, _ in runs)
            cpu = statistics.median(c for _, c in runs)
            print(f"  {name:20} {wall:7.2f} s, {count / wall:9,.0f} cells/s, "
                  f"{count / cpu:9,.0f} cells per CPU-second")
    finally:
        os.unlink(path)

    half = {k: v[: count // 10] for k, v in cells.items()}
    one = seconds(lambda: [ketrano.figures(**half, threads=1) for _ in range(2)])
    threads = [threading.Thread(target=ketrano.figures, kwargs=dict(half, threads=1))
               for _ in range(2)]
    two = seconds(lambda: ([t.start() for t in threads], [t.join() for t in threads]))
    print(f"  {count // 10} cells twice, one thread each: in turn {one:.2f} s, "
          f"on two Python threads at once {two:.2f} s")

    from distributed import Client, LocalCluster
    import dask.dataframe as dd
    from ketrano import dask as ketrano_dask

    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                      dashboard_address=None) as cluster, Client(cluster) as client:
        partitions = 400
        small = pd.DataFrame({k: v[:partitions] for k, v in cells.items()})
        ddf = dd.from_pandas(small, npartitions=partitions)
        client.compute(ketrano_dask.figures(ddf)).result()  # warm the workers
        total = seconds(lambda: client.compute(ketrano_dask.figures(ddf)).result())
        alone = seconds(lambda: ketrano.figures(**{k: v[:partitions] for k, v in cells.items()},
                                                threads=1))
        print(f"  dask: {partitions} partitions of one cell on 2 workers: {total:.2f} s, "
              f"{(total - alone / 2) / partitions * 2 * 1e3:.1f} ms per partition and worker")

    v, i = rtc_france()

    def refused_fit():
        try:
            ketrano.fit(v[:3], i[:3], 1, 306.15)
        except ketrano.FitError:
            pass

    run = per_call(ketrano.run, max(repeats, 5), 200)
    fit = per_call(lambda: ketrano.fit(v, i, 1, 306.15), max(repeats, 5), 20)
    refused = per_call(refused_fit, max(repeats, 5), 2000)
    print(f"  one call, thread CPU time: ketrano.run() {run * 1e6:.0f} us, "
          f"ketrano.fit on rtc_france.csv {fit * 1e3:.2f} ms, "
          f"refused for its first three points {refused * 1e6:.1f} us")


if __name__ == "__main__":
    main()
