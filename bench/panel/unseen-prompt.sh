#!/usr/bin/env bash
# What the installed RepBreak and the X server cost while the workout prompt waits on screen, seen and
# then under the screen saver (`xset s activate`), on a private desktop (the end-to-end tests' Xvfb,
# openbox, tray, dunst and session bus): a busy `claude`, a terminal in front, hands off the keyboard.
# Figures: % of one core over each window, from the run time of each thread in /proc/<pid>/task/*/schedstat
# (nanoseconds) of RepBreak, of LoadScout (started by the bus) and of the X server, and RepBreak's
# wake-ups (voluntary context switches) a second.
# Usage: unseen-prompt.sh [build-dir] [seconds]   (build/test, 60 s)
set -uo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$top/build/test}" && pwd)
seconds=${2:-60}
here=$top/tests/e2e
shots=$build/unseen-prompt-screenshots
source "$here/app-run.sh" repbreak-unseen

nanoseconds() {  # pid -> run time of its threads so far
  local total=0 run rest task
  for task in /proc/"$1"/task/*/schedstat; do
    read -r run rest <"$task" 2>/dev/null && total=$(( total + run ))
  done
  echo "$total"
}
wakeups() {  # pid -> voluntary context switches of its threads so far
  local total=0 task n
  for task in /proc/"$1"/task/*/status; do
    n=$(awk '/^voluntary_ctxt_switches/ {print $2}' "$task" 2>/dev/null) && total=$(( total + ${n:-0} ))
  done
  echo "$total"
}
loadscout_pid() { pgrep -f "$work/prefix/libexec/repbreak/loadscout" | head -n1; }
measure() {  # label
  local ls; ls=$(loadscout_pid)
  local a0 l0=0 x0 w0 a1 l1=0 x1 w1
  a0=$(nanoseconds "$app_pid"); x0=$(nanoseconds "$session_xserver"); w0=$(wakeups "$app_pid")
  [[ -n $ls ]] && l0=$(nanoseconds "$ls")
  sleep "$seconds"
  a1=$(nanoseconds "$app_pid"); x1=$(nanoseconds "$session_xserver"); w1=$(wakeups "$app_pid")
  # LoadScout ends once nobody has asked it for a while (a zombie until the bus reaps it): its run time
  # is then gone with it.
  local gone=0
  if [[ -n $ls ]] && alive "$ls"; then l1=$(nanoseconds "$ls"); elif [[ -n $ls ]]; then gone=1; fi
  awk -v l="$1" -v a=$(( a1 - a0 )) -v s=$(( l1 - l0 )) -v x=$(( x1 - x0 )) -v w=$(( w1 - w0 )) -v t="$seconds" \
    -v gone=$gone 'BEGIN {f = 100 / (t * 1e9); ls = gone ? "ended in the window (idle)" : sprintf("%.3f %%", s * f)
      printf "%-22s RepBreak %.3f %% (%.1f wake-ups/s), LoadScout %s, X server %.3f %%, RepBreak + X %.3f %%\n", l, a * f, w / t, ls, x * f, (a + x) * f}'
}

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
session_start "$work/prefix/share/dbus-1/services"
xset s off  # no screen saver of the server's own timing during the run
session_terminal_in_front kitty kitty 500x200+100+100
session_busy_claude
mkdir -p "$XDG_CONFIG_HOME/RepBreak" && printf '[General]\nworkoutDuration=15\n' >"$XDG_CONFIG_HOME/RepBreak/RepBreak.ini"
"$work/prefix/bin/repbreak" >"$work/out.log" 2>"$work/err.log" &
app_pid=$!
wait_for 10 logged "🎯 [Rep-Break] Monitoring: " || fail "no launch"
wait_for 40 logged "WORKOUT TRIGGERED" || fail "no workout prompt"
sleep 5  # past the prompt's first seconds
shot 1-prompt
measure "prompt, seen"
xset s activate
sleep 1
measure "prompt, screen saver"
xset s reset
sleep 1
shot 2-prompt-again
measure "prompt, seen again"
