#!/usr/bin/env bash
# Takes the screenshot the metainfo names (screenshots/workout-prompt.png): the installed application on
# the end-to-end tests' private X desktop, a terminal in front while a busy `claude` works, up to the
# workout prompt and its notification. The terminal's text is set by this script.
# Usage: packaging/metainfo/screenshot.sh <build-dir>
set -uo pipefail
build=$(cd "$1" && pwd)
top=$(cd "$(dirname "$0")/../.." && pwd)
here=$top/tests/e2e
shots=$build/metainfo-screenshot
source "$here/app-run.sh" repbreak-screenshot

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
session_start "$work/prefix/share/dbus-1/services"
xsetroot -solid '#3b4252'

printf '[Desktop Entry]\nType=Application\nName=kitty\nExec=kitty\nStartupWMClass=kitty\n' \
  >"$XDG_DATA_HOME/applications/kitty.desktop"
printf '%s\n' '~/src/history-store $ claude' '' \
  '> Move the history store to one write-ahead transaction per workout' '' \
  '* Reading RepBreak/history/sqlite/HistoryDatabase.cpp' '* Planning the change (esc to interrupt)' >"$work/terminal.txt"
xterm -class kitty -name kitty -T 'claude: ~/src/history-store' -geometry 84x20+70+110 -bg '#1e1e2e' -fg '#cdd6f4' -fa 'DejaVu Sans Mono' -fs 12 \
  -e sh -c 'cat "$1"; exec sleep 600' sh "$work/terminal.txt" &
session_pids+=($!)
wait_for 10 session_in_front kitty || xdotool search --classname kitty windowactivate
wait_for 5 session_in_front kitty || fail "no terminal in front"
session_busy_claude

mkdir -p "$XDG_CONFIG_HOME/RepBreak" && printf '[General]\nworkoutDuration=15\n' >"$XDG_CONFIG_HOME/RepBreak/RepBreak.ini"
"$work/prefix/bin/repbreak" >"$work/out.log" 2>"$work/err.log" &
app_pid=$!
wait_for 60 logged "Entered workout mode - panel locked" || fail "no workout prompt"
sleep 1
shot workout-prompt
convert "$shots/workout-prompt.png" -strip "$top/packaging/metainfo/screenshots/workout-prompt.png" || fail "cannot write the screenshot"
echo "screenshot: packaging/metainfo/screenshots/workout-prompt.png"
