#!/usr/bin/env bash
# Renders the committed PNG sizes from the two SVG drawings. Run after changing a drawing
# (needs rsvg-convert: apt-get install librsvg2-bin); the build and the package use the PNGs as
# committed, so no renderer is needed to build.
set -euo pipefail
cd "$(dirname "$0")"
for name in tolvan application-x-tolvan-tlv; do
  for size in 16 24 32 48 64 128 256; do
    mkdir -p "$size"
    rsvg-convert -w "$size" -h "$size" "$name.svg" -o "$size/$name.png"
  done
done
