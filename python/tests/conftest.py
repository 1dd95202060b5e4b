"""What every test of the package needs: ketrano-cli to compare against, and realistic cells."""

import os
import subprocess

import numpy as np
import pytest


@pytest.fixture(scope="session")
def cli():
    """The ketrano-cli of the same build (KETRANO_CLI, which CTest sets)."""
    path = os.environ.get("KETRANO_CLI")
    assert path and os.access(path, os.X_OK), "KETRANO_CLI must name the build's ketrano-cli"
    return path


def run_batch(cli, csv_text, *options):
    """ketrano-cli --batch on a CSV text; its output rows as lists of fields."""
    import csv
    import io

    done = subprocess.run([cli, "--batch", "-", *options], input=csv_text.encode(),
                          capture_output=True, timeout=600, check=True)
    return list(csv.reader(io.StringIO(done.stdout.decode(), newline="")))


def realistic_cells(count, seed):
    """Random cells over the ranges of bench/realistic_cells.h: S 0.1-250 cm^2 (log),
    Jo 1e-15-1e-9 A/cm^2 (log), Jph 0.01-0.045 A/cm^2, Rs 0-0.05 Ohm, Rsh 10-1e5 Ohm (log),
    n 1-2, T 250-350 K."""
    rng = np.random.default_rng(seed)
    return {
        "S": 10 ** rng.uniform(np.log10(0.1), np.log10(250), count),
        "Jo": 10 ** rng.uniform(-15, -9, count),
        "Jph": rng.uniform(0.01, 0.045, count),
        "Rs": rng.uniform(0, 0.05, count),
        "Rsh": 10 ** rng.uniform(1, 5, count),
        "n": rng.uniform(1, 2, count),
        "T": rng.uniform(250, 350, count),
    }
