#!/usr/bin/env bash
# What the rollback journal costs: the same tolvan-cli operations run with two builds, turn
# and turn about on folders of their own, so both see the same disk and load.
#
#   bash bench/journal_cost.sh BASELINE_CLI CLI [ROUNDS]
#
# Prints the median wall time of each operation per build and the ratio CLI / BASELINE.
set -euo pipefail
base_cli=$1
cli=$2
rounds=${3:-15}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run() {  # run HOME CLI ARGS... ; prints milliseconds
    local home=$1 bin=$2
    shift 2
    local t0 t1
    t0=$(date +%s%N)
    TOLVAN_HOME=$home TOLVAN_CONFIG_HOME=$home/cfg "$bin" "$@" >/dev/null 2>&1 || {
        echo "failed: $bin $*" >&2
        exit 1
    }
    t1=$(date +%s%N)
    echo $(((t1 - t0) / 1000))
}

prepare() {  # prepare HOME CLI
    mkdir -p "$1"
    TOLVAN_HOME=$1 TOLVAN_CONFIG_HOME=$1/cfg "$2" data init >/dev/null
    TOLVAN_HOME=$1 TOLVAN_CONFIG_HOME=$1/cfg "$2" contract add NRCON=1 TIPCON=ARENDA \
        DATACON=01.03.2015 EXPIRA=01.03.2035 NUME1="POPESCU ION" CNP1=1800101221144 \
        NUME2="AGRO SRL" JUD2=ALBA VALOARE=100 >/dev/null
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

declare -A times
for which in base new; do
    bin=$base_cli
    [ "$which" = new ] && bin=$cli
    prepare "$work/$which" "$bin"
    TOLVAN_HOME=$work/$which-big TOLVAN_CONFIG_HOME=$work/$which-big/cfg "$bin" data init >/dev/null
    TOLVAN_HOME=$work/$which-big TOLVAN_CONFIG_HOME=$work/$which-big/cfg "$bin" sql --write \
        "INSERT INTO Contract (IDCON, NRCON, NUME1, OBS) WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 20000) SELECT x, x, 'NUME', 'vechi' FROM c" >/dev/null
done

for ((i = 1; i <= rounds; i++)); do
    for which in base new; do
        bin=$base_cli
        [ "$which" = new ] && bin=$cli
        home=$work/$which
        times[$which-add]+="$(run "$home" "$bin" contract add NRCON=$((100 + i)) TIPCON=ARENDA \
            DATACON=01.03.2015 EXPIRA=01.03.2035 NUME1="POPESCU ION" CNP1=1800101221144 \
            NUME2="AGRO SRL" JUD2=ALBA VALOARE=100 --yes) "
        times[$which-parcel]+="$(run "$home" "$bin" parcel add 1 SUPRAF=1.5 PARCNR=$i TARLANR=3) "
        times[$which-change]+="$(run "$home" "$bin" contract change 1 OBS=nota$i --yes) "
        times[$which-select]+="$(run "$home" "$bin" sql "SELECT COUNT(*) FROM Contract") "
        if ((i <= 5)); then
            times[$which-update]+="$(run "$work/$which-big" "$bin" sql --write \
                "UPDATE Contract SET OBS = 'nou$i'") "
        fi
    done
done

printf '%-34s %12s %12s %7s\n' operation "baseline ms" "this ms" ratio
for op in add parcel change select update; do
    b=$(tr ' ' '\n' <<<"${times[base-$op]}" | grep . | median)
    n=$(tr ' ' '\n' <<<"${times[new-$op]}" | grep . | median)
    label=$op
    case $op in
    add) label="contract add" ;;
    parcel) label="parcel add" ;;
    change) label="contract change" ;;
    select) label="sql SELECT COUNT(*) (a read)" ;;
    update) label="UPDATE of 20,000 rows" ;;
    esac
    awk -v l="$label" -v b="$b" -v n="$n" 'BEGIN {printf "%-34s %12.1f %12.1f %7.2f\n", l, b / 1000, n / 1000, n / b}'
done
