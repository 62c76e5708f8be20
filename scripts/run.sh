#!/usr/bin/env bash
# Sets up, builds and starts CTolvan on its local data folder (./local/Data).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
export TOLVAN_HOME="${TOLVAN_HOME:-$PWD/local}"
mkdir -p "$TOLVAN_HOME"
exec ./build/src/app/CTolvan "$@"
