#!/usr/bin/env bash
# What one save costs on a 20,000-contract register (100,000 parcels, 60,000 log rows): the wall
# time of `tolvan-cli contract add` and the bytes it reads (read and pread calls, counted with
# strace), for two builds turn about on copies of the same folder.
#
#   bash bench/save_cost.sh BASELINE_CLI CLI [ROUNDS]
#
# The first add of each build is left out: it builds the key index files once.
set -euo pipefail
base_cli=$1
cli=$2
rounds=${3:-9}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cli_in() {  # cli_in HOME CLI ARGS...
    local home=$1 bin=$2
    shift 2
    TOLVAN_HOME=$home TOLVAN_CONFIG_HOME=$home/cfg "$bin" "$@"
}

make_register() {  # make_register HOME CLI
    mkdir -p "$1"
    cli_in "$1" "$2" data init >/dev/null
    cli_in "$1" "$2" sql --write "INSERT INTO Contract (IDCON, NRCON, NUME1, CNP1, NUME2, OBS, DATACON, EXPIRA, TIPCON) WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 20000) SELECT x, x, 'POPESCU ION '||x, 1800101220000 + x, 'AGRO SRL', 'obs', '2015-03-01', '2035-03-01', 'ARENDA' FROM c" >/dev/null
    cli_in "$1" "$2" sql --write "INSERT INTO Parcele (IDPARC, IDCON, SUPRAF, TARLANR, PARCNR) WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 100000) SELECT x, (x + 4) / 5, 1.25, x % 50, x FROM c" >/dev/null
    cli_in "$1" "$2" sql --write "INSERT INTO Log (IDLOG, ACTIUNE, UTILIZATOR, DATAL) WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 60000) SELECT x, 'operatie '||x, 'ADMIN', '2020-01-01' FROM c" >/dev/null
}

run_add() {  # run_add HOME CLI NUMBER [strace...]
    local home=$1 bin=$2 nr=$3
    shift 3
    TOLVAN_HOME=$home TOLVAN_CONFIG_HOME=$home/cfg "$@" "$bin" contract add NRCON="$nr" \
        TIPCON=ARENDA DATACON=01.03.2016 EXPIRA=01.03.2036 NUME1="IONESCU MARIA" \
        CNP1=1800101221144 NUME2="AGRO SRL" JUD2=ALBA VALOARE=100 --yes >/dev/null 2>&1
}

add() {  # add HOME CLI NUMBER ; prints "milliseconds bytes_read" (the bytes of a second add)
    local t0 t1
    t0=$(date +%s%N)
    run_add "$1" "$2" "$3"
    t1=$(date +%s%N)
    run_add "$1" "$2" "$(($3 + 100000))" strace -f -qq -e trace=read,pread64 -o "$work/trace"
    local bytes
    bytes=$(awk '{ if ($NF ~ /^[0-9]+$/) s += $NF } END { print s + 0 }' "$work/trace")
    echo "$(((t1 - t0) / 1000000)) $bytes"
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

make_register "$work/base" "$base_cli"
cp -a "$work/base" "$work/new"
add "$work/base" "$base_cli" 1 >/dev/null
add "$work/new" "$cli" 1 >/dev/null
declare -A ms bytes
for ((i = 2; i <= rounds + 1; i++)); do
    for which in base new; do
        bin=$base_cli
        [ "$which" = new ] && bin=$cli
        read -r t b < <(add "$work/$which" "$bin" "$i")
        ms[$which]+="$t "
        bytes[$which]+="$b "
    done
done
printf '%-8s %12s %14s\n' build "median ms" "median bytes"
for which in base new; do
    printf '%-8s %12s %14s\n' "$which" "$(tr ' ' '\n' <<<"${ms[$which]}" | grep . | median)" \
        "$(tr ' ' '\n' <<<"${bytes[$which]}" | grep . | median)"
done
