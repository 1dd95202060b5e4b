#!/bin/sh
# Builds locales into DIR with localedef, so that the tests that run under them do not depend on
# the locales a machine happens to have, and checks that the C library takes each one.
# Usage: make_locales.sh DIR NAME...   (NAME such as de_DE.UTF-8 or ja_JP.EUC-JP: the source
#        before ".", the character map after it)
set -u
dir=$1
shift
mkdir -p "$dir" || exit 1
status=0
for name in "$@"; do
  source=${name%%.*}
  wanted=${name#*.}
  # localedef exits 1 when it only warned; whether the C library can use the result decides.
  localedef -i "$source" -f "$wanted" "$dir/$name" >"$dir/$name.log" 2>&1
  charmap=$(LOCPATH=$dir LC_ALL=$name locale charmap 2>/dev/null)
  if [ "$charmap" != "$wanted" ]; then
    echo "cannot make the locale $name in $dir with localedef (Debian's 'locales' package" \
         "provides its source):"
    cat "$dir/$name.log"
    status=1
  else
    echo "$name: decimal point '$(LOCPATH=$dir LC_ALL=$name locale decimal_point)'"
  fi
done
exit $status
