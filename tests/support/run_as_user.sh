#!/usr/bin/env bash
# Runs a test program as an ordinary user (nobody) when the suite runs as root, so behaviour
# that differs between root, who can write to any folder, and everyone else is tried both
# ways. Run by anyone else it has nothing to add (the ordinary run is already a user's) and
# reports a skip, as it does when this machine cannot switch users.
# usage: run_as_user.sh PROGRAM [ARGUMENTS...]
set -u
skip() { echo "skipped: $*"; exit 77; }
[ "$(id -u)" = 0 ] || skip "not root: the ordinary run is already a user's"
command -v setpriv >/dev/null || skip "setpriv is missing"
as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
"${as_user[@]}" test -x "$1" || skip "$1 cannot be run by an ordinary user here"
home=$(mktemp -d "${TMPDIR:-/tmp}/tolvan-user.XXXXXX")
trap 'rm -rf "$home"' EXIT
chown 65534:65534 "$home"
"${as_user[@]}" env -u XDG_RUNTIME_DIR -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_CACHE_HOME \
  HOME="$home" TMPDIR="$home" USER=nobody "$@"
