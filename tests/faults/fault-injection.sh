#!/usr/bin/env bash
# Faults injected into one run of the installed RepBreak on a private desktop, with a busy `claude` and
# a terminal in front: LoadScout killed at random moments, the session bus restarted on its address, the
# notification daemon taken away and brought back; then a second start with no tray at all. Prints
# crashes, CPU requests left without a sample, and recovery times; fails on any crash or lost sample.
# Usage: fault-injection.sh <build-dir> [kills=100] [full|short]
#   short: the daemon goes away with the bus and comes back on the new one; no separate daemon
#   cycle and no start without a tray, so the run stays short enough for ctest.
set -uo pipefail
build=$(cd "$1" && pwd)
kills=${2:-100}
mode=${3:-full}
here=$(cd "$(dirname "$0")" && pwd)
out=$build/faults-$kills
rm -rf "$out" && mkdir -p "$out"
work=$(mktemp -d /tmp/repbreak-faults.XXXXXX)
source "$here/../e2e/desktop-session.sh"
app_pid=
monitor_pid=
cleanup() {
  [[ -n $app_pid ]] && kill -TERM "$app_pid" 2>/dev/null
  [[ -n $monitor_pid ]] && kill -TERM "$monitor_pid" 2>/dev/null
  session_stop
  cp "$work"/*.log "$work/events" "$out/" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
log=$work/out.log
fail() { echo "FAIL: $*" >&2; echo "--- last lines of the repbreak output" >&2; tail -n 30 "$log" >&2; exit 1; }
now() { date +%s.%N; }
event() { echo "$(now) $*" >>"$work/events"; }
logged_after() { awk -F'\t' -v t="$1" -v text="$2" '$1 >= t && index($2, text) { found = 1 } END { exit !found }' "$log"; }
count_logged() { awk -F'\t' -v text="$1" 'index($2, text) { n++ } END { print n + 0 }' "$log"; }
loadscout_pid() { pgrep -n -f "^$work/prefix/libexec/repbreak/loadscout\$"; }
for tool in pgrep python3 dbus-monitor; do command -v $tool >/dev/null || session_fail "$tool is missing (see scripts/packages/faults.txt)"; done

"$(dirname "${BASH_SOURCE[0]}")/../support/built-is-current.sh" "$build" || exit 1
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
session_start "$work/prefix/share/dbus-1/services"
session_terminal_in_front kitty kitty 500x200+100+100
session_busy_claude
mkdir -p "$XDG_CONFIG_HOME/RepBreak" && printf '[General]\nworkoutDuration=15\n' >"$XDG_CONFIG_HOME/RepBreak/RepBreak.ini"

# Every bus message with its time, to pair each CPU request with its answer.
start_monitor() {
  dbus-monitor --session --profile >>"$work/monitor.log" 2>&1 &
  monitor_pid=$!
  sleep 0.3
}
# RepBreak's output, each line stamped with the wall-clock time it was read.
stamp='import sys, time
for line in sys.stdin.buffer:
    sys.stdout.buffer.write(b"%.3f\t" % time.time() + line); sys.stdout.buffer.flush()'
start_app() {  # log
  log=$1
  "$work/prefix/bin/repbreak" 2>>"$work/err.log" > >(python3 -u -c "$stamp" >"$log") &
  app_pid=$!
  wait_for 10 logged_after 0 "🎯 [Rep-Break] Monitoring: " || fail "no launch"
}
panel_shown() {  # a mapped 300 x 400 window of RepBreak
  for window in $(xdotool search --all --pid "$app_pid" 2>/dev/null); do
    xwininfo -id "$window" | grep -q "Width: 300" && xwininfo -id "$window" | grep -q IsViewable && return 0
  done
  return 1
}
# A workout from the idle terminal: a key ends whatever wait runs, then hands off until the prompt.
await_workout() {  # what
  local t
  xdotool key --window "$terminal" a
  t=$(now)
  wait_for 60 logged_after "$t" "TIME FOR A MICRO-WORKOUT!" || fail "no workout $1"
  wait_for 5 logged_after "$t" "Entered workout mode - panel locked" || fail "no workout mode $1"
  wait_for 5 panel_shown || fail "no panel $1"
  event "workout $1"
}
delivered_after() {  # time: dunst answered a Notify sent after it
  python3 - "$work/monitor.log" "$1" <<'PY'
import sys
calls, since = {}, float(sys.argv[2])
for line in open(sys.argv[1], errors="replace"):
    f = line.rstrip("\n").split("\t")
    if f[0] == "mc" and len(f) > 7 and f[7] == "Notify" and float(f[1]) >= since:
        calls[(f[3], f[2])] = True
    elif f[0] == "mr" and len(f) > 5 and (f[4], f[5]) in calls:
        sys.exit(0)
sys.exit(1)
PY
}

start_monitor
start_app "$work/out.log"
wait_for 10 awk -F'\t' 'index($2, "🔍 [CPU]") && $2 !~ /CPU\]   0\.0%/ {f=1} END {exit !f}' "$log" \
  || fail "no non-zero sample"
logged_after 0 "🔔 [Rep-Break] Notification permission granted" || fail "notification server not seen at launch"

# 1. LoadScout killed at random moments, each time the one the bus started last.
killed=()
for (( k = 1; k <= kills; k++ )); do
  ms=$(( 300 + RANDOM % 2701 ))
  sleep "$(( ms / 1000 )).$(printf '%03d' $(( ms % 1000 )))"
  alive "$app_pid" || fail "repbreak died before kill $k"
  wait_for 5 loadscout_pid || fail "LoadScout not started again after kill $(( k - 1 ))"
  pid=$(loadscout_pid)
  t=$(now)
  kill -KILL "$pid"
  echo "$t kill $pid" >>"$work/events"
  killed+=("$pid")
done
sleep 3
event "kills-done"
wait_for 5 loadscout_pid || fail "LoadScout not started again after the last kill"

# 2. The session bus restarted on its address. The daemon and everything else on it go with it; the
# daemon comes back later (short) or at once (full).
old_service=$(loadscout_pid)
event "monitor-stop"
kill -TERM "$monitor_pid"; wait "$monitor_pid" 2>/dev/null
session_stop_dunst
event "bus-restart"
t=$(now)
session_restart_bus
event "bus-up"
start_monitor
wait_for 10 logged_after "$t" "⚠️ [XPC] Connection invalidated, reconnecting..." || fail "no invalidation after the bus restart"
wait_for 15 awk -F'\t' -v t="$t" '$1 >= t && index($2, "🔍 [CPU]") && $2 !~ /CPU\]   0\.0%/ {f=1} END {exit !f}' "$log" \
  || fail "no non-zero sample after the bus restart"
wait_for 5 eval "! alive $old_service" || fail "LoadScout $old_service outlived its bus"

if [[ $mode == full ]]; then
  session_start_dunst
  t=$(now)
  await_workout "after the bus restart"
  wait_for 5 delivered_after "$t" || fail "the new daemon got no notification after the bus restart"
fi

# 3. No notification daemon: the error lines, the panel still shown; back again: delivered.
session_stop_dunst
event "dunst-away"
t=$(now)
await_workout "without a daemon"
wait_for 10 logged_after "$t" "⚠️ [Rep-Break] Failed to show notification: " || fail "no error line without a daemon"
session_start_dunst
event "dunst-back"
t=$(now)
await_workout "with the daemon back"
wait_for 5 delivered_after "$t" || fail "the daemon back got no notification"
logged_after "$t" "⚠️ [Rep-Break] Failed to show notification: " && fail "an error line with the daemon back"
event "end"

alive "$app_pid" && alive=1 || alive=0
kill -TERM "$app_pid"
wait "$app_pid"
status=$?
app_pid=
sleep 0.3
kill -TERM "$monitor_pid"; wait "$monitor_pid" 2>/dev/null; monitor_pid=

# 4. A start with no tray at all.
tray_status=skipped
if [[ $mode == full ]]; then
  for pid in "${session_pids[@]}"; do
    [[ $(cat "/proc/$pid/comm" 2>/dev/null) == trayer ]] && kill -TERM "$pid" && wait "$pid" 2>/dev/null
  done
  wait_for 5 sh -c '! xwininfo -root -tree | grep -q "\"panel\""' || fail "trayer still there"
  start_monitor
  start_app "$work/notray.log"
  logged_after 0 "❌ FATAL: Menu Bar Button is nil. This usually means the App Sandbox is ON." || fail "no FATAL line without a tray"
  t=$(now)
  await_workout "without a tray"
  wait_for 5 delivered_after "$t" || fail "no notification without a tray"
  kill -TERM "$app_pid"; wait "$app_pid"; tray_status=$?; app_pid=
  [[ $tray_status == 0 ]] || fail "exit status $tray_status without a tray"
  tray_status="FATAL line, panel, workout and notification; exit status 0"
fi

python3 "$here/fault-report.py" "$work/out.log" "$work/events" "$work/monitor.log" "$alive" "$status" \
  "$(grep -vc '^ALSA lib' "$work/err.log")" "$tray_status" | tee "$out/report.txt"
result=${PIPESTATUS[0]}
(( alive == 1 && status == 0 )) || fail "repbreak crashed (alive $alive, exit status $status)"
(( result == 0 )) || fail "lost samples or unrecovered kills (see the report)"
echo "faults: passed; logs in $out"
