"""The package's version is the project's, the one ketrano-cli --version prints."""

import re
import subprocess

import ketrano


def test_version_is_the_one_ketrano_cli_prints(cli):
    printed = subprocess.run([cli, "--version"], capture_output=True, text=True, timeout=60,
                             check=True).stdout
    assert printed == f"ketrano-cli {ketrano.__version__}\n"
    # A release number as PEP 440 and Debian both read it, so that a wheel and the package
    # carry the same version.
    assert re.fullmatch(r"[0-9]+(\.[0-9]+)+", ketrano.__version__)
