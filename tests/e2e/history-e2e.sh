#!/usr/bin/env bash
# The installed RepBreak in German on a private desktop, and its history: NOT NOW on one prompt, a key
# press over the next, both recorded; `repbreak --stats` shows them, a restart loads them, and the
# settings window (a middle click on the tray icon) draws them. Screenshots stay under the build tree.
# Usage: history-e2e.sh <build-dir>
set -uo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
shots=$build/e2e-screenshots/history
source "$here/app-run.sh" repbreak-history-e2e
start_app() {
  "$work/prefix/bin/repbreak" >"$work/out.log" 2>"$work/err.log" &
  app_pid=$!
  wait_for 10 logged "🎯 [Rep-Break] Monitoring: " || fail "no launch"
}
stop_app() {
  kill -TERM "$app_pid"
  wait "$app_pid"
  app_pid=
}

"$(dirname "${BASH_SOURCE[0]}")/../support/built-is-current.sh" "$build" || exit 1
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
session_start "$work/prefix/share/dbus-1/services"
export LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8

session_terminal_in_front kitty kitty 500x200+100+100
session_busy_claude
mkdir -p "$XDG_CONFIG_HOME/RepBreak" && printf '[General]\nworkoutDuration=15\n' >"$XDG_CONFIG_HOME/RepBreak/RepBreak.ini"
dbus-monitor --session "interface='org.freedesktop.Notifications',member='Notify'" >"$work/notify.log" 2>&1 &
session_pids+=($!)

start_app
wait_for 5 logged "📊 [Rep-Break] History loaded: 0 completed today, streak 0 days" || fail "no history at the start"
[[ -f $XDG_DATA_HOME/RepBreak/history.sqlite ]] || fail "no history file"

# First prompt: NOT NOW, clicked on the panel.
wait_for 25 logged "TIME FOR A MICRO-WORKOUT!" || fail "no workout box"
wait_for 5 logged "Entered workout mode" || fail "no workout mode"
sleep 0.5
wait_for 5 grep -q "Zeit für ein Mikro-Training!" "$work/notify.log" || fail "the notification is not German"
panel=$(panel_window)
[[ -n $panel ]] || fail "no panel on show"
shot 1-prompt
eval "$(xdotool getwindowgeometry --shell "$panel")"
xdotool mousemove $((X + 150)) $((Y + 368)) click 1
wait_for 5 logged "📊 [Rep-Break] Workout recorded: declined" || fail "NOT NOW was not recorded"

# Second prompt: the user types instead of answering.
wait_for 40 sh -c "grep -c 'TIME FOR A MICRO-WORKOUT!' '$work/out.log' | grep -qx 2" || fail "no second prompt"
sleep 0.5
xdotool key --window "$terminal" a
wait_for 5 logged "📊 [Rep-Break] Workout recorded: unanswered for " || fail "the unanswered prompt was not recorded"
stop_app

"$work/prefix/bin/repbreak" --stats >"$work/stats.txt" || fail "--stats failed"
today=$(date +%F)
grep -qE "^$today +0 +0 +1 +1\$" "$work/stats.txt" || { cat "$work/stats.txt"; fail "--stats without today's row"; }
[[ $(wc -l <"$work/stats.txt") == 17 ]] || fail "--stats is not 14 days and the agents' line"
grep -qx "Completed by agent: none yet" "$work/stats.txt" || { cat "$work/stats.txt"; fail "--stats without the agents' line"; }
"$work/prefix/bin/repbreak" --stats --json >"$work/stats.json" || fail "--stats --json failed"
python3 -c "
import json, sys
data = json.load(open('$work/stats.json'))
day = data['days'][-1]
sys.exit(0 if len(data['days']) == 14 and day == {'day': '$today', 'completed': 0, 'skipped': 0, 'declined': 1, 'unanswered': 1} and data['agents'] == [] else 1)
" || { cat "$work/stats.json"; fail "--stats --json"; }

# A restart finds the history; the settings window shows it.
start_app
wait_for 5 logged "📊 [Rep-Break] History loaded: 0 completed today, streak 0 days" || fail "no history after the restart"
wait_for 5 eval '[[ -n $(session_tray_icon) ]]' || fail "no tray icon"
icon=$(session_tray_icon)
xdotool mousemove --window "$icon" 8 8
sleep 2
shot 2-tooltip
xdotool click 2
wait_for 5 xdotool search --name "Rep-Break-Einstellungen" || fail "no German settings window"
sleep 0.5
shot 3-settings
xdotool mousemove --window "$icon" 8 8 click 1
sleep 1
shot 4-menu
xdotool key Escape
stop_app
logged "👋 [Rep-Break] App terminated" || fail "no orderly end"
echo "history e2e: passed; screenshots in $shots"
