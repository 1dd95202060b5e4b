#!/usr/bin/env bash
# ketrano-cli against the faults of real use: outputs that cannot be written, inputs that cannot
# be read, broken input files, signals in the middle of a batch, the PNG module missing. Each case
# makes its condition itself (/dev/full, a file-size limit, a closed descriptor, a pipe closed
# early, a directory as input, a FIFO held open) and fails when that cannot be done.
# Usage: cli_faults.sh KETRANO_CLI WORK_DIRECTORY PNG_MODULE_BUILT(0|1) TEST_DATA_DIRECTORY
set -u
cli=$1
work=$2
png_built=$3
data=$4
rm -rf "$work"
mkdir -p "$work" || exit 1
source "$(dirname "$0")/cli_check.sh"

awk 'BEGIN { print "S,Jph"; for (i = 0; i < 200000; i++) printf "0.%d,0.0%d\n", i % 9 + 1, i % 4 + 1 }' \
  >"$work/big.csv"
printf 'S,T\n0.5,300\n0.6,310\n' >"$work/small.csv"

full='ketrano-cli: cannot write standard output: No space left on device'
closed='ketrano-cli: cannot write standard output: Bad file descriptor'
# --- Every output is checked: a full device and a closed descriptor, in every mode.
for mode in '' --json --csv "--batch $work/small.csv" --help --version "--png - --size 40x30"; do
  if [[ $mode == --png* && $png_built != 1 ]]; then continue; fi
  check "full output ($mode)" 1 "$full" "\"\$cli\" $mode >/dev/full"
  check "closed output ($mode)" 1 "$closed" "\"\$cli\" $mode >&-"
done
if [ "$png_built" = 1 ]; then
  check "png to a full device" 1 'ketrano-cli: cannot write /dev/full: No space left on device' \
    '"$cli" --png /dev/full >/dev/null'
  check "png into /proc" 1 'ketrano-cli: cannot write /proc/version: (Input/output error|Permission denied)' \
    '"$cli" --png /proc/version >/dev/null'
  check "png past a file-size limit" 1 "ketrano-cli: cannot write $work/limited.png: File too large" \
    '(ulimit -f 4; exec "$cli" --png "$work/limited.png" --size 800x642 >/dev/null)'
fi
check "batch past a file-size limit" 1 'ketrano-cli: cannot write standard output: File too large' \
  '(ulimit -f 64; exec "$cli" --batch "$work/big.csv" >"$work/limited.csv")'
# A reader that goes away ends the program quietly, whether or not the parent ignored SIGPIPE.
check "pipe closed early" 141 '' \
  '("$cli" --batch "$work/big.csv" | head -c 10 >/dev/null; exit "${PIPESTATUS[0]}")'
check "pipe closed early, SIGPIPE ignored by the parent" 141 '' \
  '(trap "" PIPE; "$cli" --batch "$work/big.csv" | head -c 10 >/dev/null; exit "${PIPESTATUS[0]}")'

# --- Every input is checked.
check "directory as batch" 1 "ketrano-cli: cannot read $work: Is a directory" '"$cli" --batch "$work" >/dev/null'
check "directory as standard input" 1 'ketrano-cli: cannot read standard input: Is a directory' \
  '"$cli" --batch - <"$work" >/dev/null'
check "closed standard input" 1 'ketrano-cli: cannot read standard input: Bad file descriptor' \
  '"$cli" --batch - <&- >/dev/null'
check "missing batch file" 1 "ketrano-cli: cannot read $work/missing.csv: No such file or directory" \
  '"$cli" --batch "$work/missing.csv" >/dev/null'
check "unreadable memory" 1 'ketrano-cli: cannot read /proc/self/mem: Input/output error' \
  '"$cli" --batch /proc/self/mem >/dev/null'

# --- A measured curve that cannot be read or used: one line naming it (and the line at fault),
# exit status 1, in every mode; the JSON still carries the error, the other modes print nothing.
rtc="$data/rtc_france.csv"
printf '0,-0.03\n0.3,-0.028\n0.5;abc\n0.6,0.02\n' >"$work/letters.txt"
printf '0,-0.03\n0.1,-0.03\n0.5,-0.01\n0.6,0.02\n' >"$work/four.txt"
printf '0,-0.03\n0,-0.031\n0.6,0.02\n0.6,0.021\n0,-0.029\n' >"$work/two_voltages.txt"
printf '0,-1\n0.1,-0.5\n0.2,-0.9\n0.3,-0.6\n0.4,-0.8\n' >"$work/no_sign.txt"
printf '0.3,-0.028\nT = 25\n0.5,-0.01\n0.55,0.01\n0.6,0.02\n' >"$work/between.txt"
# Runs its arguments with stdout a pipe whose reader is gone already, and exits as a shell
# reports their end (128 + the signal that ended them).
closed_pipe='import os, subprocess, sys
reader, writer = os.pipe()
os.close(reader)
code = subprocess.run(sys.argv[1:], stdout=writer).returncode
sys.exit(128 - code if code < 0 else code)'
for mode in '' --json --csv; do
  check "fit: a directory ($mode)" 1 "ketrano-cli: cannot read $work: Is a directory" \
    "\"\$cli\" --fit \"\$work\" $mode >\"\$work/fit.out\""
  check "fit: a missing file ($mode)" 1 "ketrano-cli: cannot read $work/missing.txt: No such file or directory" \
    "\"\$cli\" --fit \"\$work/missing.txt\" $mode >\"\$work/fit.out\""
  check "fit: unreadable memory ($mode)" 1 'ketrano-cli: cannot read /proc/self/mem: Input/output error' \
    "\"\$cli\" --fit /proc/self/mem $mode >\"\$work/fit.out\""
  check "fit: closed standard input ($mode)" 1 'ketrano-cli: cannot read standard input: Bad file descriptor' \
    "\"\$cli\" --fit - $mode <&- >\"\$work/fit.out\""
  check "fit: not two numbers ($mode)" 1 "ketrano-cli: $work/letters.txt:3: not two numbers: '0.5;abc'" \
    "\"\$cli\" --fit \"\$work/letters.txt\" $mode >\"\$work/fit.out\""
  check "fit: four points ($mode)" 1 "ketrano-cli: $work/four.txt: 4 points; a fit needs at least 5" \
    "\"\$cli\" --fit \"\$work/four.txt\" $mode >\"\$work/fit.out\""
  check "fit: two voltages ($mode)" 1 \
    "ketrano-cli: $work/two_voltages.txt: 2 distinct voltages; a fit needs at least 3" \
    "\"\$cli\" --fit \"\$work/two_voltages.txt\" $mode >\"\$work/fit.out\""
  check "fit: no sign convention ($mode)" 1 \
    "ketrano-cli: $work/no_sign.txt: the current neither clearly rises nor clearly falls as the voltage rises, which tells neither sign convention" \
    "\"\$cli\" --fit \"\$work/no_sign.txt\" $mode >\"\$work/fit.out\""
  check "fit: not data between data ($mode)" 1 \
    "ketrano-cli: standard input:2: not two numbers: 'T = 25'" \
    "\"\$cli\" --fit - $mode <\"\$work/between.txt\" >\"\$work/fit.out\""
  if [ "$mode" = --json ]; then
    expect_true "fit: the JSON carries the error" \
      'grep -q "\"error\":{\"kind\":\"input\",\"message\":\"standard input:2: not two numbers" "$work/fit.out"'
  else
    expect_true "fit: nothing on standard output ($mode)" '[ ! -s "$work/fit.out" ]'
  fi
  check "fit: full output ($mode)" 1 "$full" "\"\$cli\" --fit \"\$rtc\" $mode >/dev/full"
  check "fit: pipe closed before the output ($mode)" 141 '' \
    "/usr/bin/python3 -c \"\$closed_pipe\" \"\$cli\" --fit \"\$rtc\" --S 1 --T 306.15 $mode"
  check "fit: closed output ($mode)" 1 "$closed" "\"\$cli\" --fit \"\$rtc\" $mode >&-"
done
check "fit from standard input" 0 '' '"$cli" --fit - --S 1 --T 306.15 <"$rtc" >"$work/fit.out"'
expect_true "fit from standard input: named so" 'head -n 1 "$work/fit.out" | grep -q "^measured: standard input, 26 points, generator"'

# --- A run that ends in an error says so on stderr in every mode.
for mode in '' --json --csv; do
  check "conversion error ($mode)" 1 "ketrano-cli: S: 'abc' は浮動小数点数ではありません" \
    "\"\$cli\" --S abc $mode >/dev/null"
  check "validation error ($mode)" 1 'ketrano-cli:  Rs エラー　' "\"\$cli\" --Rs -0.5 $mode >/dev/null"
done

# --- Broken input files: every line that gives no result is named, and the status says so.
not_computed() { echo "ketrano-cli: $1 input records? (was|were) not computed \\(the first at line $2\\); their rows name the lines"; }
printf '\xEF\xBB\xBFS,T\n0.5,300\n' >"$work/bom.csv"
check "byte-order mark" 0 '' '"$cli" --batch "$work/bom.csv" >"$work/out.csv"'
expect_true "byte-order mark: header read" 'head -n 1 "$work/out.csv" | grep -q "^S,T,Voc,"'
printf 'S,T\r0.5,300\r0.5,3"00\r0.5,x\r' >"$work/cr.csv"
check "CR-only line ends" 1 "$(not_computed 1 3)" '"$cli" --batch "$work/cr.csv" >"$work/out.csv"'
expect_true "CR-only line ends: rows" '[ "$(wc -l <"$work/out.csv")" -eq 4 ] &&
  grep -q ",line 3: malformed quotes$" "$work/out.csv" && grep -q "^0.5,x,.*T: .x. は" "$work/out.csv"'
{ printf 'S,Jph\n0.5,0.01\n"0.5,0.01\n'; awk 'BEGIN { for (i = 0; i < 9999; i++) print "0.5,0.02" }'; } >"$work/stray.csv"
check "stray quote" 1 "$(not_computed 1 3)" '"$cli" --batch "$work/stray.csv" >"$work/out.csv"'
expect_true "stray quote: one row per line but the quoted one" '[ "$(wc -l <"$work/out.csv")" -eq 10002 ] &&
  [ "$(grep -c "^0.5,0.0[12],0\.[0-9]*,.*,$" "$work/out.csv")" -eq 10000 ] &&
  sed -n 3p "$work/out.csv" | grep -q ",line 3: unterminated quoted field$"'
{ printf 'S\n'; head -c 2000000 /dev/zero | tr '\0' 1; printf '\n0.5\n'; } >"$work/long.csv"
check "over-long line" 1 "$(not_computed 1 2)" '"$cli" --batch "$work/long.csv" >"$work/out.csv"'
expect_true "over-long line: reading goes on" 'sed -n 2p "$work/out.csv" | grep -q ",line 2: longer than 1048576 bytes$" &&
  sed -n 3p "$work/out.csv" | grep -q "^0.5,0.66,"'

# --- Signals in the middle of a batch leave whole lines and say how many rows were done.
set -m  # background jobs get their own process group, with SIGINT not ignored
signal_number() { kill -l "$1"; }
for signal in INT TERM HUP; do
  # Busy: computing a long file.
  rm -f "$work/sig.csv"
  "$cli" --batch "$work/big.csv" >"$work/sig.csv" 2>"$work/sig.err" &
  pid=$!
  if wait_for_lines "$work/sig.csv" 2; then kill -"$signal" "$pid"; else fail "SIG$signal: no rows"; fi
  wait "$pid"
  code=$?
  rows=$(($(wc -l <"$work/sig.csv") - 1))
  if [ "$code" -ne $((128 + $(signal_number "$signal"))) ]; then
    fail "SIG$signal while computing: exit status $code"
  elif [ "$(cat "$work/sig.err")" != "ketrano-cli: stopped by SIG$signal after $rows row$([ "$rows" -eq 1 ] || echo s)" ]; then
    fail "SIG$signal while computing: stderr '$(cat "$work/sig.err")' with $rows rows in the output"
  elif ! whole_lines "$work/sig.csv" 12 || [ "$rows" -ge 200000 ]; then  # 2 + 9 figures + error
    fail "SIG$signal while computing: output not whole lines of an unfinished batch"
  else
    passed=$((passed + 1))
  fi
done
# Idle: rows of a stream appear while its input is still open; a signal then ends the batch.
rm -f "$work/fifo" "$work/sig.csv"
mkfifo "$work/fifo" || fail "mkfifo"
"$cli" --batch - <"$work/fifo" >"$work/sig.csv" 2>"$work/sig.err" &
pid=$!
exec 3>"$work/fifo"
printf 'S,T\n0.5,300\n0.6,300\n' >&3
if wait_for_lines "$work/sig.csv" 3; then
  passed=$((passed + 1))
  if grep -q 'libQt' "/proc/$pid/maps"; then fail "a batch loaded Qt"; else passed=$((passed + 1)); fi
  if grep -q 'libceres' "/proc/$pid/maps"; then fail "a batch loaded Ceres"; else passed=$((passed + 1)); fi
else
  fail "stream: rows did not appear while the input was open"
fi
kill -TERM "$pid"
wait "$pid"
stream_status=$?
exec 3>&-
check "stream stopped by SIGTERM" 143 'ketrano-cli: stopped by SIGTERM after 2 rows' \
  '(cat "$work/sig.err" >&2; exit "$stream_status")'
set +m

# --- The PNG module missing (where it is looked for, and which it trusts: cli_hostile.sh).
mkdir -p "$work/alone" && cp "$cli" "$work/alone/ketrano-cli"
check "png module missing" 1 'ketrano-cli: cannot draw the chart: its module ketrano_chart_png\.so is in none of .*' \
  '"$work/alone/ketrano-cli" --png "$work/alone.png" >/dev/null'

# --- The fit's module: looked for in the same places, and found beside the program.
check "fit module missing" 1 'ketrano-cli: cannot fit: its module ketrano_fit\.so is in none of .*' \
  '"$work/alone/ketrano-cli" --fit "$rtc" >/dev/null'
mkdir -p "$work/beside"
cp "$cli" "$(dirname "$cli")/ketrano_fit.so" "$work/beside/"
check "fit module beside the program" 0 '' \
  '"$work/beside/ketrano-cli" --fit "$rtc" --S 1 --T 306.15 --json >"$work/beside.json"'
expect_true "fit in the module beside the program" 'grep -q "\"rmse\":0\.00077300" "$work/beside.json"'

report
