# Sourced by the shell tests that run ketrano-cli with its modules. The program loads a module only
# from a folder that nobody but root and its user can change, from "/" down (a sticky shared folder
# such as /tmp counts as writable), so a build tree cloned under /tmp could draw no PNG at all.
# These functions find or make a place the program trusts, whatever folder the tree is in.

# path_trusted PATH: every folder from "/" down to PATH belongs to root or to this user and is
# writable by no group and no other user, as the program's own check wants it.
path_trusted() {
  local path me part owner mode name
  local -a names
  path=$(realpath -m -- "$1") || return 1
  me=$(id -u)
  IFS=/ read -r -a names <<<"${path#/}"
  part=/
  for name in "" "${names[@]}"; do
    [ -n "$name" ] && part=${part%/}/$name
    owner=$(stat -c %u -- "$part" 2>/dev/null) && mode=$(stat -c %a -- "$part") || return 1
    { [ "$owner" = 0 ] || [ "$owner" = "$me" ]; } || return 1
    (( (8#$mode & 8#022) == 0 )) || return 1
  done
}

# trusted_folder PREFERRED: prints a new empty folder inside PREFERRED when that is trusted, else in
# the first trusted one of /srv, /opt, /var/lib and this user's home; fails when none is. The
# folder is readable by all (mode 755): a test runs the program as another user too. The caller
# removes it.
trusted_folder() {
  local parent folder
  for parent in "$1" /srv /opt /var/lib "${HOME:-}"; do
    [ -n "$parent" ] && [ -d "$parent" ] && [ -w "$parent" ] && path_trusted "$parent" || continue
    folder=$(mktemp -d "$parent/ketrano-test.XXXXXX") && chmod 755 "$folder" || continue
    echo "$folder"
    return 0
  done
  echo "no trusted folder for the program and its modules (tried $1, /srv, /opt, /var/lib," \
    "${HOME:-no home})" >&2
  return 1
}
