"""ketrano's errors pickle whole, so that they cross processes: pickle itself, a
ProcessPoolExecutor, multiprocessing.Pool and a Dask LocalCluster of worker processes hand the
caller the error raised in the worker, with its class, kind, message, parameter and run; and
a frame's bad rows come back in their rows."""

import json
import pathlib
import pickle
import subprocess
import sys

import pytest

import ketrano
from process_roads import CALLS, ROADS, call, describe, describe_frame, frame, outcome

ROADS_SCRIPT = pathlib.Path(__file__).with_name("process_roads.py")


def raised(name, arguments):
    with pytest.raises(ketrano.Error) as caught:
        call(name, arguments)
    return caught.value


def test_every_error_of_the_calls_is_a_ketrano_error_with_a_kind():
    kinds = [raised(name, arguments).kind for name, arguments in CALLS]
    assert kinds == ["conversion", "validation", "invalid", "overflow", "input", "input"]


@pytest.mark.parametrize("protocol", range(2, pickle.HIGHEST_PROTOCOL + 1))
def test_errors_pickle_with_their_kind_message_parameter_and_run(protocol):
    for name, arguments in CALLS:
        error = raised(name, arguments)
        error.add_note("seen on the way")
        copy = pickle.loads(pickle.dumps(error, protocol=protocol))
        assert type(copy) is type(error)
        assert describe(copy) == describe(error), (name, arguments)
        assert copy.args == error.args and copy.__notes__ == ["seen on the way"]
    # A run that does not pickle stays behind; the rest goes.
    error = ketrano.ValidationError(" n エラー　", "validation", run=lambda: None)
    copy = pickle.loads(pickle.dumps(error, protocol=protocol))
    assert (copy.kind, copy.message, copy.run) == ("validation", " n エラー　", None)


def as_json(value):
    return json.loads(json.dumps(value, ensure_ascii=False))


@pytest.mark.parametrize("road", sorted(ROADS))
def test_errors_and_bad_rows_come_back_from_worker_processes(road):
    done = subprocess.run([sys.executable, str(ROADS_SCRIPT), road], capture_output=True,
                          timeout=600)
    assert done.returncode == 0, done.stderr.decode(errors="replace")[-3000:]
    came_back = json.loads(done.stdout)
    caller, worker = came_back["pids"]
    assert worker != caller  # the calls ran in another process
    here = [outcome(lambda c=c: call(*c)) for c in CALLS]
    assert [e["type"] for e in here] == [type(raised(*c)).__name__ for c in CALLS]
    assert came_back["errors"] == as_json(here)
    rows = ketrano.figures_frame(frame())
    assert came_back["rows"] == as_json(describe_frame(rows))
    assert [bool(e) for e in came_back["rows"]["error"]] == [False, True, True, True, True]
