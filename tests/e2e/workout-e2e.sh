#!/usr/bin/env bash
# The installed RepBreak at a 15 s trigger, with a busy `claude` and a terminal in front, hands off the
# keyboard: one absence gets one prompt and one notification however long it lasts; a key ends it; gaps
# with no active window during the next wait leave the tool no time; LET'S GO and START on the panel and
# silence end in a completed, recorded workout that no trigger drops; the notification's Start Workout then
# shows the prompt again. Screenshots stay under the build tree.
# Usage: workout-e2e.sh <build-dir>
set -uo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
shots=$build/e2e-screenshots/workout
source "$here/app-run.sh" repbreak-workout-e2e
count() { grep -cF -- "$1" "$work/out.log"; }
notifies() { grep -c "member=Notify" "$work/notify.log"; }

"$(dirname "${BASH_SOURCE[0]}")/../support/built-is-current.sh" "$build" || exit 1
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
# Notifications stay until replaced or closed; dunst's context menu "user" picks Start Workout.
mkdir -p "$work/config/dunst" "$work/bin"
printf '#!/bin/sh\ngrep -m1 "Start Workout"\n' >"$work/bin/pick" && chmod +x "$work/bin/pick"
printf "[global]\nstack_duplicates = false\nnotification_limit = 0\ndmenu = %s\n[urgency_normal]\ntimeout = 0\n" "$work/bin/pick" \
  >"$work/config/dunst/dunstrc"
session_start "$work/prefix/share/dbus-1/services"
mkdir -p "$XDG_CONFIG_HOME/RepBreak" && printf '[General]\nworkoutDuration=15\n' >"$XDG_CONFIG_HOME/RepBreak/RepBreak.ini"
dbus-monitor --session "interface='org.freedesktop.Notifications',member='Notify'" >"$work/notify.log" 2>&1 &
session_pids+=($!)
session_terminal_in_front kitty kitty 500x200+100+100
xmessage -name kitty -geometry 500x200+100+400 "a second window" &
session_pids+=($!)
wait_for 10 eval '[[ $(xdotool search --classname kitty | wc -l) -ge 2 ]]' || fail "no second kitty window"
second=$(xdotool search --classname kitty | grep -vx "$terminal" | head -n1)
xdotool windowactivate "$terminal"
session_busy_claude
"$work/prefix/bin/repbreak" >"$work/out.log" 2>"$work/err.log" &
app_pid=$!
wait_for 10 logged "🎯 [Rep-Break] Monitoring: " || fail "no launch"

# --- One absence: the prompt and its notification once, through more than two trigger durations.
wait_for 30 logged "TIME FOR A MICRO-WORKOUT!" || fail "no prompt"
wait_for 5 eval '[[ -n $(panel_window) ]]' || fail "no panel"
xprop -id "$(panel_window)" _NET_WM_STATE | grep -q "_NET_WM_STATE_SKIP_TASKBAR" || fail "the panel is in the taskbar"
xprop -id "$(panel_window)" _NET_WM_STATE | grep -q "_NET_WM_STATE_SKIP_PAGER" || fail "the panel is in the pager"
# Its many small repaints go to the X server as plain images: a segment shared with the server would be
# mapped into the process.
! grep -qE 'memfd:xorg|SYSV' "/proc/$app_pid/maps" || fail "the panel's images go through shared memory"
sleep 20  # a second trigger would have come 16 s after the first
shot 1-one-prompt
[[ $(count "TIME FOR A MICRO-WORKOUT!") == 1 ]] || fail "$(count "TIME FOR A MICRO-WORKOUT!") prompts in one absence"
[[ $(count "WAITING STATE DETECTED") == 1 ]] || fail "a new wait started while the user was away"
[[ $(notifies) == 1 ]] || fail "$(notifies) notifications in one absence"
xdotool key --window "$terminal" a
wait_for 5 logged "📊 [Rep-Break] Workout recorded: unanswered for " || fail "the absence was not recorded"
[[ $(count "Workout recorded: unanswered") == 1 ]] || fail "the absence was recorded more than once"

# --- The next wait, with 20 gaps of 0.15 s without an active window between two windows of the terminal.
# xprop sets the property as a CARDINAL 0 (no window either way); openbox sets it again on activation.
wait_for 10 eval '[[ $(count "WAITING STATE DETECTED") == 2 ]]' || fail "no wait after the key"
windows=("$terminal" "$second")
for gap in $(seq 20); do
  xprop -root -f _NET_ACTIVE_WINDOW 32x -set _NET_ACTIVE_WINDOW 0
  sleep 0.15
  xdotool windowactivate "${windows[gap % 2]}"
  sleep 0.35
done
wait_for 20 eval '[[ $(count "TIME FOR A MICRO-WORKOUT!") == 2 ]]' || fail "no second prompt"
[[ $(count "EXITED:") == 0 && $(count "Waiting state ended") == 0 ]] || fail "a gap ended the wait"
[[ $(notifies) == 2 ]] || fail "$(notifies) notifications for two prompts"

# --- LET'S GO, START, and silence: the workout runs to its end and is recorded.
sleep 1
recorded=$(count "📊 [Rep-Break] Workout recorded")
click_panel 150 262
sleep 1.5
[[ $(count "📊 [Rep-Break] Workout recorded") == "$recorded" ]] || fail "LET'S GO recorded an outcome"
shot 2-workout-ready
click_panel 103 340
wait_for 75 logged "📊 [Rep-Break] Workout recorded: completed" || { shot 3-not-completed; fail "the workout did not complete"; }
shot 3-completed
[[ $(count "TIME FOR A MICRO-WORKOUT!") == 2 ]] || fail "a prompt came during the workout"
[[ $(notifies) == 2 ]] || fail "a notification went out during the workout"

# --- The notification's Start Workout, with the workout done and the user still silent: the prompt.
entered=$(count "Entered workout mode - panel locked")
wait_for 5 eval '[[ $(count "Exited workout mode") == 2 ]]' || fail "the completed workout did not return to monitoring"
dunstctl context
wait_for 5 logged "🔔 [Rep-Break] Notification action: start-workout" || fail "the action did not come back"
wait_for 5 eval '[[ $(count "Entered workout mode - panel locked") -gt $entered ]]' || fail "Start Workout showed no prompt"
sleep 0.5
shot 4-start-workout-prompt

kill -TERM "$app_pid"
wait "$app_pid"
app_pid=
logged "👋 [Rep-Break] App terminated" || fail "no orderly end"
echo "workout e2e: passed; screenshots in $shots"
