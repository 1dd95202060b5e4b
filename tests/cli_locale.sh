#!/usr/bin/env bash
# ketrano-cli writes the same bytes whatever the C library's locale: its summary, JSON, CSV and
# PNG, and those of a fit, under each test locale equal those under C.UTF-8. A locale the C library cannot use fails
# the test (a pass without it would prove nothing). A build without the window has no PNG writer
# (HAS_PNG 0): there the PNG outputs are left out.
# Usage: cli_locale.sh CLI HAS_PNG LOCPATH TEST_DATA_DIRECTORY LOCALE...
set -u
cli=$1
has_png=$2
locpath=$3
rtc=$4/rtc_france.csv
shift 4
kinds=(summary json csv exact-summary exact-json fit-summary fit-json fit-csv)
if [ "$has_png" = 1 ]; then
  kinds+=(png png-run)
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

outputs() {  # outputs LOCALE: every output of the tool under LOCALE, into $work/LOCALE.*
  local locale=$1
  local -a env=(env "LOCPATH=$locpath" "LC_ALL=$locale")
  "${env[@]}" "$cli" >"$work/$locale.summary" 2>&1
  "${env[@]}" "$cli" --Rs 0.5 --json >"$work/$locale.json" 2>&1
  "${env[@]}" "$cli" --T 350 --csv >"$work/$locale.csv" 2>&1
  "${env[@]}" "$cli" --S 243 --Rs 0.005 --exact >"$work/$locale.exact-summary" 2>&1
  "${env[@]}" "$cli" --S 4 --Jph 0.035 --exact --json >"$work/$locale.exact-json" 2>&1
  "${env[@]}" "$cli" --fit "$rtc" --S 1 --T 306.15 >"$work/$locale.fit-summary" 2>&1
  "${env[@]}" "$cli" --fit "$rtc" --fix n=1.5 --json >"$work/$locale.fit-json" 2>&1
  "${env[@]}" "$cli" --fit "$rtc" --csv >"$work/$locale.fit-csv" 2>&1
  if [ "$has_png" = 1 ]; then
    "${env[@]}" "$cli" --png "$work/$locale.png" --size 800x642 >"$work/$locale.png-run" 2>&1
  fi
}

outputs C.UTF-8
for locale in "$@"; do
  if [ "$(LOCPATH=$locpath LC_ALL=$locale locale charmap 2>/dev/null)" != UTF-8 ]; then
    echo "FAIL: the C library cannot use $locale from $locpath"
    failures=$((failures + 1))
    continue
  fi
  outputs "$locale"
  for kind in "${kinds[@]}"; do
    if [ ! -s "$work/C.UTF-8.$kind" ]; then
      echo "FAIL: no $kind output under C.UTF-8"
      failures=$((failures + 1))
    elif ! cmp -s "$work/C.UTF-8.$kind" "$work/$locale.$kind"; then
      echo "FAIL: the $kind output under $locale differs from C.UTF-8"
      diff <(head -c 2000 "$work/C.UTF-8.$kind") <(head -c 2000 "$work/$locale.$kind") | head -10
      failures=$((failures + 1))
    fi
  done
done
echo "$failures failed"
[ "$failures" -eq 0 ]
