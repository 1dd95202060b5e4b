"""Builds the Python package ketrano with CMake, for pip (pyproject.toml).

The extension _ketrano is the CMake target ketrano_python of a tree configured for the Python
module alone: no window, no tests, no benchmarks, and Qt's packages not even looked for, so the
build needs none of Qt's development packages. The package's Python files come from
python/ketrano/, its version (ketrano/_version.py) from KETRANO_PYTHON_VERSION through CMake.

Environment: KETRANO_CMAKE_ARGS, more arguments for the configure step (split as a shell splits
words); CMAKE_BUILD_PARALLEL_LEVEL, the build's jobs (default one per core).
"""

import os
import re
import shlex
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE = Path(__file__).resolve().parent
# setuptools' work folders, apart from CMake's build/ that a developer may have in the tree.
BUILD_BASE = "build-python"
# Files the CMake build puts into its python/ketrano/ besides the extension.
GENERATED_FILES = ("_version.py",)


def package_version():
    """The package's own version, set(KETRANO_PYTHON_VERSION ...) in the top-level
    CMakeLists.txt, the one CMake writes into ketrano/_version.py."""
    text = (SOURCE / "CMakeLists.txt").read_text(encoding="utf-8")
    match = re.search(r"^set\(KETRANO_PYTHON_VERSION ([0-9]+(?:\.[0-9]+)*)\)", text, re.MULTILINE)
    if match is None:
        raise RuntimeError(f"{SOURCE / 'CMakeLists.txt'}: no set(KETRANO_PYTHON_VERSION ...)")
    return match.group(1)


class CMakeBuild(build_ext):
    """Configures and builds the target ketrano_python; copies what it made into the wheel."""

    def build_extension(self, ext):
        build = Path(self.build_temp).resolve() / "cmake"
        configure = [
            "cmake", "-S", str(SOURCE), "-B", str(build),
            "-DCMAKE_BUILD_TYPE=Release",
            "-DKETRANO_BUILD_UI=OFF", "-DKETRANO_BUILD_TESTS=OFF", "-DKETRANO_BUILD_BENCH=OFF",
            "-DKETRANO_BUILD_PYTHON=ON",
            # A find_package(Qt6) anywhere on the module's way then fails the build.
            "-DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON",
            # The interpreter pip runs, a virtual environment's included.
            f"-DPython3_EXECUTABLE={sys.executable}",
            *shlex.split(os.environ.get("KETRANO_CMAKE_ARGS", "")),
        ]
        jobs = ([] if os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL")
                else ["--parallel", str(os.cpu_count() or 1)])
        subprocess.run(configure, check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", "ketrano_python", *jobs],
                       check=True)

        made = build / "python" / "ketrano"
        target = Path(self.get_ext_fullpath(ext.name))
        extension = made / target.name
        if not extension.is_file():
            found = ", ".join(sorted(p.name for p in made.glob("_ketrano*"))) or "nothing"
            raise RuntimeError(f"CMake built no {extension} for this interpreter (found {found})")
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(extension, target)
        for name in GENERATED_FILES:
            shutil.copyfile(made / name, target.parent / name)


setup(
    version=package_version(),
    packages=["ketrano"],
    package_dir={"ketrano": "python/ketrano"},
    # No sources: CMake compiles the extension; the entry makes the wheel one for this platform.
    ext_modules=[Extension("ketrano._ketrano", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    options={"build": {"build_base": BUILD_BASE}, "egg_info": {"egg_base": BUILD_BASE}},
    zip_safe=False,
)
