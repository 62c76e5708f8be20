#!/usr/bin/env bash
# The built CTolvan under a real window manager (openbox in Xvfb), driven as a clerk drives it:
# xdotool presses the keys and buttons of its own windows. Four starts of one folder install:
#   1. the server folder cannot be reached: "Conectare server", then the session on the local
#      data; at its end the automatic backup cannot be written: "Eroare la salvare!";
#   2. started on a damaged archive: "...Lucram pe datele locale.", then the session; at its end
#      the backup is written and the remote copy offered;
#   3. started on an archive on a stick, a change made in its copy, the stick pulled out: the
#      write-back fails, says where the changes stayed, and they stay there;
#   4. the stick back: the next start offers the changes, writes them into the archive.
# Each message must be on screen (the program appends what it shows to TOLVAN_TEST_MESSAGE_LOG)
# and is answered on its window; every start must go on to the toolbar and end by itself with
# exit status 0. Waits poll with generous limits; no verdict hangs on a time.
# Usage: test_ctolvan_under_xvfb.sh CTOLVAN TOLVAN_CLI
set -euo pipefail

if [ "${1:-}" != --inside ]; then
  for tool in xvfb-run Xvfb openbox xdotool xprop; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
  done
  exec xvfb-run -a -s "-screen 0 1366x768x24" bash "$0" --inside "$@"
fi
shift
program=$(readlink -f "$1")
cli=$(readlink -f "$2")

work=$(mktemp -d)
wm=
pid=
finish() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  [ -n "$wm" ] && kill "$wm" 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- messages shown:" >&2
  cat "$log" >&2 2>/dev/null || true
  exit 1
}

# A folder install: the program in its own folder. A folder stands where the updater would be
# written, so the program starts no updater (its checks would put windows beside these).
prog=$work/prog
mkdir -p "$prog/RaVizer/kept" "$work/home" "$work/cfg"
cp "$program" "$prog/CTolvan"
log=$work/messages.log
export HOME=$work/home XDG_CONFIG_HOME=$work/xdg/config XDG_DATA_HOME=$work/xdg/data \
  XDG_CACHE_HOME=$work/xdg/cache XDG_RUNTIME_DIR=$work/xdg/run TOLVAN_CONFIG_HOME=$work/cfg \
  TOLVAN_TEST_MESSAGE_LOG=$log QT_QPA_PLATFORM=xcb
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset TOLVAN_HOME
cli() { TOLVAN_HOME=$prog "$cli" "$@"; }

openbox & wm=$!
until [ "$SECONDS" -gt 60 ]; do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || fail "openbox did not start"

answered=0
limit=120  # seconds any one wait may take before the test fails
# How many messages the program has shown so far.
shown() { if [ -f "$log" ]; then wc -l <"$log"; else echo 0; fi; }
# Starts the program with the given arguments.
start() {
  (cd "$prog" && exec ./CTolvan "$@") >"$work/program.out" 2>&1 &
  pid=$!
}
# The id of a visible window of the program whose title matches the pattern, waiting for it.
window() {
  local id end=$((SECONDS + limit))
  while [ "$SECONDS" -lt "$end" ]; do
    id=$(timeout 10 xdotool search --all --onlyvisible --pid "$pid" --name "$1" 2>/dev/null | tail -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
# The next message the program shows must have this title and hold each further text given;
# it is answered with KEY (Return: its first button, Da or OK; alt+n: Nu) on its own window.
message() {
  local key=$1 title=$2 line= end=$((SECONDS + limit))
  shift 2
  while [ "$SECONDS" -lt "$end" ]; do
    if [ "$(shown)" -gt "$answered" ]; then
      line=$(sed -n "$((answered + 1))p" "$log")
      break
    fi
    kill -0 "$pid" 2>/dev/null || fail "the program ended before \"$title\""
    sleep 0.1
  done
  [ -n "$line" ] || fail "no message \"$title\""
  answered=$((answered + 1))
  [ "${line%%$'\t'*}" = "$title" ] || fail "\"$title\" expected, shown: $line"
  local part
  for part in "$@"; do
    [[ "$line" == *"$part"* ]] || fail "\"$title\" without \"$part\": $line"
  done
  local id
  id=$(window '^(Eroare|Atentie !|Informatie|Confirmare)$') || fail "\"$title\" is not on screen"
  timeout 30 xdotool windowactivate --sync "$id" key --clearmodifiers "$key" ||
    fail "\"$title\" could not be answered"
}
# The toolbar is on screen, along the top where it places itself: the session runs.
toolbar() {
  local id x=999 y=999 end=$((SECONDS + limit))
  id=$(window '^Tolvan  ver\.') || fail "no toolbar after: $(tail -1 "$log" 2>/dev/null)"
  while [ "$SECONDS" -lt "$end" ]; do
    eval "$(timeout 10 xdotool getwindowgeometry --shell "$id" | grep -E '^(X|Y)=' | tr 'XY' 'xy')"
    [ "$x" -le 10 ] && [ "$y" -le 60 ] && break
    sleep 0.1
  done
  echo "$id"
}
# "Administrare" without a password stored: a warning, then the toolbar is unlocked.
unlock() {
  local id
  id=$(toolbar)
  # Locked, the toolbar shows "Administrare" first, at the left of its row of buttons. The
  # toolbar moves to the top once the window manager has framed it, so a click that came
  # before is given again; one that comes while the warning is up reaches nothing.
  local end=$((SECONDS + limit)) again
  while [ "$SECONDS" -lt "$end" ]; do
    # From elsewhere, so the button sees the pointer come (the last start's click left it
    # there, and a move with --sync to where the pointer already is never returns).
    timeout 10 xdotool mousemove 1300 700 mousemove --window "$id" 40 30 click 1 || true
    again=$((SECONDS + 5))
    while [ "$SECONDS" -lt "$again" ]; do
      [ "$(shown)" -gt "$answered" ] && break 2
      sleep 0.1
    done
  done
  message Return "Administrare" "Nu aveti nici o parola!"
}
leave() {
  local id
  id=$(toolbar)
  timeout 30 xdotool windowactivate --sync "$id" key --clearmodifiers Escape ||
    fail "the toolbar could not be given Esc"
}
# The program ends by itself, with status 0, every message answered.
ended() {
  local status end=$((SECONDS + limit))
  while [ "$SECONDS" -lt "$end" ]; do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "the program did not end"
  wait "$pid" && status=0 || status=$?
  pid=
  [ "$status" = 0 ] || { cat "$work/program.out" >&2; fail "exit status $status"; }
  [ "$(shown)" = "$answered" ] || fail "messages shown unanswered: $(sed -n "$((answered + 1)),\$p" "$log")"
}

# 1. The server cannot be reached; the backup folder cannot be made (a file stands in its way).
echo "a file" >"$work/fisier"
cli machine set SERVER "$work/server-oprit"
cli machine set CALESALVARI "$work/fisier/Salvari"
start
message Return "Conectare server" "$work/server-oprit" "NU este accesibila sau este incompleta!"
unlock
leave
message Return "Salvare Automata" "Doriti sa facem o copie la datele de azi?"
message Return "Salvare"
message Return "Salvare automata" 'Eroare la salvare!'
ended
echo "ok: unreachable server, failed automatic backup"

# 2. A damaged archive at start; the backup written and the remote copy declined.
cli machine set SERVER ""
cli machine set CALESALVARI "$work/Salvari"
printf '\001\000\000\000\003\000\000\000abc\005\000\000\000xx' >"$work/Rupt.tlv"
start "$work/Rupt.tlv"
message Return "Lucru in Salvare" "Rupt.tlv este deteriorata" "Lucram pe datele locale."
unlock
leave
message Return "Salvare Automata"
message alt+n "Copie la Distanta" "Doriti sa transmiteti salvarea si pe Server?"
ended
backups=("$work"/Salvari/*_0.tlv)
[ -f "${backups[0]}" ] || fail "no automatic backup in $work/Salvari"
cli backup verify "${backups[0]}" >/dev/null || fail "the automatic backup does not verify"
echo "ok: damaged archive, automatic backup"

# 3. An archive on a stick; a change in its copy; the stick pulled out before the end.
mkdir -p "$work/stick"
cli backup save "$work/stick/Lucru.tlv" --yes >/dev/null
start "$work/stick/Lucru.tlv"
unlock
copy=$prog/Temp/DIR0/Data
[ -d "$copy" ] || fail "no private copy in $copy"
echo "schimbat in salvare" >"$copy/Nota.txt"
rm -rf "$work/stick"
leave
message Return "Salvare modificari" "Doriti sa salvati modificarile ?"
message Return "Salvare"
message Return "Salvare automata" 'Eroare la salvare!' "Modificarile au ramas in $copy"
ended
[ "$(cat "$copy/Nota.txt" 2>/dev/null)" = "schimbat in salvare" ] || fail "the changes are gone"
echo "ok: failed write-back kept in $copy"

# 4. The stick back: the next start writes the changes into the archive.
mkdir -p "$work/stick"
start
message Return "Salvare modificari" "Lucru.tlv nu au fost scrise in ea" "Au ramas in $copy"
message Return "Informatie" "Salvare incheiata cu succes !"
toolbar >/dev/null
leave
ended
cli backup list "$work/stick/Lucru.tlv" | grep -q '^Nota.txt' || fail "the archive lacks the change"
[ ! -e "$prog/Temp/DIR0" ] || fail "the written-back work folder is still there"
echo "ok: kept changes written back at the next start"
