#!/usr/bin/env bash
# ketrano-cli --fit over many curves as a process: the rows of a long file stream out while it is
# read, a signal in the middle leaves whole rows and says how many, and the exit status follows
# the batch's rules (1 only for a file or a curve that could not be read).
# Usage: cli_fit_rows.sh KETRANO_CLI WORK_DIRECTORY
set -u
cli=$1
work=$2
rm -rf "$work"
mkdir -p "$work" || exit 1
source "$(dirname "$0")/cli_check.sh"
python=/usr/bin/python3
[ -x "$python" ] || fail "cannot make the conditions: no $python to read the JSON lines"

# curves N: N curves of 26 points of a 1 cm^2 cell at 300 K (Jph 0.03 A/cm^2, Jo 1e-12 A/cm^2,
# n 1, Rsh 1000 ohm), each with its own ripple of 0.1 % of Isc, told apart by a curve column.
curves() {
  awk -v n="$1" 'BEGIN { print "curve,V,I"; for (c = 0; c < n; c++) for (i = 0; i < 26; i++) {
    v = -0.1 + 0.75 * i / 25
    current = -0.03 + 1e-12 * (exp(v / 0.025852) - 1) + v / 1000 + 3e-5 * sin(7 * i + c)
    printf "c%d,%.9g,%.9g\n", c, v, current } }'
}
curves 40000 >"$work/long.csv"
curves 3 >"$work/three.csv"
printf 'V,I\n0,-0.03\n0.5,x\n' >"$work/bad.csv"

# --- The exit status: 0 for rows that were all read, whatever their fits gave; 1 and one line
# naming the first unread when a file or a curve could not be read; its row is there all the same.
check "three curves" 0 '' \
  '"$cli" --fit "$work/three.csv" --curve-column curve --S 1 --T 300 >"$work/three.out"'
expect_true "three curves: a header and a row each, in order" \
  '[ "$(cut -d, -f1 "$work/three.out" | tr "\n" " ")" = \
     "curve $work/three.csv (c0) $work/three.csv (c1) $work/three.csv (c2) " ]'
check "a bad S is a row, status 0" 0 '' \
  '"$cli" --fit "$work/three.csv" "$work/three.csv" --curve-column curve --S abc \
     >"$work/bad_s.out"'
expect_true "a bad S: every row its error" \
  '[ "$(wc -l <"$work/bad_s.out")" -eq 7 ] && [ "$(grep -c "S: .abc." "$work/bad_s.out")" -eq 6 ]'
check_exact "a file that cannot be read" 1 \
  "ketrano-cli: 2 curves or files could not be read (the first: $work/missing.csv);\
 their rows say why" \
  '"$cli" --fit "$work/missing.csv" "$work/three.csv" "$work/bad.csv" --S 1 >"$work/mixed.out"'
# Without --curve-column, a file with a curve column is one curve of all its rows.
expect_true "a file that cannot be read: its row, then the others'" \
  '[ "$(wc -l <"$work/mixed.out")" -eq 4 ] &&
   sed -n 2p "$work/mixed.out" | grep -q "cannot read $work/missing.csv" &&
   sed -n 3p "$work/mixed.out" | grep -q "^$work/three.csv,1,[0-9]" &&
   sed -n 4p "$work/mixed.out" | grep -q "bad.csv:3: not two numbers"'

# --- Signals in the middle leave whole rows and say how many were written.
set -m  # background jobs get their own process group, with SIGINT not ignored
for signal in INT TERM HUP; do
  rm -f "$work/sig.json"
  "$cli" --fit "$work/long.csv" --curve-column curve --S 1 --T 300 --json \
    >"$work/sig.json" 2>"$work/sig.err" &
  pid=$!
  if wait_for_lines "$work/sig.json" 100; then
    kill -"$signal" "$pid"
  else
    fail "SIG$signal: no rows"
  fi
  wait "$pid"
  code=$?
  rows=$(wc -l <"$work/sig.json")
  if [ "$code" -ne $((128 + $(kill -l "$signal"))) ]; then
    fail "SIG$signal: exit status $code"
  elif [ "$(cat "$work/sig.err")" != "ketrano-cli: stopped by SIG$signal after $rows rows" ]; then
    fail "SIG$signal: stderr '$(cat "$work/sig.err")' with $rows rows in the output"
  elif [ "$rows" -ge 40000 ] || ! "$python" -c '
import json, sys
rows = [json.loads(line) for line in open(sys.argv[1], encoding="utf-8")]
assert [r["source"] for r in rows] == [f"{sys.argv[2]} (c{k})" for k in range(len(rows))]
' "$work/sig.json" "$work/long.csv"; then
    fail "SIG$signal: the rows are not whole JSON lines of the first curves in order"
  else
    passed=$((passed + 1))
  fi
done

report
