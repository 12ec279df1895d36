#!/usr/bin/env bash
# The installed RepBreak left running on a private desktop with a scripted user: keys and scrolls at
# random moments, the front window switched between a terminal and another window, and a `claude`
# session that streams and waits for input in turns. Every minute it writes RepBreak's and LoadScout's
# resident memory, open descriptors and LoadScout's zombie children to a CSV; at the end it prints start,
# end and growth.
# Fails when RepBreak dies or ends badly, or a zombie outlives a second look.
# Usage: soak.sh <build-dir> [seconds=1800] [claude-on-seconds=120] [claude-off-seconds=60]
set -uo pipefail
build=$(cd "$1" && pwd)
duration=${2:-1800}
busy_on=${3:-120}
busy_off=${4:-60}
here=$(cd "$(dirname "$0")" && pwd)
out=$build/soak
mkdir -p "$out"
csv=$out/soak.csv
work=$(mktemp -d /tmp/repbreak-soak.XXXXXX)
source "$here/../e2e/desktop-session.sh"
app_pid=
cleanup() {
  [[ -n $app_pid ]] && kill -TERM "$app_pid" 2>/dev/null
  session_stop
  cp "$work/out.log" "$out/repbreak.log" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; tail -n 40 "$work/out.log" >&2 2>/dev/null; exit 1; }
logged() { grep -qF -- "$1" "$work/out.log"; }
command -v pgrep >/dev/null || session_fail "pgrep is missing (see scripts/packages/faults.txt)"

"$(dirname "${BASH_SOURCE[0]}")/../support/built-is-current.sh" "$build" || exit 1
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
session_start "$work/prefix/share/dbus-1/services"

xmessage -name notes -geometry 400x200+600+300 "another window" &
session_pids+=($!)
wait_for 10 xdotool search --classname notes || session_fail "no second window"
other=$(xdotool search --classname notes | head -n1)
session_terminal_in_front kitty kitty 500x200+100+100
session_claude soak --duty 10-30 --gaps 0.2-0.4

mkdir -p "$XDG_CONFIG_HOME/RepBreak" && printf '[General]\nworkoutDuration=15\n' >"$XDG_CONFIG_HOME/RepBreak/RepBreak.ini"
"$work/prefix/bin/repbreak" >"$work/out.log" 2>"$work/err.log" &
app_pid=$!
wait_for 10 logged "🎯 [Rep-Break] Monitoring: " || fail "no launch"
wait_for 10 logged "🔍 [CPU]" || fail "no CPU sample"

# The service the bus started for this RepBreak (none while it sits out its idle exit).
loadscout_pid() { pgrep -n -f "^$work/prefix/libexec/repbreak/loadscout\$"; }
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status" 2>/dev/null; }
fds() { ls "/proc/$1/fd" 2>/dev/null | wc -l; }
zombies_of() { [[ -n $1 ]] && ps -o pid=,stat= --ppid "$1" 2>/dev/null | awk '$2 ~ /^Z/ {print $1}'; }

echo "elapsed_s,repbreak_rss_kb,repbreak_fds,repbreak_threads,loadscout_pid,loadscout_rss_kb,loadscout_fds,loadscout_zombies,lingering_zombies,cpu_lines,workouts" >"$csv"
lingering_total=0
sample() {
  local ls zs again lingering=0
  ls=$(loadscout_pid)
  zs=$(zombies_of "$ls")
  # A child caught between its exit and LoadScout's wait() is a zombie for a moment; one still there
  # a second later was never reaped.
  if [[ -n $zs ]]; then
    sleep 1
    again=$(zombies_of "$ls")
    for z in $zs; do grep -qx "$z" <<<"$again" && lingering=$((lingering + 1)); done
  fi
  lingering_total=$((lingering_total + lingering))
  echo "$1,$(rss_kb "$app_pid"),$(fds "$app_pid"),$(ls "/proc/$app_pid/task" | wc -l),${ls:-},$( [[ -n $ls ]] && rss_kb "$ls"),$( [[ -n $ls ]] && fds "$ls"),$(wc -w <<<"$zs"),$lingering,$(grep -c '🔍 \[CPU\]' "$work/out.log"),$(grep -c 'TIME FOR A MICRO-WORKOUT' "$work/out.log")" >>"$csv"
}

start=$SECONDS
next_sample=0
next_toggle=0
busy=0
front=terminal
actions=0
while (( SECONDS - start < duration )); do
  now=$((SECONDS - start))
  alive "$app_pid" || fail "repbreak died after $now s"
  if (( now >= next_toggle )); then
    if (( busy )); then
      session_claude_say soak idle; busy=0; next_toggle=$((now + busy_off))
    else
      session_claude_say soak stream; busy=1; next_toggle=$((now + busy_on))
    fi
  fi
  if (( now >= next_sample )); then
    sample "$now"
    next_sample=$((next_sample + 60))
  fi
  # The user: mostly short bursts of typing or scrolling, now and then another window in front, and
  # pauses long enough for waits and workouts.
  case $((RANDOM % 10)) in
    0 | 1 | 2) xdotool key --delay 80 a s d f ;;
    3 | 4) xdotool click 4 click 5 ;;
    5)
      if [[ $front == terminal ]]; then xdotool windowactivate "$other"; front=other
      else xdotool windowactivate "$terminal"; front=terminal; fi ;;
    *) : ;;
  esac 2>/dev/null
  actions=$((actions + 1))
  sleep "$((RANDOM % 20)).$((RANDOM % 10))"
done
[[ $front == terminal ]] || xdotool windowactivate "$terminal" 2>/dev/null
sample "$((SECONDS - start))"
alive "$app_pid" || fail "repbreak died at the end"

kill -TERM "$app_pid"
wait "$app_pid"
status=$?
app_pid=
cp "$work/out.log" "$out/repbreak.log"

python3 - "$csv" "$status" "$actions" "$lingering_total" <<'PY'
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1])))
first, last = rows[0], rows[-1]
def col(name):
    return [int(r[name]) for r in rows if r[name]]
print(f"soak: {last['elapsed_s']} s, {len(rows)} samples, {sys.argv[3]} user actions, "
      f"{last['cpu_lines']} CPU samples, {last['workouts']} workouts, exit status {sys.argv[2]}")
for name in ["repbreak_rss_kb", "repbreak_fds", "repbreak_threads", "loadscout_rss_kb", "loadscout_fds"]:
    values = col(name)
    if values:
        print(f"  {name}: start {values[0]}, end {values[-1]}, min {min(values)}, max {max(values)}")
pids = {r['loadscout_pid'] for r in rows if r['loadscout_pid']}
print(f"  loadscout pids seen: {len(pids)}; zombies seen at a sample: {sum(col('loadscout_zombies'))}; "
      f"lingering zombies: {sys.argv[4]}")
PY
grep -c '🔍 \[CPU\]' "$out/repbreak.log" >/dev/null || fail "no samples"
(( status == 0 )) || fail "repbreak exit status $status"
(( lingering_total == 0 )) || fail "$lingering_total zombie children of LoadScout were not reaped"
grep -qF "👋 [Rep-Break] App terminated" "$out/repbreak.log" || fail "no orderly end"
echo "soak: passed; CSV in $csv"
