"""Ctrl-C stops a long computation at once: a real SIGINT sent to an interpreter while its
call computes in C++ with the GIL released raises KeyboardInterrupt there, within a cell or a
step of the fit's solver, and leaves the package usable."""

import os
import select
import signal
import subprocess
import sys
import time

import pytest

from test_module import RTC_I, RTC_V

# Cells that end at the sweep's work limit, some 0.1 s each: 6000 of them keep three threads
# busy for minutes on any machine, far beyond the seconds an interrupt may take.
SLOW_CELL = {"S": "1.1e78", "Jo": "-8.23e210", "Jph": "0", "Rs": "5.21e258", "Rsh": "7.89e196",
             "n": "1.75", "T": "9.35e274"}
CELLS = 6000
# A fit of a million points, the RTC curve with a ripple the one-diode curve cannot follow:
# some 250 steps of the solver, 38 s on the machine this was written on, each step 0.15 s.
FIT_POINTS = 1_000_000
CURVES = 200_000        # of 26 points, some 2 ms of fit each
START_SECONDS = 60      # for the interpreter to import the package and start the call
BUSY_CPU_SECONDS = 0.5  # CPU time after "ready" that shows the call is in its cells
SOLVING_CPU_SECONDS = 3  # CPU time after "ready" that shows the fit is in its solver's steps
WAIT_SECONDS = 0.3      # the calling thread idle this long while the process computes: waiting
INTERRUPT_SECONDS = 5   # from SIGINT to the interpreter's end
ATTEMPTS = 10           # interpreters started to meet a moment that the threads' race may miss

CHILD = f"""
import ketrano
import numpy as np
import pandas as pd


def curve():
    v = np.linspace({RTC_V[0]!r}, {RTC_V[-1]!r}, {FIT_POINTS})
    return v, np.interp(v, {RTC_V!r}, {RTC_I!r}) + 0.3 * np.sin(200 * v)


def many_curves():
    # {CURVES} copies of the RTC curve, each a curve of its own: minutes of fits on 3 threads.
    return pd.DataFrame({{"curve": np.repeat(np.arange({CURVES}), {len(RTC_V)}),
                          "V": np.tile({RTC_V!r}, {CURVES}), "I": np.tile({RTC_I!r}, {CURVES})}})


cells = {{k: [v] * {CELLS} for k, v in {SLOW_CELL!r}.items()}}
# The threads take cells 64 at a time: a brief block of 2 slow cells and 62 quick ones (some
# 0.2 s) and a long one of 16 slow cells and 48 quick ones (some 1.6 s). Which thread takes the
# first block is a race that the machine's load tilts either way: the helper starts first, or
# the calling thread begins before the helper has started, which the brief block's 0.2 s
# leaves time for. When the calling thread takes the brief block, it waits for the helper's long
# one. The attempts alternate the two orders.
brief = {{k: [v] * 2 + [ketrano.DEFAULTS[k]] * 62 for k, v in {SLOW_CELL!r}.items()}}
lengthy = {{k: [v] * 16 + [ketrano.DEFAULTS[k]] * 48 for k, v in {SLOW_CELL!r}.items()}}
brief_first = {{k: brief[k] + lengthy[k] for k in brief}}
long_first = {{k: lengthy[k] + brief[k] for k in brief}}
print("ready", flush=True)
try:
    CALL
    print("done", flush=True)
except KeyboardInterrupt:
    print("interrupted", ketrano.run().figure_texts["Voc"], flush=True)
"""


def cpu_seconds(stat_path):
    """User and system time of a process or thread so far [s], from its /proc stat file."""
    with open(stat_path) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def spent(seconds):
    """The moment of a call that has spent `seconds` of CPU time, beyond what preparing its
    work takes."""
    def moment_of(pid):
        busy = cpu_seconds(f"/proc/{pid}/stat") + seconds
        return lambda: cpu_seconds(f"/proc/{pid}/stat") >= busy
    return moment_of


in_the_cells = spent(BUSY_CPU_SECONDS)


def caller_waiting(pid):
    """The moment the calling (main) thread has spent no CPU time for WAIT_SECONDS while another
    thread of the process computed: it waits for a helper. The helper's share is kept small,
    for a loaded machine may give it little of a core."""
    def sample():
        return (time.monotonic(), cpu_seconds(f"/proc/{pid}/task/{pid}/stat"),
                cpu_seconds(f"/proc/{pid}/stat"))
    last = [sample()]

    def moment():
        now, caller, process = sample()
        then, caller_then, process_then = last[0]
        if now - then < WAIT_SECONDS:
            return False
        last[0] = (now, caller, process)
        caller_spent = caller - caller_then
        return caller_spent <= 0.02 and process - process_then - caller_spent >= 0.05
    return moment


# (name, the call that is interrupted, or calls tried in turn, the moment it is interrupted at):
# on the calling thread alone, with helper threads, while the calling thread waits for one, and
# in the fit's solver.
CALLS = [
    ("fit", "ketrano.fit(*curve(), 1, 306.15)", spent(SOLVING_CPU_SECONDS)),
    ("figures_on_the_calling_thread", "ketrano.figures(**cells, threads=1)", in_the_cells),
    ("figures_waiting_for_a_helper", ("ketrano.figures(**brief_first, threads=2)",
                                      "ketrano.figures(**long_first, threads=2)"),
     caller_waiting),
    ("figures_with_helpers", "ketrano.figures(**cells, exact=True, texts=True, threads=3)",
     in_the_cells),
    ("figures_frame", "ketrano.figures_frame(pd.DataFrame(cells), threads=2)", in_the_cells),
    # Past the frame's grouping (well under SOLVING_CPU_SECONDS), in the fits on 3 threads.
    ("fit_curves", "ketrano.fit_curves(many_curves(), S=1, T=306.15, threads=3)",
     spent(SOLVING_CPU_SECONDS)),
]


def read_line(process, deadline):
    ready, _, _ = select.select([process.stdout], [], [], max(0.0, deadline - time.monotonic()))
    assert ready, "the interpreter printed nothing in time"
    return process.stdout.readline()


def interrupted_at(call, moment_of):
    """The output of an interpreter that runs `call`, sent SIGINT at the moment moment_of(pid)
    finds; None when the call ended before that moment came."""
    process = subprocess.Popen([sys.executable, "-c", CHILD.replace("CALL", call)],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        assert read_line(process, time.monotonic() + START_SECONDS) == "ready\n", \
            process.stderr.read()
        moment = moment_of(process.pid)
        deadline = time.monotonic() + START_SECONDS
        while not moment():
            if process.poll() is not None:
                assert process.stdout.read() == "done\n", process.stderr.read()
                return None
            assert time.monotonic() < deadline, "the moment never came"
            time.sleep(0.02)
        process.send_signal(signal.SIGINT)
        try:
            out, err = process.communicate(timeout=INTERRUPT_SECONDS)
        except subprocess.TimeoutExpired:
            pytest.fail(f"SIGINT was not honoured within {INTERRUPT_SECONDS} s")
        assert process.returncode == 0, err
        return out, err
    finally:
        if process.poll() is None:
            process.kill()
            process.wait(timeout=30)


@pytest.mark.parametrize("name,call,moment_of", CALLS, ids=[c[0] for c in CALLS])
def test_sigint_interrupts_the_cells(name, call, moment_of):
    calls = (call,) if isinstance(call, str) else call
    for attempt in range(ATTEMPTS):
        if (result := interrupted_at(calls[attempt % len(calls)], moment_of)) is not None:
            break
    else:
        pytest.fail(f"the call ended before its moment {ATTEMPTS} times")
    out, err = result
    assert out == "interrupted 0.66\n", err
