#!/usr/bin/env bash
# The installed RepBreak against a Claude session that behaves like one (tests/support/ClaudeSession.h):
# long-lived, streaming in bursts with short gaps and tool runs, idle while it waits for input. The user
# is played with keys and clicks on the real panel; the application's lines are stamped with the wall
# clock as they come, as the session stamps its own, so that times are compared between the two logs.
# Cases:
#   one-prompt  the user stops typing while the session streams: one prompt, one notification (counted on
#               the bus and at dunst) and one history row for the whole absence
#   workout     LET'S GO, START and then silence for 60 s while the session streams: a completed workout,
#               recorded
#   wait-ends   the session goes idle during a wait: the wait ends within 5 s of it; then 40 gaps of
#               0.15 s with no active window (set on the root as a window manager does) during a wait
#               leave the tool zero times
# Usage: claude-e2e.sh <build-dir> <case>
set -uo pipefail
build=$(cd "$1" && pwd)
case=$2
here=$(cd "$(dirname "$0")" && pwd)
shots=$build/e2e-screenshots/claude-$case
source "$here/app-run.sh" "repbreak-claude-$case"
repbreak=$work/prefix/bin/repbreak
count() { grep -cF -- "$1" "$work/out.log"; }
notifies() { grep -c "member=Notify" "$work/notify.log"; }
at_dunst() { echo $(($(dunstctl count displayed) + $(dunstctl count history) + $(dunstctl count waiting))); }
# The wall-clock stamp of the first line of a log (a tab or a space after the stamp) holding the text
# after the given time.
stamp_of() {  # log text [after]
  awk -v text="$2" -v after="${3:-0}" '$1 + 0 >= after && index($0, text) { print $1; exit }' "$1"
}
# The tray menu's trigger durations, chosen as a user does: a click on the icon, then the keys to
# Auto-Respond's submenu and its first entry, 15 seconds.
menu_open() {
  local icon window
  icon=$(printf '%d' "$(session_tray_icon)")
  for window in $(xdotool search --all --onlyvisible --pid "$app_pid" 2>/dev/null); do
    [[ $window != "$icon" ]] && xwininfo -id "$window" | grep -q 'Override Redirect State: yes' && return 0
  done
  return 1
}
trigger_from_tray() {
  local X Y WIDTH HEIGHT SCREEN WINDOW try
  wait_for 10 eval '[[ -n $(session_tray_icon) ]]' || fail "no tray icon"
  eval "$(xdotool getwindowgeometry --shell "$(session_tray_icon)")"
  for try in 1 2 3; do  # a click while the icon is still being embedded can go astray
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
    wait_for 3 menu_open && break
  done
  menu_open || fail "a click on the tray icon opened no menu"
  xdotool key Down Down Down Down Right
  sleep 0.5
  shot 0-trigger-menu
  xdotool key Return
  wait_for 5 logged "⏱ [Rep-Break] Workout trigger set to 15 seconds" || fail "the tray menu did not set 15 s"
}
stats_today() {  # the day's counts as "completed skipped declined unanswered"
  "$repbreak" --stats | awk -v today="$(date +%F)" '$1 == today { print $2, $3, $4, $5 }'
}

"$(dirname "${BASH_SOURCE[0]}")/../support/built-is-current.sh" "$build" || exit 1
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
# Notifications stay until closed, as for a user away from the desk, and none is folded into another.
mkdir -p "$work/config/dunst"
printf "[global]\nstack_duplicates = false\nnotification_limit = 0\n[urgency_normal]\ntimeout = 0\n" \
  >"$work/config/dunst/dunstrc"
session_start "$work/prefix/share/dbus-1/services"
session_terminal_in_front kitty kitty 500x200+100+100
# The shortest trigger the settings allow keeps the runs short; the workout run sets it in the tray menu.
mkdir -p "$XDG_CONFIG_HOME/RepBreak"
[[ $case == workout ]] || printf '[General]\nworkoutDuration=15\n' >"$XDG_CONFIG_HOME/RepBreak/RepBreak.ini"
dbus-monitor --session "interface='org.freedesktop.Notifications',member='Notify'" >"$work/notify.log" 2>&1 &
session_pids+=($!)
# The session has streamed for a while before RepBreak starts, and a second one waits for input in
# another terminal, as users run them.
session_claude main --seed 22 --duty 10-30 --gaps 0.2-0.4 --script stream
session_claude other --seed 7
sleep 2

stamp='import sys, time
for line in sys.stdin.buffer:
    sys.stdout.buffer.write(b"%.3f\t" % time.time() + line); sys.stdout.buffer.flush()'
"$repbreak" 2>"$work/err.log" > >(python3 -u -c "$stamp" >"$work/out.log") &
app_pid=$!
wait_for 10 logged "🎯 [Rep-Break] Monitoring: " || fail "no launch"
wait_for 15 logged "ENTERED: kitty" || fail "the streaming session did not make kitty an AI tool"

case $case in
one-prompt)
  # The user types for a few seconds, then leaves the keyboard while the session streams on.
  xdotool key --window "$terminal" --delay 400 h e l l o space t h e r e
  wait_for 25 logged "TIME FOR A MICRO-WORKOUT!" || fail "no prompt"
  wait_for 5 logged "Entered workout mode" || fail "no workout mode"
  wait_for 5 sh -c '[ -n "$(xdotool search --all --onlyvisible --class "^RepBreak$")" ]' || fail "no panel"
  sleep 1
  shot 1-prompt
  # Two and a half trigger lengths more away from the keyboard, the session streaming all along.
  sleep 40
  shot 2-still-away
  [[ $(count "TIME FOR A MICRO-WORKOUT!") == 1 ]] || fail "$(count "TIME FOR A MICRO-WORKOUT!") prompts for one absence"
  [[ $(count "Trainer panel activated (automatically)") == 1 ]] || fail "the panel came up again"
  [[ $(notifies) == 1 ]] || fail "$(notifies) notifications went out for one absence"
  [[ $(at_dunst) == 1 ]] || fail "dunst holds $(at_dunst) notifications for one absence"
  grep -q "^[0-9.]* idle" "$work/agent-main.log" && fail "the session stopped streaming"
  # The user is back: one row, unanswered, for the whole absence since the prompt.
  xdotool key --window "$terminal" a
  wait_for 5 logged "📊 [Rep-Break] Workout recorded: unanswered for " || fail "the absence was not recorded"
  sleep 2
  [[ $(count "📊 [Rep-Break] Workout recorded:") == 1 ]] || fail "$(count "Workout recorded:") rows for one absence"
  seconds=$(grep -oP "Workout recorded: unanswered for \K[0-9]+" "$work/out.log")
  (( seconds >= 40 )) || fail "the absence was recorded as $seconds s, not its whole length"
  echo "one absence: 1 prompt, 1 Notify on the bus, 1 at dunst, 1 row: unanswered for $seconds s"
  ;;
workout)
  # The default trigger of 30 s, set to 15 s in the tray menu.
  trigger_from_tray
  wait_for 25 logged "TIME FOR A MICRO-WORKOUT!" || fail "no prompt"
  wait_for 5 logged "Entered workout mode" || fail "no workout mode"
  sleep 1
  shot 1-prompt
  panel_shot 1-prompt-panel
  click_panel 150 262
  sleep 1
  panel_shot 2-exercise-panel
  changed=$(compare -metric AE "$shots/1-prompt-panel.png" "$shots/2-exercise-panel.png" null: 2>&1)
  (( ${changed%% *} > 5000 )) || fail "LET'S GO did not bring the exercise ($changed pixels changed)"
  shot 2-exercise
  click_panel 104 340
  started=$(date +%s.%N)
  sleep 1
  panel_shot 3-running
  sleep 1.1
  panel_shot 3-running-later
  changed=$(compare -metric AE "$shots/3-running.png" "$shots/3-running-later.png" null: 2>&1)
  (( ${changed%% *} > 0 )) || fail "START did not start the countdown"
  # Hands off: the session streams on and the detector's trigger comes round meanwhile.
  wait_for 60 logged "📊 [Rep-Break] Workout recorded: completed " || { shot 4-not-completed; fail "no completed workout within 60 s of START"; }
  shot 4-completed
  [[ $(count "📊 [Rep-Break] Workout recorded:") == 1 ]] || fail "other rows besides the completed one"
  [[ $(count "TIME FOR A MICRO-WORKOUT!") == 1 ]] || fail "another prompt during the workout"
  echo "completed $(grep -oP "Workout recorded: completed \K.*" "$work/out.log"), $(awk -v s="$started" 'BEGIN { print int(systime() - s) }') s after START"
  ;;
wait-ends)
  wait_for 10 logged "WAITING STATE DETECTED" || fail "no wait"
  sleep 3
  session_claude_say main idle
  wait_for 10 logged "💤 [VibeDetector] Waiting state ended after" || fail "the wait did not end when the session went idle"
  idle=$(stamp_of "$work/agent-main.log" "idle (waiting for input)")
  ended=$(stamp_of "$work/out.log" "Waiting state ended after" "$idle")
  [[ -n $idle && -n $ended ]] || fail "no stamps: idle '$idle', end '$ended'"
  python3 -c "import sys; sys.exit(0 if float('$ended') - float('$idle') <= 5.0 else 1)" \
    || fail "the wait ended $(python3 -c "print(round($ended - $idle, 1))") s after the session went idle"
  echo "the wait ended $(python3 -c "print(round($ended - $idle, 2))") s after the session went idle"
  logged "TIME FOR A MICRO-WORKOUT!" && fail "a prompt came while the session was idle"

  # Streaming again, a new wait; 40 times the window manager names no active window for 0.15 s. A
  # poll every 0.5 s lands in some of the gaps, never in two in a row: they are 0.6 s apart.
  session_claude_say main stream
  waits=$(count "WAITING STATE DETECTED")
  wait_for 20 sh -c "[ \$(grep -cF 'WAITING STATE DETECTED' '$work/out.log') -gt $waits ]" || fail "no second wait"
  exits=$(count "EXITED: kitty")
  "$here/active-window-gaps.py" "$terminal" 40 0.15 0.6 >"$work/gaps.log" || fail "no gaps made"
  [[ $(wc -l <"$work/gaps.log") == 40 ]] || fail "$(wc -l <"$work/gaps.log") gaps made, not 40"
  session_in_front kitty || fail "kitty is not in front after the gaps"
  shot 1-after-gaps
  [[ $(count "EXITED: kitty") == "$exits" ]] || fail "$(($(count "EXITED: kitty") - exits)) of 40 short gaps left the tool"
  [[ $(count "Waiting state ended after") == 1 ]] || fail "a short gap ended the wait"
  ;;
*) fail "unknown case $case" ;;
esac

kill -TERM "$app_pid"
wait "$app_pid"
app_pid=
logged "👋 [Rep-Break] App terminated" || fail "no orderly end"
case $case in
one-prompt) [[ $(stats_today) == "0 0 0 1" ]] || fail "history today: $(stats_today), not one unanswered row" ;;
workout) [[ $(stats_today) == "1 0 0 0" ]] || fail "history today: $(stats_today), not one completed row" ;;
esac
echo "claude e2e $case: passed; screenshots in $shots"
