#!/usr/bin/env bash
# Exit statuses and argument handling of ketrano-cli: 0 for a completed run, 1 for a run that
# ended in an error (still printing its JSON), 2 for bad usage with one line on stderr.
# Usage: cli_exit_status.sh KETRANO_CLI PROJECT_VERSION
set -u
cli=$1
version=$2
failures=0
passed=0
expect() {  # expect STATUS PATTERN ARGS...
  local status=$1 pattern=$2
  shift 2
  local out err code
  out=$("$cli" "$@" 2>/tmp/ketrano-cli-stderr.$$)
  code=$?
  err=$(cat /tmp/ketrano-cli-stderr.$$)
  if [ "$code" -ne "$status" ]; then
    echo "FAIL: ketrano-cli $* exited $code, expected $status"; failures=$((failures + 1))
  elif ! grep -q -- "$pattern" <<<"$out$err"; then
    echo "FAIL: ketrano-cli $* printed no '$pattern'"; failures=$((failures + 1))
  else
    passed=$((passed + 1))
  fi
}
expect 0 'Voc = 0.66 V'
expect 0 '"points":\[\[-0.2,'  --json
expect 1 '"kind":"validation"' --Rs -0.5 --json
expect 1 "\"message\":\"'' " --S "" --json
expect 1 '"kind":"invalid"' --Jo 0 --T 10 --json
expect 2 'ketrano-cli:' --bogus
expect 2 'ketrano-cli: not expected: --bogus 1 (see --help)$' --bogus 1
expect 2 'ketrano-cli:' --S
expect 0 'Usage' --help
expect 0 "^ketrano-cli $version\$" --version
expect 0 '^voltage_V,current_A,power_W$' --csv
expect 2 'ketrano-cli:' --json --csv
expect 2 'ketrano-cli:' --size 10x10
expect 2 'ketrano-cli: --batch wants a file name' --batch ""
expect 2 'ketrano-cli: --png wants a file name' --png ""
expect 2 'ketrano-cli: --size wants WxH' --png x.png --size 4294967696x400
expect 2 'ketrano-cli: --size wants WxH' --png x.png --size 0x400
expect 2 'ketrano-cli: --png - and --json' --png - --json
printf 'S,T\n0.5,300\n0.5,x\n' > "${TMPDIR:-/tmp}/ketrano-batch.$$"
expect 0 "T: 'x' は浮動小数点数ではありません" --batch "${TMPDIR:-/tmp}/ketrano-batch.$$"
expect 1 'ketrano-cli: cannot read' --batch /nonexistent-directory/cells.csv
expect 2 'ketrano-cli:' --batch - --S 1
rm -f "${TMPDIR:-/tmp}/ketrano-batch.$$"
if [ "$(/bin/sh -c "'$cli' --bogus 2>&1 >/dev/null" | wc -l)" -eq 1 ]; then
  passed=$((passed + 1))
else
  echo "FAIL: usage error is not one line"; failures=$((failures + 1))
fi
rm -f /tmp/ketrano-cli-stderr.$$
echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
