#!/usr/bin/env bash
# Builds the signed installer bundle of a folder install from a build folder:
#   scripts/make_update_bundle.sh [--build DIR] [--version V] OUTDIR KEYFILE
# writes OUTDIR/UpTolvan (scripts/update_installer.sh followed by a gzip'd tar of CTolvan,
# tolvan-cli and VERSION, with MANIFEST and SHA256SUMS) and OUTDIR/UpTolvan.sig, signed with
# KEYFILE by the build's own tolvan-cli ("update sign"; it prints the public key).
# DIR defaults to $BUILD_DIR, else build/ of the repository; V to the program's version.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
build=${BUILD_DIR:-$repo/build}
version=""
while [ $# -gt 0 ]; do
    case $1 in
    --build) build=$2; shift 2 ;;
    --version) version=$2; shift 2 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) break ;;
    esac
done
if [ $# -ne 2 ]; then
    echo "usage: $0 [--build DIR] [--version V] OUTDIR KEYFILE" >&2
    exit 2
fi
out=$1
key=$2
if [ -z "$version" ]; then
    version=$(sed -n 's/.*kProgramVersion = \([0-9.]*\);.*/\1/p' "$repo/src/startup/core/appstate.h")
fi
[[ $version =~ ^[0-9]+(\.[0-9]{1,4})?$ ]] || { echo "not a version: '$version'" >&2; exit 2; }

program=$build/src/app/CTolvan
cli=$build/src/cli/tolvan-cli
for f in "$program" "$cli"; do
    [ -x "$f" ] || { echo "missing $f (build CTolvan and tolvan-cli first)" >&2; exit 1; }
done
[ -r "$key" ] || { echo "cannot read the key file $key" >&2; exit 1; }

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/files"
# Debugging sections stay in the build folder; the clerk's copy does not need them.
for f in "$program" "$cli"; do
    objcopy --strip-debug "$f" "$stage/files/$(basename "$f")" 2>/dev/null || cp "$f" "$stage/files/"
    chmod 0755 "$stage/files/$(basename "$f")"
done
printf '%s\n' "$version" >"$stage/files/VERSION"
chmod 0644 "$stage/files/VERSION"
printf '%s\n' CTolvan tolvan-cli VERSION >"$stage/files/MANIFEST"
(cd "$stage/files" && sha256sum CTolvan tolvan-cli VERSION >SHA256SUMS)
tar -czf "$stage/payload.tgz" --owner=0 --group=0 --numeric-owner -C "$stage/files" \
    MANIFEST SHA256SUMS CTolvan tolvan-cli VERSION

header=$here/update_installer.sh
offset=$(wc -c <"$header")
grep -qx 'PAYLOAD_OFFSET=0000000000' "$header"
sed "s/^PAYLOAD_OFFSET=0000000000\$/PAYLOAD_OFFSET=$(printf '%010d' "$offset")/" "$header" \
    >"$stage/UpTolvan"
[ "$(wc -c <"$stage/UpTolvan")" -eq "$offset" ]
cat "$stage/payload.tgz" >>"$stage/UpTolvan"

mkdir -p "$out"
rm -f "$out/UpTolvan.sig"
mv "$stage/UpTolvan" "$out/UpTolvan"
"$cli" update sign "$out/UpTolvan" "$key"
echo "UpTolvan $version: $out/UpTolvan ($(wc -c <"$out/UpTolvan") bytes) and $out/UpTolvan.sig"
