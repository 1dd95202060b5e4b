#!/usr/bin/env bash
# ketrano-cli --fit as a hostile or unlucky user runs it: inputs without end (/dev/zero, endless
# pipes), a line of 200 MB, a million points, an address space too small for the fit or its
# module, a long fit interrupted by a signal or by Ctrl-C on its terminal. Each case makes its
# condition itself (a memory limit, a pipe, a FIFO held open, a real signal to the running
# program, a pseudo-terminal) and fails when that cannot be done.
# Usage: cli_fit_hostile.sh KETRANO_CLI WORK_DIRECTORY SANITIZED(0|1)
set -u
cli=$1
work=$2
sanitized=$3
rm -rf "$work"
mkdir -p "$work" || exit 1
source "$(dirname "$0")/cli_check.sh"
python=/usr/bin/python3
[ -x "$python" ] || fail "cannot make the conditions: no $python for the pipes and the terminal"

# A measured curve of the default cell with Jph 0.03 A/cm^2; and a million points of a clean
# curve and of a bumpy one, which the solver takes some twenty seconds over.
"$cli" --S 1 --Jph 0.03 --csv >"$work/curve.csv" || fail "no curve"
million() {  # million BUMP: a million points, the current with BUMP A of a slow sine on it
  awk -v bump="$1" 'BEGIN { for (i = 0; i < 1000000; i++) { v = -0.2 + 0.9 * i / 1000000
    printf "%.9g,%.9g\n", v, -0.03 + 1e-12 * (exp(v / 0.025852) - 1) + bump * sin(i / 1000.0) } }'
}
million 0 >"$work/million.csv"
million 0.01 >"$work/bumpy.csv"
awk 'NR % 5 == 0' "$work/million.csv" >"$work/fifth.csv"  # 200,000 points

# --- Inputs are read up to the caps, in bounded memory: under a limit that reading them whole
# would pass, each is refused with its line, at once, and the JSON carries the refusal.
limit=300000  # KiB of address space; a fit of a million points needs some 250 MB
if [ "$sanitized" = 1 ]; then limit=unlimited; fi
line_cap() {
  echo "ketrano-cli: $1:1: a line of more than 4096 bytes; a fit reads lines of at most 4096"
}
lines_cap='ketrano-cli: standard input: more than 1000000 lines; a fit reads at most 1000000'
bytes_cap='ketrano-cli: standard input: more than 134217728 bytes; '\
'a fit reads at most 134217728 (128 MiB)'
check_exact "fit of /dev/zero" 1 "$(line_cap /dev/zero)" \
  '(ulimit -v "$limit" && exec "$cli" --fit /dev/zero --json >"$work/zero.json")'
expect_true "fit of /dev/zero: the JSON's error" \
  'grep -qF "\"error\":{\"kind\":\"input\",\"message\":\"/dev/zero:1: a line of more" \
     "$work/zero.json"'
check_exact "fit of a line of 200 MB" 1 "$(line_cap 'standard input')" \
  '(ulimit -v "$limit" && head -c 200000000 /dev/zero | tr "\0" 1 | "$cli" --fit - >/dev/null)'
check_exact "fit of an endless pipe of points" 1 "$lines_cap" \
  '(ulimit -v "$limit" && yes 0.5,-0.01 | "$cli" --fit - >/dev/null)'
check_exact "fit of an endless pipe of short comments" 1 "$lines_cap" \
  '(ulimit -v "$limit" && yes "# a comment" | "$cli" --fit - >/dev/null)'
check_exact "fit of an endless pipe of long comments" 1 "$bytes_cap" \
  '(ulimit -v "$limit" && yes "#$(printf "%0250d" 0)" | "$cli" --fit - >/dev/null)'
check "fit of a million points" 0 '' '(ulimit -v "$limit" &&
  exec "$cli" --fit "$work/million.csv" --S 1 --json >"$work/million.json" 2>/dev/null)'
expect_true "fit of a million points: all of them" \
  'grep -q "\"points\":1000000," "$work/million.json"'
check_exact "fit of a million points and one line more" 1 "$lines_cap" \
  '{ cat "$work/million.csv"; echo "# the end"; } | "$cli" --fit - >/dev/null'

# --- Memory that runs out reads "out of memory", status 1, and the JSON carries the error, from
# too little address space to load the fit's module to enough for the whole fit. Not under the
# sanitizers, whose shadow memory no such limit holds.
if [ "$sanitized" != 1 ]; then
  fitted=0 exhausted=0 other=0
  for ((kib = 4000; kib <= 140000; kib += 4000)); do
    # Below some limit the program itself cannot start; that is not the fit's to report.
    (ulimit -v "$kib" && exec "$cli" --version >/dev/null 2>&1) || continue
    (ulimit -v "$kib" &&
      exec "$cli" --fit "$work/fifth.csv" --S 1 --json >"$work/oom.json" 2>"$work/oom.err")
    code=$?
    if [ "$code" -eq 0 ] && grep -q '"points":200000,.*"error":null}$' "$work/oom.json"; then
      fitted=$((fitted + 1))
    elif [ "$code" -eq 1 ] && [ "$(cat "$work/oom.err")" = "ketrano-cli: out of memory" ] &&
      "$python" -c 'import json, sys
d = json.load(open(sys.argv[1]))
sys.exit(d["error"] != {"kind": "memory", "message": "out of memory"})' \
        "$work/oom.json" 2>/dev/null; then
      exhausted=$((exhausted + 1))
    else
      other=$((other + 1))
      echo "under $kib KiB: status $code, stderr '$(head -c 300 "$work/oom.err")'," \
        "stdout '$(head -c 300 "$work/oom.json")'"
    fi
  done
  expect_true "fits under memory limits: each fitted or out of memory" \
    '[ "$other" -eq 0 ] && [ "$fitted" -gt 0 ] && [ "$exhausted" -ge 3 ] ||
     { echo "$fitted fitted, $exhausted out of memory, $other else"; false; }'
fi

# --- Signals: a long fit stops at its next step and the program ends with 128 + the signal, one
# line on stderr and nothing on stdout; before the fit (waiting for input) it ends at once.
set -m  # background jobs get their own process group, with SIGINT not ignored
# Waits up to 60 s until process $1 has at least $2 threads and, with $3, maps a file matching
# it: the thread that takes the signals is up, the fit's module loaded.
wait_for_process() {
  local i
  for ((i = 0; i < 600; i++)); do
    if [ "$(ls "/proc/$1/task" 2>/dev/null | wc -l)" -ge "$2" ] &&
      { [ -z "${3:-}" ] || grep -q "$3" "/proc/$1/maps" 2>/dev/null; }; then
      return 0
    fi
    sleep 0.1
  done
  return 1
}
# Waits up to 20 s for process $1 to end, which a stopped fit does within a second; a fit that
# ran on would take some twenty seconds more. Kills it if not.
ended() {
  local i
  for ((i = 0; i < 200; i++)); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -KILL "$1"
  return 1
}
for signal in INT TERM HUP; do
  "$cli" --fit "$work/bumpy.csv" --S 1 --json >"$work/sig.out" 2>"$work/sig.err" &
  pid=$!
  if ! wait_for_process "$pid" 2 libceres; then
    fail "SIG$signal during a fit: the fit did not start"
    kill -KILL "$pid" 2>/dev/null
    wait "$pid"
    continue
  fi
  sleep 0.5  # into the solver's steps
  kill -"$signal" "$pid"
  if ended "$pid"; then ran_on=0; else ran_on=1; fi
  wait "$pid"
  code=$?
  if [ "$ran_on" = 1 ]; then
    fail "SIG$signal during a fit: still running 20 s after the signal"
  elif [ "$code" -ne $((128 + $(kill -l "$signal"))) ]; then
    fail "SIG$signal during a fit: exit status $code; stderr '$(cat "$work/sig.err")'"
  elif [ "$(wc -l <"$work/sig.err")" -ne 1 ] || ! grep -Eqx "ketrano-cli: stopped by \
SIG$signal after [1-9][0-9]* iterations of the fit" "$work/sig.err"; then
    fail "SIG$signal during a fit: stderr '$(cat "$work/sig.err")'"
  elif [ -s "$work/sig.out" ]; then
    fail "SIG$signal during a fit: something on standard output"
  else
    passed=$((passed + 1))
  fi
done
rm -f "$work/fifo"
mkfifo "$work/fifo" || fail "mkfifo"
"$cli" --fit - <"$work/fifo" >"$work/sig.out" 2>"$work/sig.err" &
pid=$!
exec 3>"$work/fifo"
printf '0,-0.03\n0.1,' >&3  # half a line, and the pipe kept open
wait_for_process "$pid" 2 || fail "SIGTERM before the fit: the program did not start"
kill -TERM "$pid"
wait "$pid"
waiting_status=$?
exec 3>&-
check_exact "SIGTERM while a fit waits for its input" 143 \
  'ketrano-cli: stopped by SIGTERM before the fit' '(cat "$work/sig.err" >&2
    [ ! -s "$work/sig.out" ] || echo "something on standard output" >&2
    exit "$waiting_status")'
# Once the output is begun it is written whole: a signal while the write waits for a reader that
# does not read yet lets it finish; a second one ends the program at once.
wait_for_write() {  # until process $1's main thread waits in write(2), up to 60 s
  local i
  for ((i = 0; i < 600; i++)); do
    [ "$(cut -d ' ' -f 1 "/proc/$1/syscall" 2>/dev/null)" = 1 ] && return 0
    sleep 0.1
  done
  return 1
}
rows=$(($(wc -l <"$work/fifth.csv") + 1))
for second in no yes; do
  rm -f "$work/go" "$work/sig.out" "$work/sig.status"
  { "$cli" --fit "$work/fifth.csv" --S 1 --csv 2>"$work/sig.err"; echo $? >"$work/sig.status"; } |
    { while [ ! -e "$work/go" ]; do sleep 0.1; done; cat >"$work/sig.out"; } &
  for ((i = 0; i < 100; i++)); do  # the program, a child of the job's first process
    pid=$(pgrep -P "$(jobs -p %+)" -x ketrano-cli) && break
    sleep 0.1
  done
  if ! wait_for_write "$pid"; then
    fail "SIGTERM during the output (second: $second): no write waiting"
    touch "$work/go"
    wait
    continue
  fi
  kill -TERM "$pid"
  if [ "$second" = yes ]; then
    sleep 0.5
    kill -TERM "$pid"
    if ended "$pid"; then
      passed=$((passed + 1))
    else
      fail "a second SIGTERM did not end the program"
    fi
    touch "$work/go"
    wait
  else
    touch "$work/go"
    wait %+
    expect_true "SIGTERM during the output: the output whole, the status the fit's" \
      '[ "$(wc -l <"$work/sig.out")" -eq "$rows" ] && [ "$(cat "$work/sig.status")" = 0 ] &&
       ! grep -q stopped "$work/sig.err"'
  fi
done
set +m

# --- On a terminal (a pseudo-terminal for stdout and stderr): a fit that runs over a second
# shows its iterations on one line rewritten, a short one shows nothing, and Ctrl-C stops the
# fit with 130.
if "$python" - "$cli" "$work/bumpy.csv" "$work/curve.csv" <<'EOF'; then
import os, pty, re, select, sys, time

cli, bumpy, short = sys.argv[1:]

def run(curve, interrupt):
    """The program's output on its terminal, and its exit status; with `interrupt`, ^C is
    typed once the progress line shows."""
    pid, fd = pty.fork()
    if pid == 0:
        os.execv(cli, [cli, "--fit", curve, "--S", "1"])
    out, typed, start = b"", False, time.monotonic()
    while True:
        if time.monotonic() - start > 60:
            os.kill(pid, 9)
            sys.exit("no end within 60 s")
        if interrupt and not typed and re.search(rb"\rfitting: [0-9]+ iterations", out):
            os.write(fd, b"\x03")
            typed = True
        ready, _, _ = select.select([fd], [], [], 0.1)
        if not ready:
            continue
        try:
            data = os.read(fd, 65536)
        except OSError:  # EIO: the program has ended and closed the terminal
            break
        if not data:
            break
        out += data
    _, status = os.waitpid(pid, 0)
    return out, os.waitstatus_to_exitcode(status)

out, status = run(bumpy, True)
if status != 130:
    sys.exit(f"Ctrl-C: status {status}, output {out[-300:]!r}")
stopped = rb"\r\nketrano-cli: stopped by SIGINT after [0-9]+ iterations of the fit\r\n$"
if not re.search(stopped, out):
    sys.exit(f"Ctrl-C: output {out[-300:]!r}")
if out.count(b"\rfitting: ") < 2:
    sys.exit(f"Ctrl-C: the progress line was not rewritten: {out[-300:]!r}")
out, status = run(short, False)
if status != 0 or b"fitting:" in out or not out.startswith(b"measured: "):
    sys.exit(f"short fit: status {status}, output {out[:300]!r}")
EOF
  passed=$((passed + 1))
else
  fail "a fit on a terminal"
fi

report
