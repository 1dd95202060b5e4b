"""The package's version is its own release number, the one pip gives its wheel; the programs
(ketrano-cli --version, the window's About box) carry the project's, which the package's own
changes do not move."""

import pathlib
import re
import subprocess
import sys

import ketrano

SOURCE = pathlib.Path(__file__).resolve().parents[2]


def release(text):
    return tuple(int(part) for part in text.split("."))


def test_version_is_the_packages_own_release_number(cli):
    # A release number as PEP 440 and Debian both read it, so that a wheel and the package
    # carry the same version.
    assert re.fullmatch(r"[0-9]+(\.[0-9]+)+", ketrano.__version__)
    # pip's: setup.py reads it where CMake does.
    wheel = subprocess.run([sys.executable, "setup.py", "--version"], cwd=SOURCE,
                           capture_output=True, text=True, timeout=120, check=True).stdout
    assert wheel.splitlines()[-1] == ketrano.__version__
    # Never behind the programs of the same tree.
    printed = subprocess.run([cli, "--version"], capture_output=True, text=True, timeout=60,
                             check=True).stdout
    program = re.fullmatch(r"ketrano-cli ([0-9.]+)\n", printed).group(1)
    assert release(ketrano.__version__) >= release(program)
