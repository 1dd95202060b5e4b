#!/usr/bin/python3
"""Ketrano's Python package beside pvlib on the same cells, run by hand (not a test):

  PYTHONPATH=build/python:/work/shared/peers /usr/bin/python3 bench/pvlib_bench.py [CELLS [REPEATS]]

pvlib (BSD-3) is no Debian package: its Python package is taken from PYTHONPATH (the peers
folder holds a copy that runs on Debian's NumPy, SciPy, pandas and h5py).

On CELLS realistic cells (default 200,000; see wafer_cells) each comparison runs both sides on
one thread, then on all the cores the process may run on (Ketrano's threads; pvlib, which
computes on one thread, in as many worker processes, its time including the transfer of the
columns to them and of the results back), REPEATS times each (default 3) alternately, and prints
the medians and the ratio of pvlib's time to Ketrano's (above 1: Ketrano is faster):

1. ketrano.figures(..., exact=True), the batch's figures with the exact ones, against pvlib's
   singlediode(method='lambertw');
2. ketrano.exact_figures against singlediode, when the package has it;
3. ketrano.current against pvlib's i_from_v on 1,000,000 (V, cell) pairs, V uniform from
   -0.2 Voc to Voc of the cell, when the package has it: first as flat pairs whose cells cycle
   (every pair a new cell), then the same pairs with each cell's voltages along the last axis
   (V of shape (CELLS, PAIRS / CELLS), the cells' columns of shape (CELLS, 1)), which Ketrano
   computes with each cell's curve built once; pvlib is given the flat pairs both times;
4. ketrano.voltage against pvlib's v_from_i on as many (I, cell) pairs, I uniform from 0 to the
   cell's short-circuit current, when the package has it.

Each also prints the agreement: the largest relative difference of Voc, Isc and Pmax, of the
current relative to max(|I|, Jph S), of the voltage relative to the cell's Voc, and how many
cells or pairs differ by more than 1e-9 (1e-12 for the currents; the exit status is 1 if any
does). pvlib's parameters are Ketrano's in
its terms: photocurrent Jph*S [A], saturation current Jo*S [A], Rs and Rsh [Ohm], and
nNsVth = n k T / q [V] with Ketrano's constants k and q, so that both solve the same equation.
Ketrano's currents are negative while the cell generates, pvlib's positive; its Isc is positive.
"""

import concurrent.futures
import functools
import multiprocessing
import os
import statistics
import sys
import time

import numpy as np
import scipy

import ketrano

# The constants of Ketrano's cell equation (core/cell_equation.h).
BOLTZMANN_CONSTANT = 1.381e-23  # k [J/K]
ELEMENTARY_CHARGE = 1.602e-19  # q [C]
# Largest relative difference counted as agreement [1]: of the figures and voltages, and of the
# currents relative to max(|I|, Jph S).
AGREEMENT = 1e-9
CURRENT_AGREEMENT = 1e-12
# (V, cell) pairs of the current and voltage comparisons.
PAIRS = 1_000_000
# Chunks per worker process: small enough that a slow chunk does not hold up the rest.
CHUNKS_PER_WORKER = 4


def wafer_cells(count, seed):
    """Cells from small laboratory cells to full wafers: S 1-243 cm^2, Jo 1e-15-1e-9 A/cm^2, the
    area-specific series resistance 0.1-5 Ohm cm^2 and shunt 1e2-1e6 Ohm cm^2 (each divided by
    S) log-uniform; Jph 0.02-0.045 A/cm^2, n 1-2 and T 250-350 K uniform."""
    rng = np.random.default_rng(seed)
    log_uniform = lambda low, high: 10 ** rng.uniform(np.log10(low), np.log10(high), count)
    S = log_uniform(1, 243)
    return {"S": S, "Jo": log_uniform(1e-15, 1e-9), "Jph": rng.uniform(0.02, 0.045, count),
            "Rs": log_uniform(0.1, 5) / S, "Rsh": log_uniform(1e2, 1e6) / S,
            "n": rng.uniform(1, 2, count), "T": rng.uniform(250, 350, count)}


def pvlib_terms(cells):
    """The cells as pvlib's positional parameters: photocurrent [A], saturation current [A],
    series and shunt resistance [Ohm], nNsVth [V]."""
    thermal_voltage = BOLTZMANN_CONSTANT * cells["T"] / ELEMENTARY_CHARGE
    return (cells["Jph"] * cells["S"], cells["Jo"] * cells["S"], cells["Rs"], cells["Rsh"],
            cells["n"] * thermal_voltage)


# pvlib's side: top-level functions of columns, so that a worker process can run them.
def pvlib_figures(*columns):
    """Voc [V], Isc [A], Pmax [W] of pvlib's singlediode, as the columns of an array."""
    from pvlib import pvsystem

    out = pvsystem.singlediode(*columns, method="lambertw")
    return out[["v_oc", "i_sc", "p_mp"]].to_numpy()


def pvlib_current(voltage, *columns):
    from pvlib import pvsystem

    return np.asarray(pvsystem.i_from_v(voltage, *columns, method="lambertw"))


def pvlib_voltage(current, *columns):
    from pvlib import pvsystem

    return np.asarray(pvsystem.v_from_i(current, *columns, method="lambertw"))


# Ketrano's side: the same results from the package, on `threads` threads (0: every core).
def ketrano_figures(cells, threads):
    out = ketrano.figures(**cells, exact=True, threads=threads)
    return np.column_stack([out["Voc_exact"], out["Isc_exact"], out["Pmax_exact"]])


def ketrano_exact_figures(cells, threads):
    out = ketrano.exact_figures(**cells, threads=threads)
    return np.column_stack([out["Voc"], out["Isc"], out["Pmax"]])


def ketrano_current(voltage, cells, threads):
    return ketrano.current(voltage, **cells, convention="generator", threads=threads)


def ketrano_voltage(current, cells, threads):
    return ketrano.voltage(current, **cells, convention="generator", threads=threads)


def ketrano_current_by_cell(voltage, cells, threads):
    """The flat pairs (cells cycling, as `pairs` makes them) with each cell's voltages along the
    last axis, the result flat again."""
    count = len(cells["S"])
    by_cell = voltage.reshape(-1, count).T
    columns = {name: column[:, None] for name, column in cells.items()}
    return ketrano_current(by_cell, columns, threads).T.ravel()


class Pool:
    """pvlib's function on `workers` processes, forked once before any timing."""

    def __init__(self, workers):
        self.workers = workers
        self.executor = concurrent.futures.ProcessPoolExecutor(
            workers, mp_context=multiprocessing.get_context("fork"))

    def run(self, function, *columns):
        parts = self.workers * CHUNKS_PER_WORKER
        chunks = [np.array_split(c, parts) for c in columns]
        return np.concatenate(list(self.executor.map(function, *chunks)))


def on(pool, function, *columns):
    """pvlib's function on the pool's processes, or in this one without a pool."""
    return pool.run(function, *columns) if pool else function(*columns)


def compare(title, count, unit, ours, theirs, pool, repeats):
    """Times ours(threads) and theirs(pool or None) alternately, on one thread and then on all
    cores; prints the medians and ratios; returns both results of the first run on one thread."""
    print(f"{title}, {count:,} {unit}:")
    results = None
    for label, threads, workers in (("one thread", 1, None), (f"{pool.workers} cores", 0, pool)):
        mine, others = [], []
        for _ in range(repeats):
            start = time.perf_counter()
            ours_out = ours(threads)
            mine.append(time.perf_counter() - start)
            start = time.perf_counter()
            theirs_out = theirs(workers)
            others.append(time.perf_counter() - start)
            if results is None:
                results = ours_out, theirs_out
        a, b = statistics.median(mine), statistics.median(others)
        print(f"  {label + ':':12} Ketrano {a:6.3f} s ({count / a:10,.0f}/s), "
              f"pvlib {b:6.3f} s ({count / b:10,.0f}/s), pvlib/Ketrano {b / a:5.2f}")
    return results


def agreement(names, ours, theirs, scale, limit=AGREEMENT):
    """Prints the largest relative difference of each column (relative to `scale`'s column) and
    how many rows differ by more than `limit`; returns that number."""
    difference = np.abs(ours - theirs) / np.abs(scale)
    compared = np.all(np.isfinite(difference), axis=1)
    worst = ", ".join(f"{name} {np.max(difference[compared, k], initial=0):.1e}"
                      for k, name in enumerate(names))
    beyond = int(np.count_nonzero(np.any(difference[compared] > limit, axis=1)))
    missing = int(len(compared) - np.count_nonzero(compared))
    print(f"  largest relative difference: {worst}; {beyond:,} beyond {limit:g}, "
          f"{missing:,} not compared (NaN or infinite on either side)")
    return beyond + missing


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 200_000
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    try:
        import pvlib
    except ImportError as error:
        print(f"pvlib_bench: pvlib cannot be imported ({error}); put the folder holding its "
              "package on PYTHONPATH, e.g. PYTHONPATH=build/python:/work/shared/peers",
              file=sys.stderr)
        return 2
    # A copy without its package's metadata (as in the peers folder) calls itself 0+unknown.
    print(f"ketrano {ketrano.__version__}; pvlib {pvlib.__version__} from "
          f"{os.path.dirname(pvlib.__file__)}; SciPy {scipy.__version__}; NumPy {np.__version__}")
    pool = Pool(len(os.sched_getaffinity(0)))
    print(f"{pool.workers} cores, load average {os.getloadavg()[0]:.1f}; "
          f"medians of {repeats} runs")

    cells = wafer_cells(count, seed=1)
    terms = pvlib_terms(cells)
    on(pool, pvlib_figures, *(t[: pool.workers * CHUNKS_PER_WORKER] for t in terms))  # start
    faults = 0
    figure_names = ("Voc", "Isc", "Pmax")

    ours, theirs = compare(
        "ketrano.figures(exact=True) beside singlediode(method='lambertw')", count, "cells",
        lambda threads: ketrano_figures(cells, threads),
        lambda workers: on(workers, pvlib_figures, *terms), pool, repeats)
    faults += agreement(figure_names, ours, theirs, theirs)
    pvlib_voc, pvlib_isc = theirs[:, 0], theirs[:, 1]

    if hasattr(ketrano, "exact_figures"):
        ours, theirs = compare(
            "ketrano.exact_figures beside singlediode(method='lambertw')", count, "cells",
            lambda threads: ketrano_exact_figures(cells, threads),
            lambda workers: on(workers, pvlib_figures, *terms), pool, repeats)
        faults += agreement(figure_names, ours, theirs, theirs)
    else:
        print("ketrano.exact_figures: absent from this package; not compared")

    # Pairs: each cell PAIRS / count times (at least once), at random points of its curve, the
    # cells cycling: cell k at pairs k, k + count, ...
    rng = np.random.default_rng(2)
    index = np.resize(np.arange(count), max(PAIRS, count))
    pair_cells = {name: column[index] for name, column in cells.items()}
    pair_terms = tuple(t[index] for t in terms)
    photocurrent = terms[0][index]
    for name, title, pvlib_name, low, high, ours_of, theirs_of in (
            ("current", "ketrano.current", "i_from_v", -0.2, 1.0, ketrano_current,
             pvlib_current),
            ("current", "ketrano.current, each cell's voltages along the last axis,", "i_from_v",
             -0.2, 1.0, ketrano_current_by_cell, pvlib_current),
            ("voltage", "ketrano.voltage", "v_from_i", 0.0, 1.0, ketrano_voltage,
             pvlib_voltage)):
        if not hasattr(ketrano, name):
            print(f"ketrano.{name}: absent from this package; not compared")
            continue
        limit = (pvlib_voc if name == "current" else pvlib_isc)[index]
        given = limit * rng.uniform(low, high, len(index))
        by_cell = ours_of is ketrano_current_by_cell
        ours, theirs = compare(
            f"{title} beside {pvlib_name}(method='lambertw')",
            len(index), "pairs",
            lambda threads: ours_of(given, cells if by_cell else pair_cells, threads),
            lambda workers: on(workers, theirs_of, given, *pair_terms), pool, repeats)
        if name == "current":
            scale = np.maximum(np.abs(theirs), photocurrent)
            faults += agreement((name,), ours[:, None], theirs[:, None], scale[:, None],
                                CURRENT_AGREEMENT)
        else:
            faults += agreement((name,), ours[:, None], theirs[:, None],
                                pvlib_voc[index][:, None])
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
