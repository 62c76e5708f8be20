#!/usr/bin/env bash
# Builds the Debian package from a build folder with CPack, unpacks it into a scratch root with
# dpkg -x and checks what a user would get: the control fields, the exact file list, the desktop
# entry, the MIME package, the icons, the programs stripped and free of build-folder paths, and
# both programs started from the scratch root, where the package's marker keeps their data out
# of the installed folders even though root can write to them. Also checks that a plain `cmake --install` puts
# the same files under another prefix.
# usage: check_deb.sh BUILD_DIR VERSION
set -euo pipefail
build=$(cd "$1" && pwd)
version=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tolvan-deb.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

for tool in cpack dpkg-deb dpkg-shlibdeps file xmllint readelf; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup.sh installs it)"
done
for program in src/app/CTolvan src/cli/tolvan-cli; do
  [ -x "$build/$program" ] || fail "$build/$program is not built"
done

# --- the package
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack could not build the package"; }
deb="$scratch/out/tolvan_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { ls -R "$scratch/out" >&2; fail "no $(basename "$deb")"; }
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tolvan ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), the build says $version"
[ "$(field Section)" = misc ] || fail "Section: $(field Section)"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer: $(field Maintainer)"
[ -n "$(field Description)" ] || fail "no Description"
depends=$(field Depends)
for lib in libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libsqlite3-0 libgsf-1-114 \
           libsodium23 zlib1g libc6; do
  [[ ", $depends," =~ ,\ $lib[\ ,] ]] || fail "Depends lacks $lib: $depends"
done

# Exactly these files (directories aside), owned by root, programs 0755 and the rest 0644.
expected=(/usr/bin/CTolvan /usr/bin/tolvan-cli /usr/share/tolvan/package-install
          /usr/share/applications/tolvan.desktop
          /usr/share/mime/packages/tolvan-tlv.xml
          /usr/share/icons/hicolor/scalable/apps/tolvan.svg
          /usr/share/icons/hicolor/scalable/mimetypes/application-x-tolvan-tlv.svg)
sizes=(16 24 32 48 64 128 256)
for size in "${sizes[@]}"; do
  expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/tolvan.png"
             "/usr/share/icons/hicolor/${size}x${size}/mimetypes/application-x-tolvan-tlv.png")
done
dpkg-deb -c "$deb" >"$scratch/contents"
diff <(printf '%s\n' "${expected[@]}" | sort) \
     <(awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' "$scratch/contents" | sort) ||
  fail "the package's files differ from the list above (< expected, > packaged)"
awk '$2 != "root/root" { print; bad = 1 } END { exit bad }' "$scratch/contents" ||
  fail "files not owned by root"
awk '$1 !~ /^d/ && $6 ~ /\/bin\// && $1 != "-rwxr-xr-x" { print; bad = 1 }
     $1 !~ /^d/ && $6 !~ /\/bin\// && $1 != "-rw-r--r--" { print; bad = 1 } END { exit bad }' \
  "$scratch/contents" || fail "wrong modes"

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
share="$root/usr/share"

# --- desktop entry: valid, its program, icon and MIME type all in the package
desktop="$share/applications/tolvan.desktop"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate rejects tolvan.desktop"
else
  echo "desktop-file-validate not installed: entry checked by its keys only"
fi
key() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(key Type)" = Application ] || fail "Type=$(key Type)"
exec_program=$(key Exec | cut -d' ' -f1)
[ -x "$root/usr/bin/$exec_program" ] || fail "Exec names $exec_program, not in /usr/bin"
icon=$(key Icon)
[ -f "$share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "Icon=$icon has no application icon"

# --- MIME package: well formed, defines the type the entry opens, compiles
mime="$share/mime/packages/tolvan-tlv.xml"
xmllint --noout "$mime" || fail "tolvan-tlv.xml is not well formed"
mime_type=$(xmllint --xpath 'string(//*[local-name()="mime-type"]/@type)' "$mime")
[ "$(key MimeType)" = "$mime_type;" ] || fail "MimeType=$(key MimeType) but the package defines $mime_type"
mime_icon=$(xmllint --xpath 'string(//*[local-name()="icon"]/@name)' "$mime")
[ -f "$share/icons/hicolor/scalable/mimetypes/$mime_icon.svg" ] || fail "MIME icon $mime_icon missing"
glob=$(xmllint --xpath 'string(//*[local-name()="glob"]/@pattern)' "$mime")
[ "$glob" = "*.tlv" ] || fail "glob $glob"
if command -v update-mime-database >/dev/null; then
  cp -r "$share/mime" "$scratch/mime"
  update-mime-database "$scratch/mime" >"$scratch/mime.log" 2>&1 ||
    { cat "$scratch/mime.log" >&2; fail "update-mime-database rejects the package"; }
  [ -f "$scratch/mime/${mime_type}.xml" ] || fail "update-mime-database made no $mime_type"
  grep -q ":$mime_type:\*\.tlv" "$scratch/mime/globs2" || fail "*.tlv not in the compiled globs"
fi

# --- icons: every PNG the size its folder says, the drawings well-formed SVG
for size in "${sizes[@]}"; do
  for png in "$share/icons/hicolor/${size}x${size}"/*/*.png; do
    file -b "$png" | grep -q "^PNG image data, $size x $size," || fail "$png: $(file -b "$png")"
  done
done
for svg in "$share"/icons/hicolor/scalable/*/*.svg; do
  [ "$(xmllint --xpath 'local-name(/*)' "$svg")" = svg ] || fail "$svg is not an SVG drawing"
done

# --- the programs: stripped, no search path into the build folder, and they start
for program in CTolvan tolvan-cli; do
  file -b "$root/usr/bin/$program" | grep -q ', stripped' || fail "$program is not stripped"
  if readelf -d "$root/usr/bin/$program" | grep -E 'RPATH|RUNPATH'; then
    fail "$program carries a library search path"
  fi
  if ldd "$root/usr/bin/$program" | grep 'not found'; then
    fail "$program needs a library this system lacks"
  fi
done
home="$scratch/home"
mkdir -p "$home"
# Run as root the scratch root's bin folder is writable, so a program that went further than
# answering would write its data folder there: both must stay as they are.
(cd "$root" && find . | sort) >"$scratch/root.before"
run() {
  # A clean environment: the scratch root's programs only, no display, a home of their own.
  # The package carries no libraries of its own, so the system's are the ones to load.
  env -i PATH=/usr/bin:/bin HOME="$home" XDG_DATA_HOME="$home/share" \
    XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=offscreen \
    timeout 60 "$@"
}
out=$(run "$root/usr/bin/CTolvan" --version) || fail "CTolvan --version failed"
[ "$out" = "CTolvan $version" ] || fail "CTolvan --version printed: $out"
out=$(run "$root/usr/bin/tolvan-cli" --version) || fail "tolvan-cli --version failed"
[ "$out" = "tolvan-cli $version" ] || fail "tolvan-cli --version printed: $out"
out=$(run "$root/usr/bin/tolvan-cli" help) || fail "tolvan-cli help failed"
grep -q '^usage: tolvan-cli' <<<"$out" || fail "tolvan-cli help printed: $out"
grep -q '^  backup ' <<<"$out" || fail "tolvan-cli help lists no backup command"
if [ -n "$(ls -A "$home")" ]; then
  find "$home" >&2
  fail "asking for the version or the help wrote files"
fi
diff "$scratch/root.before" <(cd "$root" && find . | sort) >&2 ||
  fail "asking for the version or the help wrote into the installed folders"

# --- the package's marker: with it the programs are a package install even where their folder
# can be written (as /usr/bin by root): a register made from the scratch root goes to the
# user's data folder, and the installed folders stay as they were.
marker="$share/tolvan/package-install"
[ "$(wc -l <"$marker")" = 1 ] && [ -s "$marker" ] || fail "package-install is not one line of text"
[ -w "$root/usr/bin" ] || fail "the scratch root's bin folder cannot be written: nothing is tried"
run "$root/usr/bin/tolvan-cli" data init >"$scratch/init.log" 2>&1 ||
  { cat "$scratch/init.log" >&2; fail "tolvan-cli data init failed"; }
[ -f "$home/share/tolvan/Data/Contract.dbf" ] ||
  { find "$home" >&2; fail "data init made no register in the user's data folder"; }
diff "$scratch/root.before" <(cd "$root" && find . | sort) >&2 ||
  fail "a package install wrote into the installed folders"

# --- cmake --install alone: the same files under another prefix
cmake --install "$build" --prefix "$scratch/prefix" >"$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log" >&2; fail "cmake --install failed"; }
diff <(printf '%s\n' "${expected[@]#/usr}" | sort) \
     <(cd "$scratch/prefix" && find . ! -type d | sed 's/^\.//' | sort) ||
  fail "cmake --install puts other files than the package holds"

echo "package checked: ${#expected[@]} files"
