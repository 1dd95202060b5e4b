"""ketrano's failures and a frame with bad rows sent through other processes, for
test_processes.py: `process_roads.py ROAD` runs every call of CALLS and the frame of frame()
in the road's worker processes and prints, as one JSON document, what came back (describe())
and the workers' process ids.

A program of its own, with the guard below: the pools here and Dask's LocalCluster start their
workers by spawning fresh interpreters, which import the main module, and that needs a file
(a cluster started from a script read on stdin fails)."""

import json
import multiprocessing
import os
import sys
import tempfile
from concurrent.futures import ProcessPoolExecutor

import numpy as np
import pandas as pd

import ketrano

# Calls that fail, one of each kind of error: (function name, keyword arguments).
CALLS = [
    ("run", {"S": "abc"}),                  # conversion, with the parameter and the run
    ("run", {"n": 3}),                      # validation
    ("run", {"Jo": 0, "T": 10}),            # a floating-point fault, with the points before it
    ("run", {"S": 10**400}),                # an int above the double range
    ("fit", {"v": [0.0, 0.1, 0.2], "i": [-1.0, -0.5, 0.5], "S": 1, "T": 300}),  # input
    ("fit", {"v": [0.0, 0.1, np.nan], "i": [-1.0, -0.5, 0.5], "S": 1, "T": 300}),
]

SECONDS = 120  # for any one result


def call(name, arguments):
    """ketrano.<name>(**arguments), in a worker."""
    return getattr(ketrano, name)(**arguments)


def frame():
    """Cells with a missing text, a text that is no number and a broken rule among good ones."""
    return pd.DataFrame({"S": ["0.5", None, "abc", "1", "2"], "n": ["1", "1", "1", "3", np.nan]},
                        index=[10, 20, 30, 40, 50])


def describe(error):
    """What a caller can see of an error, as JSON."""
    run = getattr(error, "run", None)
    return {"type": type(error).__name__, "is_ketrano_error": isinstance(error, ketrano.Error),
            "str": str(error), "kind": getattr(error, "kind", None),
            "message": getattr(error, "message", None),
            "parameter": getattr(error, "parameter", None),
            "run_texts": None if run is None else list(run.texts),
            "run_points": None if run is None else run.points.tolist()}


def describe_frame(result):
    return {"index": result.index.tolist(), "error": result["error"].tolist(),
            "Voc": [None if np.isnan(v) else v for v in result["Voc"]],
            "dtypes": {k: str(v) for k, v in result.dtypes.items()}}


def outcome(get):
    """describe() of what get() raises; a call that returns is a fault of the road."""
    try:
        get()
    except Exception as error:  # whatever the road hands back
        return describe(error)
    return {"type": "returned"}


def through_process_pool():
    with ProcessPoolExecutor(2, mp_context=multiprocessing.get_context("spawn")) as pool:
        futures = [pool.submit(call, name, arguments) for name, arguments in CALLS]
        errors = [outcome(lambda f=f: f.result(timeout=SECONDS)) for f in futures]
        rows = pool.submit(ketrano.figures_frame, frame()).result(timeout=SECONDS)
        pid = pool.submit(os.getpid).result(timeout=SECONDS)
    return errors, rows, pid


def through_multiprocessing_pool():
    with multiprocessing.get_context("spawn").Pool(2) as pool:
        errors = [outcome(lambda c=c: pool.map_async(call_one, [c]).get(timeout=SECONDS))
                  for c in CALLS]
        rows = pool.apply_async(ketrano.figures_frame, (frame(),)).get(timeout=SECONDS)
        pid = pool.apply_async(os.getpid).get(timeout=SECONDS)
    return errors, rows, pid


def call_one(name_and_arguments):
    return call(*name_and_arguments)


def through_dask():
    from distributed import Client, LocalCluster

    with tempfile.TemporaryDirectory() as folder, \
            LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                         dashboard_address=None, local_directory=folder) as cluster, \
            Client(cluster) as client:
        futures = [client.submit(call, name, arguments, pure=False)
                   for name, arguments in CALLS]
        errors = [outcome(lambda f=f: f.result(timeout=SECONDS)) for f in futures]
        rows = client.submit(ketrano.figures_frame, frame()).result(timeout=SECONDS)
        pid = client.submit(os.getpid, pure=False).result(timeout=SECONDS)
    return errors, rows, pid


ROADS = {"process_pool": through_process_pool,
         "multiprocessing_pool": through_multiprocessing_pool,
         "dask": through_dask}

if __name__ == "__main__":
    errors, rows, worker = ROADS[sys.argv[1]]()
    json.dump({"errors": errors, "rows": describe_frame(rows), "pids": [os.getpid(), worker]},
              sys.stdout, ensure_ascii=False)
