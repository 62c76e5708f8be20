#!/usr/bin/env bash
# The release bundle as a release makes it: scripts/make_update_bundle.sh over this build's own
# programs, signed with a key made here. Checks its signature with the build's tolvan-cli (and
# that one byte changed does not verify), then runs it over a folder install of an older version
# and starts the new programs from there. The installer's own cases (rollback, a damaged
# bundle) are tests/updater/test_update_bundle.cpp's.
# usage: check_bundle.sh SOURCE_DIR BUILD_DIR VERSION
set -euo pipefail
source=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
version=$3
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tolvan-bundle.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cli=$build/src/cli/tolvan-cli
[ -x "$cli" ] && [ -x "$build/src/app/CTolvan" ] || fail "CTolvan and tolvan-cli are not built"

# A key pair of this test only.
key=$scratch/maker.key
(umask 077 && head -c 32 /dev/urandom | base64 >"$key")
out=$scratch/out
bash "$source/scripts/make_update_bundle.sh" --build "$build" "$out" "$key" >"$scratch/make.log" 2>&1 ||
  { cat "$scratch/make.log" >&2; fail "make_update_bundle.sh failed"; }
bundle=$out/UpTolvan
[ -f "$bundle" ] && [ -f "$bundle.sig" ] || fail "no UpTolvan and UpTolvan.sig in $out"
public=$(sed -n 's/^Cheia publica (UpdateKey): //p' "$scratch/make.log")
[ -n "$public" ] || { cat "$scratch/make.log" >&2; fail "no public key printed"; }
echo "bundle: $(stat -c %s "$bundle") bytes"

# The build's own check, with the test's key as the machine setting.
tolvan() {
  env TOLVAN_HOME="$scratch/cli" TOLVAN_CONFIG_HOME="$scratch/config" QT_QPA_PLATFORM=offscreen \
    "$cli" "$@"
}
tolvan machine set UpdateKey "$public" >/dev/null || fail "machine set UpdateKey"
tolvan update verify "$bundle" >/dev/null || fail "the bundle does not verify with its own key"
changed=$scratch/changed/UpTolvan
mkdir -p "$(dirname "$changed")"
cp "$bundle" "$changed" && cp "$bundle.sig" "$changed.sig"
middle=$(( $(stat -c %s "$changed") / 2 ))
byte=$(od -An -tu1 -j "$middle" -N1 "$changed" | tr -d ' ')
printf "$(printf '\\%03o' $(( byte ^ 1 )))" | dd of="$changed" bs=1 seek="$middle" conv=notrunc status=none
! cmp -s "$bundle" "$changed" || fail "the byte was not changed"
if tolvan update verify "$changed" >/dev/null 2>&1; then
  fail "a bundle with one byte changed verifies"
fi

# A folder install of an older version, with the user's data beside the programs.
app=$scratch/app
mkdir -p "$app/Data"
for program in CTolvan tolvan-cli; do
  printf '#!/bin/sh\necho "%s 1.0150"\n' "$program" >"$app/$program"
  chmod 0755 "$app/$program"
done
echo "contract" >"$app/Data/Contr.dbf"

# The bundle itself: the new programs, the old ones kept.
/bin/sh "$bundle" "$app/CTolvan" >"$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log" >&2; fail "the bundle did not install"; }
out=$("$app/CTolvan" --version) || fail "the new CTolvan does not start"
[ "$out" = "CTolvan $version" ] || fail "CTolvan after the update: $out"
[ "$(QT_QPA_PLATFORM=offscreen "$app/tolvan-cli" --version)" = "tolvan-cli $version" ] ||
  fail "tolvan-cli after the update"
[ "$(cat "$app/Data/Contr.dbf")" = contract ] || fail "the update changed the user's data"
[ "$("$app/Previous/CTolvan")" = "CTolvan 1.0150" ] || fail "the old CTolvan is not kept in Previous"
for leftover in .UpTolvan.new .UpTolvan.swapping .UpTolvan.rollback; do
  [ ! -e "$app/$leftover" ] || fail "$leftover left in the folder"
done

echo "bundle checked"
