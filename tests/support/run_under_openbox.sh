#!/usr/bin/env bash
# Runs a test program on an X server of its own (Xvfb, 1366x768) under the openbox window
# manager, for what only a real window manager decides (which window gets the keyboard).
# Reports a skip when this machine has no Xvfb or openbox.
# usage: run_under_openbox.sh PROGRAM [ARGUMENTS...]
set -u
skip() { echo "skipped: $*"; exit 77; }
command -v xvfb-run >/dev/null || skip "xvfb-run is missing"
command -v openbox >/dev/null || skip "openbox is missing"
exec xvfb-run -a -s "-screen 0 1366x768x24" bash -c '
  openbox & wm=$!
  sleep 1
  QT_QPA_PLATFORM=xcb "$@"; status=$?
  kill $wm
  exit $status' _ "$@"
