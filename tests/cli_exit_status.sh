#!/usr/bin/env bash
# Exit statuses and argument handling of ketrano-cli: 0 for a completed run, 1 for a run that
# ended in an error (still printing its JSON), 2 for bad usage with one line on stderr.
# Usage: cli_exit_status.sh KETRANO_CLI PROJECT_VERSION TEST_DATA_DIRECTORY
set -u
cli=$1
version=$2
rtc=$3/rtc_france.csv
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
expect 0 '^S,T,Voc,.*,error,Voc_exact,Isc_exact,Pmax_exact,FF_exact,eta_exact,Vmp_exact,Imp_exact$' \
  --batch "${TMPDIR:-/tmp}/ketrano-batch.$$" --exact
expect 0 '^S,T,Voc_exact,Isc_exact,Pmax_exact,FF_exact,eta_exact,Vmp_exact,Imp_exact,Roc_exact,Rsc_exact,error$' \
  --batch "${TMPDIR:-/tmp}/ketrano-batch.$$" --exact-only
expect 0 "^0.5,x,,,,,,,,,,T: 'x' は浮動小数点数ではありません$" \
  --batch "${TMPDIR:-/tmp}/ketrano-batch.$$" --exact-only
expect 2 'ketrano-cli: --exact excludes --exact-only (see --help)$' \
  --batch "${TMPDIR:-/tmp}/ketrano-batch.$$" --exact-only --exact
expect 1 'ketrano-cli: cannot read' --batch /nonexistent-directory/cells.csv
expect 2 'ketrano-cli:' --batch - --S 1
rm -f "${TMPDIR:-/tmp}/ketrano-batch.$$"
# --exact: the exact figures of any run, in the summary and the JSON.
expect 0 '^Voc (exact) = 0\.[0-9]* V$' --exact --S 243 --Jo 1e-12 --Jph 0.04 --Rs 0.005 --Rsh 1000 --n 1.2
expect 0 '"exact":{"Voc":{"value":0\.' --exact --json
expect 1 '"exact":null' --exact --json --S abc
expect 2 'ketrano-cli: --csv excludes --exact (see --help)' --exact --csv
# A module or a second diode: the exact road alone, said once; no sweep to list or draw.
expect 0 '^note: Ns, Np or J02 is given: the stepping sweep models one cell with one diode; only the exact figures are given$' --Ns 72
expect 0 '^Voc (exact) = 46\.776392 V$' --Ns 72
expect 0 '"note":"Ns, Np or J02 is given' --J02 1e-9 --json
expect 0 '^Voc = 0.66 V$' --Ns 1 --J02 0
expect 1 "^ketrano-cli: --csv lists the stepping sweep's points, and there are none: Ns, Np or J02" --Ns 72 --csv
expect 1 "^ketrano-cli: --png draws the stepping sweep's points" --Np 2 --png "${TMPDIR:-/tmp}/ketrano-module.$$.png"
if [ -e "${TMPDIR:-/tmp}/ketrano-module.$$.png" ]; then
  echo "FAIL: --png of a module wrote a file"; failures=$((failures + 1))
else
  passed=$((passed + 1))
fi
expect 1 'ketrano-cli:  Ns エラー　' --Ns 2.5
printf 'S,Ns\n0.5,72\n0.5,1\n' > "${TMPDIR:-/tmp}/ketrano-batch.$$"
expect 0 '^S,Ns,Voc,.*,error,Voc_exact,.*,Imp_exact$' --batch "${TMPDIR:-/tmp}/ketrano-batch.$$"
expect 0 '^0.5,72,,,,,,,,,,"Ns, Np or J02 is given' --batch "${TMPDIR:-/tmp}/ketrano-batch.$$"
rm -f "${TMPDIR:-/tmp}/ketrano-batch.$$"
# The fit of a module's curve and the two-diode model.
expect 0 '^Ns = 36 (given)$' --fit "$3/module_36.csv" --S 156.25 --T 298.15 --Ns 36
expect 0 '^n2 = 2 (held)$' --fit "$rtc" --S 1 --T 306.15 --model two-diode
expect 0 '^RMSE = 0.000732622 A$' --fit "$rtc" --S 1 --T 306.15 --model two-diode
expect 1 'ketrano-cli: the one-diode model has no parameter J02 to fix' --fit "$rtc" --fix J02=1e-9
expect 2 "ketrano-cli: --model wants one-diode or two-diode, not 'x'" --fit "$rtc" --model x
# --curve and --curve-file: the exact curve as CSV; bad ranges and files in one line.
expect 0 '^0.55,-0.004497746729060396$' --curve -0.2:0.8:0.25
expect 0 '^voltage_V,current_A$' --curve 0:0.7:0.1 --J02 1e-9 --Ns 36 --Np 2
expect 2 'ketrano-cli: --curve: the step must not be 0 (see --help)$' --curve 0:1:0
expect 2 "ketrano-cli: --curve wants START:STOP:STEP, three finite numbers in volts, not '0:1' (see --help)$" --curve 0:1
expect 1 'ketrano-cli: Ns: must be a whole number of at least 1$' --curve 0:1:0.5 --Ns 2.5
expect 1 'ketrano-cli: cannot read /nonexistent-directory/v.txt' --curve-file /nonexistent-directory/v.txt
printf '0.1\n0.2 V\n' > "${TMPDIR:-/tmp}/ketrano-volts.$$"
expect 1 "ketrano-cli: ${TMPDIR:-/tmp}/ketrano-volts.$$:2: '0.2 V' is no finite voltage$" \
  --curve-file "${TMPDIR:-/tmp}/ketrano-volts.$$"
rm -f "${TMPDIR:-/tmp}/ketrano-volts.$$"
# The fit of the RTC France cell reaches the published optimum, RMSE 7.7301e-4 A.
expect 0 '^RMSE = 0.000773006 A$' --fit "$rtc" --S 1 --T 306.15
expect 0 '"rmse":0.000773006' --fit "$rtc" --S 1 --T 306.15 --json
expect 0 '^voltage_V,current_A,fitted_current_A,residual_A$' --fit "$rtc" --csv
expect 0 '^Rs = 0.03 ohm (fixed)$' --fit "$rtc" --fix Rs=0.03
expect 1 "ketrano-cli: Rs: 'x' は浮動小数点数ではありません" --fit "$rtc" --fix Rs=x
expect 1 'ketrano-cli:  S エラー　' --fit "$rtc" --S 0
expect 1 "the fixed n = 0 is outside the fit's range" --fit "$rtc" --fix n=0
expect 1 '"kind":"input"' --fit /nonexistent-directory/curve.txt --json
expect 2 'ketrano-cli: --fix requires --fit (see --help)' --fix Rs=0
expect 2 'ketrano-cli: --fit wants a file name' --fit ""
expect 2 'ketrano-cli: --Jo excludes --fit' --fit "$rtc" --Jo 1
if [ "$(/bin/sh -c "'$cli' --bogus 2>&1 >/dev/null" | wc -l)" -eq 1 ]; then
  passed=$((passed + 1))
else
  echo "FAIL: usage error is not one line"; failures=$((failures + 1))
fi
rm -f /tmp/ketrano-cli-stderr.$$
echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
