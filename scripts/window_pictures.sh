#!/usr/bin/env bash
# Pictures of the program's windows under a real window manager (openbox in Xvfb), at a laptop
# screen and a desktop screen, each with a 40-pixel panel reserved at the bottom as a desktop's
# task bar would. Usage: scripts/window_pictures.sh [BUILD_DIR] [OUTPUT_DIR] [TOOL]
# TOOL is a picture program of the build taking the output folder (default: the register's
# screen_pictures; e.g. tests/admin/window_pictures for the administration window).
set -euo pipefail
build=${1:-build}
out=${2:-/tmp/tolvan-pictures}
tool="$build/${3:-tests/contracts/windows/screen_pictures}"
[ -x "$tool" ] || { echo "build the picture program first: $tool" >&2; exit 1; }
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
# openbox's own settings with a bottom margin: the free area the windows must fit in.
sed '/<margins>/,/<\/margins>/s|<bottom>0</bottom>|<bottom>40</bottom>|' /etc/xdg/openbox/rc.xml > "$config/rc.xml"
for size in 1366x768 1920x1080; do
  mkdir -p "$out/$size"
  xvfb-run -a -s "-screen 0 ${size}x24" bash -c '
    openbox --config-file "$1" & wm=$!
    sleep 1
    QT_QPA_PLATFORM=xcb TOLVAN_CONFIG_HOME="$3/cfg" "$2" "$3"
    kill $wm' _ "$config/rc.xml" "$tool" "$out/$size"
done
