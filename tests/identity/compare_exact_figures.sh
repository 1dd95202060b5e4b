#!/usr/bin/env bash
# The exact figures of BUILD's core against those of an earlier commit's, bit for bit, on CELLS
# random cells (exact_figures_dump.cc says which; default 1,000,000). The earlier core is built
# from `git archive BASE` in BUILD/identity with the project's own CMake flags.
#
#   tests/identity/compare_exact_figures.sh BASE BUILD [CELLS]
#
# Prints how many cells have the same figures, how many had none and now have some, how many
# had some and now have none, and how many have different values; the exit status is 1 when any
# cell that had figures lost or changed them.
set -euo pipefail
base=$1
build=$(realpath "$2")
cells=${3:-1000000}
here=$(cd "$(dirname "$0")" && pwd)
tree=$(git -C "$here" rev-parse --show-toplevel)
work=$build/identity
rm -rf "$work"
mkdir -p "$work/base-src"
git -C "$tree" archive "$base" | tar -x -C "$work/base-src"
cmake -S "$work/base-src" -B "$work/base-build" -DKETRANO_BUILD_UI=OFF -DKETRANO_BUILD_CLI=OFF \
  -DKETRANO_BUILD_PYTHON=OFF -DKETRANO_BUILD_BENCH=OFF -DKETRANO_BUILD_TESTS=OFF >/dev/null
cmake --build "$work/base-build" --target ketrano_core -j8 >/dev/null
flags=(-std=c++20 -O2 -fno-fast-math -ffp-contract=off)
g++ "${flags[@]}" -I"$work/base-src" "$here/exact_figures_dump.cc" \
  "$work/base-build/core/libketrano_core.a" -o "$work/dump-base"
g++ "${flags[@]}" -I"$tree" "$here/exact_figures_dump.cc" "$build/core/libketrano_core.a" \
  -o "$work/dump-new"
"$work/dump-base" "$cells" >"$work/base.txt"
"$work/dump-new" "$cells" >"$work/new.txt"
paste -d '|' "$work/base.txt" "$work/new.txt" | awk -F '|' '
  $1 == $2 { same++; next }
  $1 == "none" { mended++; next }
  $2 == "none" { lost++; print "lost: cell " NR - 1 > "/dev/stderr"; next }
  { changed++; print "changed: cell " NR - 1 > "/dev/stderr" }
  END {
    printf "%d cells: %d the same, %d newly with figures, %d without figures now, %d changed\n",
      NR, same, mended, lost, changed
    exit (lost + changed > 0)
  }'
