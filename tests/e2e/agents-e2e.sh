#!/usr/bin/env bash
# The installed RepBreak told by the installed repbreak-hook what coding agents do, with their events as
# each agent's documentation shapes them (agent-events/*.json) and no Claude process at all, so that no
# CPU load can make kitty an AI tool. The user is played with keys and clicks on the real panel.
# Cases:
#   prompt        Claude's UserPromptSubmit, then silence: a wait and the workout prompt; --status and the
#                 tray's status line tell the working session
#   done-claude   a wait during Claude's turn (tool steps come and go), then its Stop: the wait ends, the
#                 panel stays up saying Claude Code is done, a notification says it too; a key and it goes
#   done-gemini   the same with Gemini CLI's BeforeAgent, BeforeTool and AfterAgent
#   done-codex    the same with Codex's UserPromptSubmit hook and its notify program's agent-turn-complete
#   workout       Claude asks for a permission during a running workout: the panel says so and the
#                 workout goes on to its end, counted for Claude Code by --stats
# Usage: agents-e2e.sh <build-dir> <case>
set -uo pipefail
build=$(cd "$1" && pwd)
case=$2
here=$(cd "$(dirname "$0")" && pwd)
events=$here/agent-events
shots=$build/e2e-screenshots/agents-$case
source "$here/app-run.sh" "repbreak-agents-$case"
repbreak=$work/prefix/bin/repbreak
hook=$work/prefix/bin/repbreak-hook
count() { grep -cF -- "$1" "$work/out.log"; }
# An agent's hook runs the command with the event on standard input (Codex's notify: as the last
# argument); it must print nothing and end with 0.
send() {  # agent fixture [argument]
  local out status
  if [[ $# == 3 ]]; then
    out=$("$hook" "$1" "$(cat "$events/$2.json")")
  else
    out=$("$hook" "$1" <"$events/$2.json")
  fi
  status=$?
  [[ $status == 0 && -z $out ]] || fail "repbreak-hook $1 <$2: status $status, output '$out'"
}
menu_shot() {  # name: the tray menu open, as a click on the icon opens it
  local icon X Y WIDTH HEIGHT SCREEN WINDOW
  icon=$(session_tray_icon)
  [[ -n $icon ]] || fail "no tray icon"
  eval "$(xdotool getwindowgeometry --shell "$icon")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
  sleep 1
  shot "$1"
  xdotool key Escape
}
# Agent, fixture names and text of the done cases.
done_case() {  # agent start step end end-argument? notice
  send "$1" "$2"
  wait_for 10 logged "ENTERED: kitty (agent working)" || fail "the $1 session did not make kitty an AI tool"
  wait_for 10 logged "WAITING STATE DETECTED" || fail "no wait"
  sleep 2
  send "$1" "$3"
  sleep 2
  [[ $(count "Waiting state ended") == 0 ]] || fail "a tool step ended the wait"
  shot 1-waiting
  if [[ $1 == codex ]]; then send codex "$4" notify; else send "$1" "$4"; fi
  wait_for 5 logged "💤 [VibeDetector] Waiting state ended after" || fail "the $4 did not end the wait"
  wait_for 5 logged "📣 [VibeDetector] $5" || fail "no notice '$5'"
  sleep 1.5
  [[ -n $(panel_window) ]] || { shot 2-no-panel; fail "the panel went away with the wait"; }
  panel_shot 2-notice-panel
  shot 2-notice
  grep -qF "$5" "$work/notify.log" || fail "no notification says '$5'"
  logged "TIME FOR A MICRO-WORKOUT!" && fail "a prompt came"
  # The user is back: the notice and the panel go.
  xdotool key --window "$terminal" a
  wait_for 5 logged "💤 [Rep-Break] Trainer panel deactivated" || fail "the panel stayed after the user came back"
  echo "$1: the wait ended at the $4 and the panel said '$5'"
}

"$here/../support/built-is-current.sh" "$build" || exit 1
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
[[ -x $hook ]] || fail "repbreak-hook is not installed beside repbreak"
mkdir -p "$work/config/dunst"
printf "[global]\nstack_duplicates = false\nnotification_limit = 0\n[urgency_normal]\ntimeout = 0\n" \
  >"$work/config/dunst/dunstrc"
session_start "$work/prefix/share/dbus-1/services"
session_terminal_in_front kitty kitty 500x200+100+100
mkdir -p "$XDG_CONFIG_HOME/RepBreak"
printf '[General]\nworkoutDuration=15\n' >"$XDG_CONFIG_HOME/RepBreak/RepBreak.ini"
dbus-monitor --session "interface='org.freedesktop.Notifications',member='Notify'" >"$work/notify.log" 2>&1 &
session_pids+=($!)
# Without RepBreak the hook is as quiet: nothing printed, status 0.
send claude claude-UserPromptSubmit

"$repbreak" >"$work/out.log" 2>"$work/err.log" &
app_pid=$!
wait_for 10 logged "🎯 [Rep-Break] Monitoring: " || fail "no launch"
sleep 2
logged "ENTERED: kitty" && fail "kitty became an AI tool before any event"

case $case in
prompt)
  send claude claude-UserPromptSubmit
  wait_for 10 logged "ENTERED: kitty (agent working)" || fail "the prompt did not make kitty an AI tool"
  wait_for 10 logged "WAITING STATE DETECTED" || fail "no wait"
  status=$("$repbreak" --status) || fail "--status failed"
  echo "--status: $status"
  [[ $status == "claude  /home/ann/src/shop  working  since "* ]] || fail "--status printed '$status'"
  menu_shot 1-menu-waiting
  wait_for 25 logged "TIME FOR A MICRO-WORKOUT!" || fail "no prompt"
  sleep 1
  shot 2-prompt
  [[ -n $(panel_window) ]] || fail "no panel with the prompt"
  logged "ACTIVELY WORKING" && fail "the CPU path saw load"
  ;;
done-claude) done_case claude claude-UserPromptSubmit claude-PreToolUse claude-Stop "Claude Code in shop is done" ;;
done-gemini) done_case gemini gemini-BeforeAgent gemini-BeforeTool gemini-AfterAgent "Gemini CLI in shop is done" ;;
done-codex) done_case codex codex-UserPromptSubmit codex-UserPromptSubmit codex-agent-turn-complete "Codex in shop is done" ;;
workout)
  send claude claude-UserPromptSubmit
  wait_for 25 logged "TIME FOR A MICRO-WORKOUT!" || fail "no prompt"
  wait_for 5 logged "Entered workout mode" || fail "no workout mode"
  sleep 1
  click_panel 150 262  # LET'S GO
  sleep 1
  click_panel 104 340  # START
  sleep 1.5
  send claude claude-Notification-permission
  wait_for 5 logged "📣 [VibeDetector] Claude Code in shop needs your approval" || fail "no notice"
  sleep 1
  panel_shot 1-notice-in-workout
  sleep 1.1
  panel_shot 1-notice-in-workout-later
  changed=$(compare -metric AE "$shots/1-notice-in-workout.png" "$shots/1-notice-in-workout-later.png" null: 2>&1)
  (( ${changed%% *} > 0 )) || fail "the countdown stopped at the notice"
  shot 1-notice
  grep -qF "Claude Code in shop needs your approval" "$work/notify.log" || fail "no notification"
  logged "Exited workout mode" && fail "the notice cut the workout off"
  wait_for 60 logged "📊 [Rep-Break] Workout recorded: completed " || { shot 2-not-completed; fail "the workout did not run to its end"; }
  echo "the permission came during the workout; it completed: $(grep -oP "Workout recorded: completed \K.*" "$work/out.log")"
  ;;
*) fail "unknown case $case" ;;
esac

kill -TERM "$app_pid"
wait "$app_pid"
app_pid=
logged "👋 [Rep-Break] App terminated" || fail "no orderly end"
if [[ $case == workout ]]; then
  # The workout is put down to the agent the user waited on.
  "$repbreak" --stats | grep -qx "Completed by agent: Claude Code 1" || { "$repbreak" --stats; fail "--stats does not count it for Claude Code"; }
fi
echo "agents e2e $case: passed; screenshots in $shots"
