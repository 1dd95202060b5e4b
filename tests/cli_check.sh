# The checks the shell tests of ketrano-cli share; sourced after setting $work, a scratch folder.
failures=0
passed=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# check NAME STATUS STDERR COMMAND: runs the shell text COMMAND with its stderr in a file. The
# exit status must be STATUS, and stderr empty when STDERR is "", else exactly one line that the
# extended regular expression STDERR matches whole.
check() {
  local name=$1 status=$2 pattern=$3 command=$4 code
  eval "$command" 2>"$work/err"
  code=$?
  if [ "$code" -ne "$status" ]; then
    fail "$name: exit status $code, expected $status; stderr: $(head -c 300 "$work/err")"
  elif [ -z "$pattern" ] && [ -s "$work/err" ]; then
    fail "$name: stderr should be empty: $(head -c 300 "$work/err")"
  elif [ -n "$pattern" ] && { [ "$(wc -l <"$work/err")" -ne 1 ] || ! grep -Eqx -- "$pattern" "$work/err"; }; then
    fail "$name: stderr '$(head -c 300 "$work/err")' is not one line matching '$pattern'"
  else
    passed=$((passed + 1))
  fi
}

# check_exact NAME STATUS LINES COMMAND: as check, with stderr exactly the text LINES (lines
# separated by newlines, bytes as they are) and a final newline.
check_exact() {
  local name=$1 status=$2 expected=$3 command=$4 code
  eval "$command" 2>"$work/err"
  code=$?
  if [ "$code" -ne "$status" ]; then
    fail "$name: exit status $code, expected $status; stderr: $(head -c 300 "$work/err")"
  elif ! cmp -s "$work/err" <(printf '%s\n' "$expected"); then
    fail "$name: stderr '$(head -c 300 "$work/err")' is not '$expected'"
  else
    passed=$((passed + 1))
  fi
}

# expect_true NAME COMMAND: the shell text COMMAND must succeed.
expect_true() {
  if eval "$2"; then passed=$((passed + 1)); else fail "$1"; fi
}

# Every line of FILE is whole (the file ends in a line break) and has FIELDS comma-separated
# fields.
whole_lines() {
  [ -s "$1" ] && [ "$(tail -c 1 "$1" | od -An -c | tr -d ' ')" = '\n' ] &&
    [ "$(awk -F, -v n="$2" 'NF != n' "$1" | wc -l)" -eq 0 ]
}

# Waits up to 60 s until FILE has at least LINES lines.
wait_for_lines() {
  local i
  for ((i = 0; i < 600; i++)); do
    [ -f "$1" ] && [ "$(wc -l <"$1")" -ge "$2" ] && return 0
    sleep 0.1
  done
  return 1
}

# The line that ends every test: the counts, and the exit status.
report() {
  echo "$passed passed, $failures failed"
  [ "$failures" -eq 0 ]
}

# Closes every descriptor above stderr that this shell holds (a test runner's, say), so that a
# limit on descriptors counts the program's own. For a subshell that then runs the program.
close_extra_fds() {
  local fd
  for fd in $(ls "/proc/$BASHPID/fd"); do
    if [ "$fd" -gt 2 ]; then eval "exec $fd>&-"; fi
  done
}
