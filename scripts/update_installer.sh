#!/bin/sh
# UpTolvan: a new version of Tolvan for a folder install, a shell script with a gzip'd tar of
# the program's files after its first PAYLOAD_OFFSET bytes (scripts/make_update_bundle.sh
# writes both). The program starts it, after checking the signature of this whole file, as
#   /bin/sh UpTolvan "/folder/CTolvan"
# It unpacks the files beside the program's (.UpTolvan.new), checks them, keeps the files it
# replaces in Previous/ together with a copy of this script as Previous/rollback, and only
# then moves each new file over the old one with a rename. It starts nothing.
#   sh Previous/rollback      puts the kept version back (and keeps the replaced one there,
#                             so running it again goes forward again)
set -u
PAYLOAD_OFFSET=0000000000

die() {
    echo "UpTolvan: $*" >&2
    exit 1
}

# Every name of DIR/MANIFEST is a plain file name (nothing outside the folder is touched)
# of a file that DIR holds.
complete() {
    [ -s "$1/MANIFEST" ] || return 1
    while IFS= read -r name; do
        case $name in
        '' | */* | .* | *'\'*) return 1 ;;
        esac
        [ -f "$1/$name" ] || return 1
    done <"$1/MANIFEST"
}

# link_or_copy FROM TO: the kept copy shares the file until the new one replaces it.
link_or_copy() {
    ln "$1" "$2" 2>/dev/null || cp -p "$1" "$2"
}

# swap FOLDER SOURCE KEEP SCRIPT: KEEP receives the files of FOLDER that SOURCE replaces
# (named in SOURCE/MANIFEST) or removes (named in SOURCE/ABSENT), with its own MANIFEST and
# ABSENT lists and SCRIPT as its rollback; then each file of SOURCE is renamed into FOLDER.
swap() {
    folder=$1 source=$2 keep=$3 script=$4
    rm -rf "$keep.new" && mkdir "$keep.new" || return 1
    : >"$keep.new/MANIFEST" && : >"$keep.new/ABSENT" || return 1
    touch "$source/ABSENT" || return 1
    cat "$source/MANIFEST" "$source/ABSENT" | while IFS= read -r name; do
        if [ -e "$folder/$name" ]; then
            link_or_copy "$folder/$name" "$keep.new/$name" || exit 1
            echo "$name" >>"$keep.new/MANIFEST"
        else
            echo "$name" >>"$keep.new/ABSENT"
        fi
    done || return 1
    cp "$script" "$keep.new/rollback" || return 1
    rm -rf "$keep" && mv "$keep.new" "$keep" || return 1

    # From here on the folder changes, one rename per file.
    : >"$folder/.UpTolvan.swapping"
    while IFS= read -r name; do
        mv -f "$source/$name" "$folder/$name" || return 1
    done <"$source/MANIFEST"
    while IFS= read -r name; do
        [ -n "$name" ] && rm -f "$folder/$name"
    done <"$source/ABSENT"
    rm -f "$folder/.UpTolvan.swapping"
    rm -rf "$source"
}

install_bundle() {
    [ $# -eq 1 ] || die "folosire: UpTolvan \"/folder/CTolvan\""
    folder=$(dirname -- "$1")
    folder=$(cd -- "$folder" && pwd) || die "folderul programului lipseste"
    offset=$(expr "$PAYLOAD_OFFSET" + 0)  # not $((...)): a leading 0 would read as octal
    [ "$offset" -gt 0 ] || die "pachetul nu are continut"
    new=$folder/.UpTolvan.new
    rm -rf "$new" && mkdir "$new" || die "nu pot crea $new"
    if ! tail -c +$((offset + 1)) -- "$0" | tar -xzf - -C "$new" ||
        ! complete "$new" ||
        ! (cd "$new" && sha256sum -c --quiet SHA256SUMS >/dev/null); then
        rm -rf "$new"
        die "pachetul este incomplet; programul a ramas neschimbat"
    fi
    rm -f "$new/SHA256SUMS" "$new/ABSENT"
    script=$folder/.UpTolvan.rollback
    head -c "$offset" -- "$0" >"$script" || die "nu pot scrie $script"
    swap "$folder" "$new" "$folder/Previous" "$script" ||
        die "inlocuirea s-a oprit; versiunea anterioara este in $folder/Previous"
    rm -f "$script"
}

rollback() {
    keep=$(cd -- "$(dirname -- "$0")" && pwd) || die "folderul Previous lipseste"
    folder=$(dirname -- "$keep")
    complete "$keep" || die "$keep nu tine o versiune"
    back=$folder/.UpTolvan.back
    rm -rf "$back" && cp -pR "$keep" "$back" || die "nu pot copia $keep"
    swap "$folder" "$back" "$keep" "$back/rollback" ||
        die "revenirea s-a oprit; versiunea inlocuita este in $keep"
}

case $(basename -- "$0") in
rollback) rollback ;;
*) install_bundle "$@" ;;
esac
exit 0
