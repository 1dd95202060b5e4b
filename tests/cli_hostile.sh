#!/usr/bin/env bash
# ketrano-cli as a hostile or unlucky user runs it: Qt settings for a screen that is not there, a
# module planted where the program must not take it from, a runtime folder made a link by another
# user, saves racing or failing, threads that cannot start, a batch fed its own output, texts that
# are not UTF-8 or hold line breaks, a huge header, a terminal that is not UTF-8. Each case makes
# its condition itself (an environment, a limit, another user, a locale made with localedef, a
# pseudo-terminal) and fails when that cannot be done.
# Usage: cli_hostile.sh KETRANO_CLI WORK_DIRECTORY PNG_MODULE_BUILT(0|1) SANITIZED(0|1)
#          PLANTED_MODULE CONFIGURED_LIBDIR LOCPATH EUC_JP_LOCALE
set -u
cli=$1
work=$2
png_built=$3
sanitized=$4
planted=$5
libdir=$6
locpath=$7
euc_locale=$8
rm -rf "$work"
mkdir -p "$work" || exit 1
source "$(dirname "$0")/cli_check.sh"

module=ketrano_chart_png.so
# The address-space limits below cannot be met by AddressSanitizer's shadow memory, and its leak
# check at the end starts a thread of its own.
if [ "$sanitized" = 1 ]; then export ASAN_OPTIONS=detect_leaks=0; fi

# --- The PNG writer draws offscreen at the size asked for, whatever the environment says; a
# drawing that cannot be made is one line and status 1, never an abort.
if [ "$png_built" = 1 ]; then
  "$cli" --png "$work/reference.png" >/dev/null 2>&1 || fail "no reference PNG"
  if ! find /usr/lib -path '*/qt6/plugins/platformthemes/libqgtk3.so' | grep -q .; then
    fail "Qt's GTK platform theme is not installed (scripts/setup installs qt6-gtk-platformtheme)"
  fi
  for setting in QT_QPA_PLATFORM=wayland QT_QPA_PLATFORM=xcb QT_QPA_PLATFORM=eglfs \
    QT_QPA_PLATFORM=wayIand QT_QPA_PLATFORMTHEME=gtk3 QT_SCALE_FACTOR=2 QT_SCALE_FACTOR=1.5 \
    QT_SCREEN_SCALE_FACTORS=2 QT_FONT_DPI=192 QT_FATAL_WARNINGS=1 XDG_RUNTIME_DIR=/tmp; do
    rm -f "$work/env.png"
    check "png with $setting" 0 '' \
      'env -u DISPLAY -u WAYLAND_DISPLAY "$setting" "$cli" --png "$work/env.png" >/dev/null'
    expect_true "png with $setting: the same picture" 'cmp -s "$work/env.png" "$work/reference.png"'
  done
  if [ "$sanitized" != 1 ]; then
    # The program with stdin, stdout and stderr, and one or two descriptors more. Not under the
    # sanitizers: with only four or five descriptors UBSan's runtime reports vptr faults (in
    # CLI11's App and in TChart's constructor) that no run with more descriptors shows.
    check "png with 4 descriptors" 1 'ketrano-cli: cannot draw the chart: Qt: .*Too many open files\)' \
      '(close_extra_fds; exec >/dev/null; ulimit -n 4; exec "$cli" --png "$work/fds.png")'
    check "png with 5 descriptors" 0 '' \
      '(close_extra_fds; exec >/dev/null; ulimit -n 5; exec "$cli" --png "$work/fds.png")'
    # Room for Qt, not for 16384 x 16384 x 4 bytes.
    check "png too large for memory" 1 \
      'ketrano-cli: cannot draw the chart: no image of 16384x16384 pixels could be made: not enough memory for its 1024 MiB' \
      '(ulimit -v 700000; exec "$cli" --png "$work/huge.png" --size 16384x16384 >/dev/null)'
  fi
  # Qt's default runtime folder, and the one the writer once made, are fixed names in the shared
  # temporary folder: here another user's links to a folder of theirs.
  mkdir -p "$work/tmp" "$work/victim" && chmod 755 "$work/victim"
  ln -s "$work/victim" "$work/tmp/runtime-$(id -un)"
  ln -s "$work/victim" "$work/tmp/runtime-ketrano-$(id -u)"
  check "png beside a linked runtime folder" 0 '' \
    'env -u XDG_RUNTIME_DIR TMPDIR="$work/tmp" "$cli" --png "$work/runtime.png" >/dev/null'
  expect_true "png beside a linked runtime folder: the link's target untouched" \
    '[ "$(stat -c %a "$work/victim")" = 755 ] && [ -z "$(ls -A "$work/victim")" ]'
  expect_true "png beside a linked runtime folder: its private folder removed" \
    '[ "$(ls -A "$work/tmp" | LC_ALL=C sort | paste -sd " ")" = \
       "$(printf "%s\n" "runtime-$(id -un)" "runtime-ketrano-$(id -u)" | LC_ALL=C sort | paste -sd " ")" ]'
fi

# --- Modules only from trusted places: beside the program and in the configured library folder,
# each with no folder on its path that others can write to. The planted module's "PNG" is a text.
if [ -e "$libdir/ketrano/$module" ]; then
  fail "cannot make the condition: $libdir/ketrano/$module exists, and a copy of the program would load it"
fi
place() {  # place FOLDER MODE MODULE: a copy of the program with MODULE (or none) beside it
  mkdir -p "$1" && cp "$cli" "$1/ketrano-cli" && chmod "$2" "$1"
  if [ -n "$3" ]; then cp "$3" "$1/$module"; fi
}
mkdir -p "$work/shared/lib/ketrano" && cp "$planted" "$work/shared/lib/ketrano/$module"
place "$work/shared/x" 755 ''
chmod 1777 "$work/shared"
check_exact "module planted in a shared parent's lib/ketrano" 1 \
  "ketrano-cli: cannot draw the chart: its module $module is in none of $work/shared/x/$module, $libdir/ketrano/$module" \
  '"$work/shared/x/ketrano-cli" --png "$work/planted.png" >/dev/null'
place "$work/open" 777 "$planted"
check_exact "module beside the program in a world-writable folder" 1 \
  "ketrano-cli: cannot draw the chart: will not load $work/open/$module: $work/open is world-writable" \
  '"$work/open/ketrano-cli" --png "$work/planted.png" >/dev/null'
place "$work/group" 755 "$planted"
chmod 664 "$work/group/$module"
check_exact "module writable by its group" 1 \
  "ketrano-cli: cannot draw the chart: will not load $work/group/$module: $work/group/$module is group-writable" \
  '"$work/group/ketrano-cli" --png "$work/planted.png" >/dev/null'
place "$work/nobody" 755 "$planted"
chown nobody "$work/nobody/$module" || fail "cannot give a file to nobody: this test runs as root"
check_exact "module of another user" 1 \
  "ketrano-cli: cannot draw the chart: will not load $work/nobody/$module: $work/nobody/$module is owned by nobody (uid $(id -u nobody))" \
  '"$work/nobody/ketrano-cli" --png "$work/planted.png" >/dev/null'
expect_true "no planted module ran" '[ ! -e "$work/planted.png" ]'
if [ "$png_built" = 1 ]; then
  place "$work/safe" 755 "$(dirname "$cli")/$module"
  check "module beside the program, trusted" 0 '' '"$work/safe/ketrano-cli" --png "$work/safe.png" >/dev/null'
  expect_true "module beside the program, trusted: the picture" 'cmp -s "$work/safe.png" "$work/reference.png"'
fi

# --- Saves are whole or nothing.
check_exact "png into a directory, before drawing" 1 "ketrano-cli: cannot write $work: Is a directory" \
  '"$work/shared/x/ketrano-cli" --png "$work" >/dev/null'
if [ "$png_built" = 1 ]; then
  "$cli" --png "$work/small.png" --size 40x30 >/dev/null && "$cli" --png "$work/large.png" --size 800x642 >/dev/null ||
    fail "no reference PNGs"
  torn=0
  for ((i = 0; i < 20; i++)); do
    "$cli" --png "$work/race.png" --size 800x642 >/dev/null &
    "$cli" --png "$work/race.png" --size 40x30 >/dev/null
    wait
    cmp -s "$work/race.png" "$work/small.png" || cmp -s "$work/race.png" "$work/large.png" || torn=$((torn + 1))
  done
  expect_true "two saves at once leave one of the pictures ($torn of 20 torn)" '[ "$torn" -eq 0 ]'
  # Written in place, the old file's other name would change with it.
  printf old >"$work/kept.png" && ln "$work/kept.png" "$work/kept-link.png"
  check "png over a file" 0 '' '"$cli" --png "$work/kept.png" >/dev/null'
  expect_true "png over a file: a new file in its place" \
    'cmp -s "$work/kept.png" "$work/reference.png" && [ "$(cat "$work/kept-link.png")" = old ]'
  mkdir -p "$work/limited" && printf old >"$work/limited/old.png"
  check "png past a file-size limit" 1 "ketrano-cli: cannot write $work/limited/old.png: File too large" \
    '(ulimit -f 4; exec "$cli" --png "$work/limited/old.png" --size 800x642 >/dev/null)'
  expect_true "png past a file-size limit: the old file and nothing else" \
    '[ "$(cat "$work/limited/old.png")" = old ] && [ "$(ls -A "$work/limited")" = old.png ]'
  mkfifo "$work/fifo" || fail "mkfifo"
  timeout 60 cat "$work/fifo" >"$work/from-fifo.png" &
  check "png into a FIFO" 0 '' '"$cli" --png "$work/fifo" >/dev/null'
  wait
  expect_true "png into a FIFO: its reader has the picture" \
    '[ -p "$work/fifo" ] && cmp -s "$work/from-fifo.png" "$work/reference.png"'
fi

# --- Batches that survive thin resources: every row, and one note on how many threads compute.
awk 'BEGIN { print "S,Jph,T"; for (i = 0; i < 3000; i++) printf "0.%d,0.0%d,%d\n", i % 9 + 1, i % 4 + 1, 250 + i % 100 }' \
  >"$work/cells.csv"
"$cli" --batch "$work/cells.csv" >"$work/cells.out" 2>/dev/null || fail "no reference batch"
# The cores this test may run on (its CPU affinity), which the batch starts a thread for each of.
cores=$(env -u OMP_NUM_THREADS -u OMP_THREAD_LIMIT nproc)
threads_note() {  # the note when the batch computes on $1 thread(s) instead of one per core
  [ "$cores" -gt "$1" ] || return 0
  echo "ketrano-cli: note: the batch computes on $1 of $cores threads: cannot start a thread: Resource temporarily unavailable"
}
signals_note='ketrano-cli: note: a signal ends the batch at once, maybe within a line: cannot start a thread to take it: Resource temporarily unavailable'
both_notes=$signals_note
if [ "$cores" -gt 1 ]; then both_notes+=$'\n'$(threads_note 1); fi
if [ "$sanitized" != 1 ]; then
  # Each thread's stack is the stack limit: 4 GB, where the address space holds 2 GB.
  check_exact "batch where no thread fits in memory" 0 "$both_notes" \
    '(ulimit -s 4000000 && ulimit -v 2000000 && exec "$cli" --batch "$work/cells.csv" >"$work/thin.out")'
  expect_true "batch where no thread fits in memory: every row" 'cmp -s "$work/thin.out" "$work/cells.out"'
fi
# RLIMIT_NPROC counts the threads of the user, which root is exempt from: as nobody, in a folder
# nobody can read, with no other process of nobody's running.
if grep -qE "^Uid:[[:space:]]+$(id -u nobody)[[:space:]]" /proc/[0-9]*/status 2>/dev/null; then
  fail "cannot make the condition: nobody runs processes, which RLIMIT_NPROC would count"
fi
nobody_dir=$(mktemp -d) && chmod 755 "$nobody_dir" && cp "$cli" "$work/cells.csv" "$nobody_dir/"
as_nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups prlimit --nproc="$1" -- "${@:2}"; }
check_exact "batch with RLIMIT_NPROC 1" 0 "$both_notes" \
  'as_nobody 1 "$nobody_dir/ketrano-cli" --batch "$nobody_dir/cells.csv" >"$work/nproc1.out"'
expect_true "batch with RLIMIT_NPROC 1: every row" 'cmp -s "$work/nproc1.out" "$work/cells.out"'
if [ "$cores" -gt 1 ]; then
  check_exact "batch with RLIMIT_NPROC 2" 0 "$(threads_note 1)" \
    'as_nobody 2 "$nobody_dir/ketrano-cli" --batch "$nobody_dir/cells.csv" >"$work/nproc2.out"'
  expect_true "batch with RLIMIT_NPROC 2: every row" 'cmp -s "$work/nproc2.out" "$work/cells.out"'
  # Pinned to one CPU the batch wants one worker, and room for the process, the thread that
  # takes the signals and one worker is enough: no note. One per core of the machine would not fit.
  first_cpu=$(sed -n 's/^Cpus_allowed_list:[[:space:]]*\([0-9]*\).*/\1/p' /proc/self/status)
  check "batch pinned to one CPU with room for one worker" 0 "" \
    'as_nobody 3 taskset -c "$first_cpu" "$nobody_dir/ketrano-cli" --batch "$nobody_dir/cells.csv" >"$work/pinned.out"'
  expect_true "batch pinned to one CPU: every row" 'cmp -s "$work/pinned.out" "$work/cells.out"'
fi
rm -rf "$nobody_dir"

# --- A batch fed its own output is refused, as cat refuses it.
cp "$work/cells.csv" "$work/self.csv"
# A file-size limit ends a batch that would read its own rows forever.
check_exact "batch appended to its input" 1 "ketrano-cli: cannot read $work/self.csv: it is standard output as well" \
  '(ulimit -f 20000 && exec "$cli" --batch "$work/self.csv" >>"$work/self.csv")'
check_exact "batch from standard input appended to it" 1 \
  'ketrano-cli: cannot read standard input: it is standard output as well' \
  '(ulimit -f 20000 && exec "$cli" --batch - <"$work/self.csv" >>"$work/self.csv")'
expect_true "batch fed its own output: the input as it was" 'cmp -s "$work/self.csv" "$work/cells.csv"'

# --- Messages are one clean line; JSON is valid whatever the bytes.
fffd=$'\xEF\xBF\xBD'
not_a_number='は浮動小数点数ではありません'
check_exact "json with a byte that is not UTF-8" 1 "ketrano-cli: S: '$fffd' $not_a_number" \
  '"$cli" --S $'"'"'\xFF'"'"' --json >"$work/ff.json"'
json_error="\"error\":{\"kind\":\"conversion\",\"message\":\"'$fffd' $not_a_number\"}}"
expect_true "json with a byte that is not UTF-8: valid UTF-8 with the error" \
  'iconv -f UTF-8 -t UTF-8 "$work/ff.json" >/dev/null && [ "$(tail -n 1 "$work/ff.json" | grep -cF -- "$json_error")" -eq 1 ]'
# A fit's JSON as well, after a good fit of a file whose name is not UTF-8 and with a data line
# quoted in its error; the summary echoes the name as the messages do.
"$cli" --S 1 --Jph 0.03 --csv >"$work/curve.csv" || fail "no curve"
ff_curve="$work/cell"$'\xFF'".csv"
cp "$work/curve.csv" "$ff_curve"
check "fit json of a file name that is not UTF-8" 0 '' \
  '"$cli" --fit "$ff_curve" --S 1 --json >"$work/ff-fit.json"'
expect_true "fit json of a file name that is not UTF-8: valid UTF-8 with U+FFFD" \
  'iconv -f UTF-8 -t UTF-8 "$work/ff-fit.json" >/dev/null &&
   grep -qF "{\"source\":\"$work/cell$fffd.csv\",\"parameters\":{\"S\":1.0," "$work/ff-fit.json"'
points=$(($(wc -l <"$work/curve.csv") - 1))
check "fit summary of a file name that is not UTF-8" 0 '' \
  '"$cli" --fit "$ff_curve" --S 1 >"$work/ff-fit.txt"'
expect_true "fit summary of a file name that is not UTF-8: U+FFFD" \
  '[ "$(head -n 1 "$work/ff-fit.txt")" = "measured: $work/cell$fffd.csv, $points points, load convention (current negative at short circuit)" ]'
printf '0,-0.03\n0.3,-0.028\n0.5;ab\xFFc\n0.6,0.02\n' >"$work/ff-line.txt"
check_exact "fit json of a data line that is not UTF-8" 1 \
  "ketrano-cli: $work/ff-line.txt:3: not two numbers: '0.5;ab${fffd}c'" \
  '"$cli" --fit "$work/ff-line.txt" --json >"$work/ff-line.json"'
expect_true "fit json of a data line that is not UTF-8: valid UTF-8 with the error" \
  'iconv -f UTF-8 -t UTF-8 "$work/ff-line.json" >/dev/null &&
   grep -qF "\"error\":{\"kind\":\"input\",\"message\":\"$work/ff-line.txt:3: not two numbers: '"'"'0.5;ab${fffd}c'"'"'\"}}" "$work/ff-line.json"'
expected_columns='(expected S, Jo, Jph, Rs, Rsh, n, T, J02, n2, Ns, Np, G)'
printf '\xFF\xFES\x00,\x00T\x00\n\x00' >"$work/utf16.csv"
check_exact "UTF-16 header" 1 "ketrano-cli: unknown column '$fffd${fffd}S\\x00' $expected_columns" \
  '"$cli" --batch "$work/utf16.csv" >/dev/null'
printf '"S\nX",T\n0.5,300\n' >"$work/newline.csv"
check_exact "quoted header name with a line break" 1 "ketrano-cli: unknown column 'S\\nX' $expected_columns" \
  '"$cli" --batch "$work/newline.csv" >/dev/null'
printf 'S\x1B]0;owned\x07,T\n' >"$work/escape.csv"
check_exact "header name with a terminal escape" 1 \
  "ketrano-cli: unknown column 'S\\x1b]0;owned\\x07' $expected_columns" \
  '"$cli" --batch "$work/escape.csv" >/dev/null'
# About four million empty names over four lines joined by quoted line breaks, each line under
# the 1 MiB line limit; kept, they once took 268 MB.
commas=$(head -c 999999 /dev/zero | tr '\0' ,)
printf '%s"\n"%s"\n"%s"\n"%s\n' "$commas" "$commas" "$commas" "$commas" >"$work/huge.csv"
limit=150000  # KiB of address space: the batch needs some 40 MB
if [ "$sanitized" = 1 ]; then limit=unlimited; fi
check_exact "header of four million columns" 1 'ketrano-cli: the header has 3999997 columns, more than 10000' \
  '(ulimit -v "$limit" && exec "$cli" --batch "$work/huge.csv" >/dev/null)'

# --- Messages in the terminal's character set (EUC-JP, a locale made by localedef); data stays
# UTF-8.
in_euc=(env LOCPATH="$locpath" LC_ALL="$euc_locale")
if [ "$("${in_euc[@]}" locale charmap 2>/dev/null)" != EUC-JP ]; then
  fail "cannot make the condition: the C library cannot use $euc_locale from $locpath"
fi
check_exact "message on an EUC-JP terminal" 1 "$(printf "ketrano-cli: S: 'abc' %s" "$not_a_number" | iconv -f UTF-8 -t EUC-JP)" \
  '"${in_euc[@]}" "$cli" --S abc --json >"$work/euc.json"'
check_exact "message on an EUC-JP terminal, a character it lacks" 1 \
  "$(printf "ketrano-cli: S: '?' %s" "$not_a_number" | iconv -f UTF-8 -t EUC-JP)" \
  '"${in_euc[@]}" "$cli" --S 한 >/dev/null'
"$cli" --S abc --json >"$work/utf8.json" 2>/dev/null
expect_true "json on an EUC-JP terminal: UTF-8 as elsewhere" 'cmp -s "$work/euc.json" "$work/utf8.json"'

# --- The progress line: on a terminal of its own only, its last draw the total. The input
# pauses, so that the batch outlasts the half second before the first draw.
awk 'BEGIN { print "S,Jph"; for (i = 0; i < 20000; i++) printf "0.%d,0.0%d\n", i % 9 + 1, i % 4 + 1 }' >"$work/bar.csv"
slow_input="{ head -n 1 '$work/bar.csv'; sleep 0.6; tail -n +2 '$work/bar.csv'; }"
bar_lines() { tr '\r' '\n' <"$1" | grep -aE '^[0-9]+ rows?$'; }
script -qec "$slow_input | '$cli' --batch - >'$work/bar.out'" "$work/bar.typescript" >/dev/null ||
  fail "cannot run the batch on a pseudo-terminal with script"
expect_true "progress line on a terminal of its own, ending at the total" \
  '[ "$(bar_lines "$work/bar.typescript" | tail -n 1)" = "20000 rows" ] && [ "$(wc -l <"$work/bar.out")" -eq 20001 ]'
script -qec "$slow_input | '$cli' --batch -" "$work/shared.typescript" >/dev/null ||
  fail "cannot run the batch on a pseudo-terminal with script"
expect_true "no progress line on the terminal of the rows" \
  '[ "$(grep -ac "^0\.[0-9],0\.0[0-9]," "$work/shared.typescript")" -eq 20000 ] && [ -z "$(bar_lines "$work/shared.typescript")" ]'

report
