#!/usr/bin/env bash
# What RepBreak costs in each state a user meets all day, beside whichever peers are installed (RSIBreak,
# Workrave, Safe Eyes), measured the same way in one run: each app alone on a fresh private desktop
# (Xvfb, openbox, trayer, dunst, private session bus), rounds interleaving the apps state by state.
# Figures: CPU as % of one core over the window (each thread's run time from /proc/<pid>/task/*/schedstat,
# in nanoseconds, plus the reaped children's utime+stime; a process one of whose threads ended inside the
# window is counted by its utime+stime instead, since an ended thread's run time is only there), resident
# memory at the end, voluntary context switches per second (wake-ups). RepBreak's
# LoadScout (started by the bus) and its children are counted apart and in RepBreak's total. The X server's
# CPU over the same window is shown beside each app's, since drawing done in the server costs it there.
# States: idle (no window in front), window (an ordinary window in front), desktop (the same with
# COST_EXTRA_PROCESSES more processes in the namespace, as a real desktop has: LoadScout's cost grows with
# the process table), waiting (RepBreak's panel waiting, visible: a busy claude, a terminal in front, no
# input), break (RepBreak's workout prompt; a peer's break window, where the peer can be made to show one
# at once), typing (a terminal in front, a Claude session busy in bursts, keys 0.15-2.5 s apart; RepBreak
# started as its autostart entry starts it, and its log lines in the window counted).
# The whole run is in a PID namespace of its own (tests/support/own-pid-namespace.sh), so the process
# table LoadScout reads is the desktop's, not the machine's. Each desktop's X server takes the next free
# display from COST_DISPLAY on, never one an earlier desktop of the run had, so nothing left of an earlier
# desktop can reach it.
# Usage: cost.sh [build-dir]     env: COST_WINDOW=45 (s), COST_WARMUP=8 (s), COST_ROUNDS=2,
#                                     COST_PEERS="rsibreak workrave safeeyes",
#                                     COST_STATES="idle window desktop typing waiting break",
#                                     COST_EXTRA_PROCESSES=300, COST_DISPLAY=300,
#                                     COST_LOGS= (a folder: each app's output kept there),
#                                     COST_SETTLE=0 (s after RepBreak's panel shows before its window)
set -uo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
if [[ -z ${COST_IN_NAMESPACE:-} ]]; then
  COST_IN_NAMESPACE=1 exec "$top/tests/support/own-pid-namespace.sh" "$0" "$@"
fi
build=$(cd "${1:-$top/build/test}" && pwd)
window=${COST_WINDOW:-45}
warmup=${COST_WARMUP:-8}
rounds=${COST_ROUNDS:-2}
peers=()
for peer in ${COST_PEERS-rsibreak workrave safeeyes}; do command -v "$peer" >/dev/null && peers+=("$peer"); done
states=(${COST_STATES:-idle window desktop typing waiting break})
extra_processes=${COST_EXTRA_PROCESSES:-300}
next_display=${COST_DISPLAY:-300}
settle=${COST_SETTLE:-0}  # seconds of RepBreak's panel left out of the window after it shows
export LC_ALL=C
clk_tck=$(getconf CLK_TCK)

prefix=$(mktemp -d /tmp/repbreak-cost.XXXXXX)
# A line a measurement: app state cpu% loadscout-cpu% rss-MB wake-ups/s x-cpu% log-lines-an-hour
# machine-load (the 1-minute load average at the window's end: other work on the machine)
results=$build/cost-results.txt
: >"$results"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix/install" >/dev/null || exit 1
loadscout=$prefix/install/libexec/repbreak/loadscout

# ---- /proc readers: builtins only, so the measuring forks nothing inside the window
declare -A PPID_OF OWN_OF CHILD_OF
scan() {  # every process: its parent, its own utime+stime and its reaped children's (clock ticks)
  PPID_OF=(); OWN_OF=(); CHILD_OF=()
  local d line
  local -a f
  for d in /proc/[0-9]*; do
    { read -r line <"$d/stat"; } 2>/dev/null || continue
    line=${line##*) }; f=($line)
    PPID_OF[${d#/proc/}]=${f[1]}; OWN_OF[${d#/proc/}]=$(( f[11] + f[12] )); CHILD_OF[${d#/proc/}]=$(( f[13] + f[14] ))
  done
}
tree_of() {  # root pids... -> REPLY_SET: them and their descendants
  local -A in=()
  local p changed=1
  for p in "$@"; do [[ -n ${OWN_OF[$p]-} ]] && in[$p]=1; done
  while (( changed )); do
    changed=0
    for p in "${!PPID_OF[@]}"; do
      [[ -z ${in[$p]-} && -n ${in[${PPID_OF[$p]}]-} ]] && { in[$p]=1; changed=1; }
    done
  done
  REPLY_SET=("${!in[@]}")
}
loadscouts() {  # -> REPLY_SET: the installed LoadScout's processes
  local p argv0
  REPLY_SET=()
  for p in "${!OWN_OF[@]}"; do
    { IFS= read -r -d '' argv0 <"/proc/$p/cmdline"; } 2>/dev/null
    [[ ${argv0:-} == "$loadscout" ]] && REPLY_SET+=("$p")
    argv0=
  done
}
ns_per_tick=$(( 1000000000 / clk_tck ))
snapshot() {  # prefix pids...: per process <prefix>_NS (thread run time), _OWN and _CHILD (ns), _TIDS
  local prefix=$1 p t ns tids run _
  shift
  for p in "$@"; do
    ns=0 tids=" "
    for t in /proc/$p/task/*; do
      { read -r run _ <"$t/schedstat"; } 2>/dev/null || continue
      (( ns += run )); tids+="${t##*/} "
    done
    printf -v "${prefix}_NS[$p]" %s "$ns"; printf -v "${prefix}_TIDS[$p]" %s "$tids"
    printf -v "${prefix}_OWN[$p]" %s $(( ${OWN_OF[$p]:-0} * ns_per_tick ))
    printf -v "${prefix}_CHILD[$p]" %s $(( ${CHILD_OF[$p]:-0} * ns_per_tick ))
  done
}
spent() {  # pids... -> SPENT_NS: CPU between the S0_ and S1_ snapshots of these processes
  local p t own
  SPENT_NS=0
  for p in "$@"; do
    [[ -n ${S1_NS[$p]-} ]] || continue
    if [[ -z ${S0_NS[$p]-} ]]; then  # started inside the window
      (( SPENT_NS += S1_NS[$p] + S1_CHILD[$p] )); continue
    fi
    own=$(( S1_NS[$p] - S0_NS[$p] ))
    for t in ${S0_TIDS[$p]}; do
      [[ ${S1_TIDS[$p]} == *" $t "* ]] || { own=$(( S1_OWN[$p] - S0_OWN[$p] )); break; }
    done
    (( SPENT_NS += own + S1_CHILD[$p] - S0_CHILD[$p] ))
  done
}
totals() {  # pids... -> T_RSS (kB), T_WAKES (voluntary switches by thread id)
  local p t k v
  T_RSS=0; T_WAKES=()
  for p in "$@"; do
    { while read -r k v _; do [[ $k == VmRSS: ]] && { (( T_RSS += v )); break; }; done <"/proc/$p/status"; } 2>/dev/null
    for t in /proc/$p/task/*; do
      { while read -r k v; do [[ $k == voluntary_ctxt_switches: ]] && { T_WAKES[${t##*/}]=$v; break; }; done <"$t/status"; } 2>/dev/null
    done
  done
}
woken() {  # -> WOKEN: the switches between the two snapshots of the threads alive at the second; a thread
  # that ended in between is not counted, so the figure is a lower bound, never less than nothing
  local t
  WOKEN=0
  for t in "${!W1[@]}"; do (( WOKEN += W1[$t] - ${W0[$t]:-0} )); done
}
measure_sets() {  # app-root snapshot-prefix -> A_SET, L_SET (the app's tree, LoadScout's trees) and their A_*, L_*
  scan
  tree_of "$1"; A_SET=("${REPLY_SET[@]}"); totals "${A_SET[@]}"; A_RSS=$T_RSS
  local t; declare -gA "W${2#S}=()"; for t in "${!T_WAKES[@]}"; do printf -v "W${2#S}[$t]" %s "${T_WAKES[$t]}"; done
  loadscouts; tree_of "${REPLY_SET[@]}"; L_SET=("${REPLY_SET[@]}"); totals "${L_SET[@]}"; L_RSS=$T_RSS
  snapshot "$2" "${A_SET[@]}" "${L_SET[@]}" "$session_xserver"
}

# ---- one app in one state on a fresh desktop
source "$top/tests/e2e/desktop-session.sh"
logged() { grep -qF -- "$1" "$work/app.out"; }
system_bus() {  # a stand-in system bus with no services: Safe Eyes will not start without one
  # A system bus refuses what a rule does not allow, the replies too (Hello's among them): receiving is
  # allowed explicitly, or every client waits for its Hello until it gives up (Workrave 25 s).
  cat >"$work/system.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>system</type><listen>unix:path=$work/run/system_bus_socket</listen><auth>EXTERNAL</auth>
 <policy context="default"><allow user="*"/><allow own="*"/><allow send_destination="*"/>
 <allow receive_sender="*"/></policy></busconfig>
CONF
  dbus-daemon --config-file="$work/system.conf" --fork --print-pid=6 6>"$work/system.pid" || return 1
  session_pids+=("$(cat "$work/system.pid")")
  export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/run/system_bus_socket
}
front_window() {  # class
  xmessage -name "$1" -geometry 500x200+100+100 "$1" &
  session_pids+=($!)
  wait_for 10 xdotool search --classname "$1" || return 1
  xdotool windowactivate "$(xdotool search --classname "$1" | head -n1)" 2>/dev/null
  return 0
}
pick_display() {  # -> session_display: the next display number no X server of this machine uses
  while [[ -e /tmp/.X$next_display-lock || -e /tmp/.X11-unix/X$next_display ]]; do (( next_display++ )); done
  session_display=$next_display
  (( next_display++ ))
}
listening() {  # port: a TCP socket of this machine listens on it
  local hex
  printf -v hex '%04X' "$1"
  grep -qE "^ *[0-9]+: [0-9A-F]+:$hex [0-9A-F]+:0000 0A " /proc/net/tcp /proc/net/tcp6 2>/dev/null
}
safeeyes_config() {  # a port of this desktop's own for Safe Eyes' RPC server, which --take-break reaches
  # The default, 7200, is one for the whole machine: an instance not yet gone would take this one's calls.
  local port=$(( 20000 + RANDOM % 20000 ))
  while listening "$port"; do port=$(( 20000 + RANDOM % 20000 )); done
  # With a configuration of the user's own it copies nothing at start: its style sheet is copied here.
  local shipped=/usr/lib/python3/dist-packages/safeeyes/config
  mkdir -p "$XDG_CONFIG_HOME/safeeyes/style" &&
    cp "$shipped/style/safeeyes_style.css" "$XDG_CONFIG_HOME/safeeyes/style/" || return 1
  python3 - "$port" "$shipped/safeeyes.json" "$XDG_CONFIG_HOME/safeeyes/safeeyes.json" <<'PY'
import json, sys
config = json.load(open(sys.argv[2]))
config["rpc_port"] = int(sys.argv[1])
json.dump(config, open(sys.argv[3], "w"), indent=2)
PY
}
extra_processes_start() {  # the rest of a real desktop: idle processes, each a command line of its own
  local i
  for (( i = 0; i < extra_processes; i++ )); do
    (exec -a "desktop-process-$i" sleep 100000) &
    session_pids+=($!)
  done
}
busy_claude() {
  printf '#!/bin/sh\nwhile :; do :; done\n' >"$work/claude" && chmod +x "$work/claude"
  "$work/claude" &
  session_pids+=($!)
}
typist() {  # a person at the keyboard of the window in front: a key every 0.15-2.5 s, for the whole run
  # One xdotool plays the script, so the typing forks nothing per key.
  local i ms letters=abcdefghijklmnopqrstuvwxyz script=$work/typing.xdo
  : >"$script"
  for (( i = 0; i < 3000; i++ )); do
    ms=$(( 150 + RANDOM % 2351 ))
    printf 'key %s\nsleep %d.%03d\n' "${letters:RANDOM % 26:1}" $(( ms / 1000 )) $(( ms % 1000 )) >>"$script"
  done
  xdotool "$script" >/dev/null 2>&1 &
  session_pids+=($!)
}
autostart_command() {  # -> AUTOSTART_ARGV: the command line of the autostart entry RepBreak writes
  local line entry
  "$prefix/install/bin/repbreak" --autostart on >/dev/null || return 1
  for entry in "$XDG_CONFIG_HOME"/autostart/*.desktop; do
    while IFS= read -r line; do [[ $line == Exec=* ]] && break; done <"$entry"
  done
  # The prefix is a temporary folder: nothing in it the entry's quoting must escape, only the quotes.
  read -r -a AUTOSTART_ARGV <<<"${line#Exec=}"
  AUTOSTART_ARGV=("${AUTOSTART_ARGV[@]//\"/}")
  [[ ${#AUTOSTART_ARGV[@]} -gt 0 ]]
}
start_app() {  # app state: prepares the state and starts the app; fails when the state cannot be reached
  local app=$1 state=$2
  case $app:$state in
    repbreak:waiting|repbreak:break)
      printf '[Desktop Entry]\nType=Application\nName=kitty\nExec=kitty\nStartupWMClass=kitty\n' \
        >"$XDG_DATA_HOME/applications/kitty.desktop"
      front_window kitty || return 1
      busy_claude
      mkdir -p "$XDG_CONFIG_HOME/RepBreak"
      # Waiting: a trigger later than the window ends; break: the shortest the settings allow.
      printf '[General]\nworkoutDuration=%s\n' "$([[ $state == waiting ]] && echo 120 || echo 15)" \
        >"$XDG_CONFIG_HOME/RepBreak/RepBreak.ini" ;;
    *:waiting) return 1 ;;
    *:typing)  # typing from before the app starts, so that RepBreak never sees a pause long enough for a wait
      printf '[Desktop Entry]\nType=Application\nName=kitty\nExec=kitty\nStartupWMClass=kitty\n' \
        >"$XDG_DATA_HOME/applications/kitty.desktop"
      front_window kitty || return 1
      session_busy_claude
      typist
      [[ $app != repbreak ]] || autostart_command || return 1 ;;
    rsibreak:break)  # the shortest break interval it takes, a break longer than the window
      printf '[General Settings]\nTinyInterval=1\nTinyDuration=300\nTinyThreshold=300\nBigInterval=60\nBigDuration=600\nBigThreshold=600\n' \
        >"$XDG_CONFIG_HOME/rsibreakrc" ;;
  esac
  case $app:$state in
    repbreak:typing) "${AUTOSTART_ARGV[@]}" >"$work/app.out" 2>&1 & ;;
    repbreak:*) "$prefix/install/bin/repbreak" >"$work/app.out" 2>&1 & ;;
    safeeyes:*) safeeyes_config && safeeyes >"$work/app.out" 2>&1 & ;;
    *) "$app" >"$work/app.out" 2>&1 & ;;
  esac
  app_pid=$!
  session_pids+=($app_pid)
  sleep "$warmup"
  case $app:$state in
    *:window | *:desktop) front_window notes ;;
    repbreak:waiting) wait_for 20 logged "Trainer panel activated" && sleep "$settle" ;;
    repbreak:break) wait_for 40 logged "Entered workout mode - panel locked" && sleep "$settle" ;;
    safeeyes:break) new_window_after safeeyes --take-break ;;
    workrave:break) new_window_after gdbus call --session --dest org.workrave.Workrave \
      --object-path /org/workrave/Workrave/UI --method org.workrave.ControlInterface.RestBreak ;;
    rsibreak:break) break_after_activity ;;
    *:break) return 1 ;;  # Safe Eyes: --take-break returned but showed no break here, see README
  esac
}
log_lines() {  # -> LOG_LINES: the lines the app has written so far (standard output and error)
  local -a lines
  mapfile -t lines <"$work/app.out" 2>/dev/null
  LOG_LINES=${#lines[@]}
}
viewable_windows() { xdotool search --onlyvisible --name '' 2>/dev/null | wc -l; }
break_after_activity() {  # a user at work (the pointer moving) until the break window shows, within 90 s
  local before i
  before=$(viewable_windows)
  for (( i = 0; i < 45; i++ )); do
    xdotool mousemove $(( 100 + i * 5 )) 300
    sleep 2
    (( $(viewable_windows) > before )) && { sleep 2; return 0; }
  done
  return 1
}
new_window_after() {  # command...: the break window, a window more than before it, within 10 s
  local before
  before=$(viewable_windows)
  wait_for 30 "$@" || return 1  # the app may not be on the bus yet
  wait_for 10 eval '(( $(viewable_windows) > before ))' && sleep 2
}
measure() {  # app state -> one line of results
  local app=$1 state=$2 t0 t1 a_ns l_ns x_ns
  app_pid=
  work=$(mktemp -d "$prefix/session.XXXXXX")
  pick_display
  session_start "$prefix/install/share/dbus-1/services" >/dev/null 2>&1 && system_bus || { session_stop; return 1; }
  [[ $state == desktop ]] && extra_processes_start
  if start_app "$app" "$state" && [[ -n $app_pid ]] && alive "$app_pid"; then
    declare -A S0_NS=() S0_OWN=() S0_CHILD=() S0_TIDS=() S1_NS=() S1_OWN=() S1_CHILD=() S1_TIDS=()
    local lines0 lines1
    measure_sets "$app_pid" S0; t0=${EPOCHREALTIME/./}; log_lines; lines0=$LOG_LINES
    sleep "$window"
    measure_sets "$app_pid" S1; t1=${EPOCHREALTIME/./}; log_lines; lines1=$LOG_LINES
    if alive "$app_pid"; then
      local us=$(( t1 - t0 ))
      spent "${A_SET[@]}"; a_ns=$SPENT_NS
      spent "${L_SET[@]}"; l_ns=$SPENT_NS
      spent "$session_xserver"; x_ns=$SPENT_NS
      local load _
      read -r load _ </proc/loadavg
      printf '%s %s %s %s %s %s %s %s %s\n' "$app" "$state" \
        "$(awk -v ns="$a_ns" -v us=$us 'BEGIN { printf "%.3f", 100 * ns / 1000 / us }')" \
        "$(awk -v ns="$l_ns" -v us=$us 'BEGIN { printf "%.3f", 100 * ns / 1000 / us }')" \
        $(( (A_RSS + L_RSS) / 1024 )) \
        "$(woken; awk -v w=$WOKEN -v us=$us 'BEGIN { printf "%.1f", w / (us / 1e6) }')" \
        "$(awk -v ns="$x_ns" -v us=$us 'BEGIN { printf "%.3f", 100 * ns / 1000 / us }')" \
        "$(awk -v n=$(( lines1 - lines0 )) -v us=$us 'BEGIN { printf "%.0f", n * 3600e6 / us }')" "$load" >>"$results"
    fi
  fi
  if [[ -n $app_pid ]]; then scan; tree_of "$app_pid"; kill -TERM "${REPLY_SET[@]}" 2>/dev/null; fi
  [[ -n ${COST_LOGS:-} ]] && mkdir -p "$COST_LOGS" && cp "$work/app.out" "$COST_LOGS/$app-$state-$(( round + 1 )).log" 2>/dev/null
  session_stop
  rm -rf "$work"
}

apps=(repbreak "${peers[@]}")
echo "cost: ${#apps[@]} apps (${apps[*]}), ${#states[@]} states, $rounds rounds of ${window} s" >&2
for (( round = 0; round < rounds; round++ )); do
  for state in "${states[@]}"; do
    for (( slot = 0; slot < ${#apps[@]}; slot++ )); do
      app=${apps[(slot + round) % ${#apps[@]}]}  # a different app first each round
      [[ $state == waiting && $app != repbreak ]] && continue
      echo "cost: round $(( round + 1 )) $state $app" >&2
      measure "$app" "$state"
    done
  done
done

# ---- the table: means over the rounds; ratios against the best (lowest) peer in the same state
awk -v peers="${peers[*]}" -v extra="$extra_processes" '
  { key = $1 SUBSEP $2; n[key]++; cpu[key] += $3; ls[key] += $4; rss[key] += $5; wake[key] += $6; xs[key] += $7
    logs[key] += $8; t = $3 + $4
    if (!(key in low) || t < low[key]) low[key] = t
    if (!(key in high) || t > high[key]) high[key] = t
    if (!($2 in loadLow) || $9 < loadLow[$2]) loadLow[$2] = $9
    if (!($2 in loadHigh) || $9 > loadHigh[$2]) loadHigh[$2] = $9 }
  function mean(a, k) { return a[k] / n[k] }
  END {
    np = split(peers, p, " ")
    ns = split("idle window desktop typing waiting break", st, " ")
    label["idle"] = "idle, no window in front"; label["window"] = "an ordinary window in front"
    label["desktop"] = "a window in front, " extra " more processes (a real desktop)"
    label["typing"] = "a terminal in front, Claude busy in bursts, the user typing"
    label["waiting"] = "panel waiting, visible"; label["break"] = "workout prompt / break window"
    printf "| state | RepBreak app | LoadScout + children | RepBreak total (rounds low–high) | RSS MB | wake-ups/s | X server | log lines an hour |"
    for (i = 1; i <= np; i++) printf " %s (X server) |", p[i]
    printf " total / best peer | machine load |\n|---|---|---|---|---|---|---|---|"
    for (i = 1; i <= np; i++) printf "---|"
    print "---|---|"
    for (s = 1; s <= ns; s++) {
      k = "repbreak" SUBSEP st[s]
      if (!n[k]) { printf "| %s | not reached |\n", label[st[s]]; continue }
      total = mean(cpu, k) + mean(ls, k)
      printf "| %s | %.3f %% | %.3f %% | %.3f %% (%.3f–%.3f) | %.0f | %.1f | %.3f %% | %.0f |", label[st[s]], mean(cpu, k),
             mean(ls, k), total, low[k], high[k], mean(rss, k), mean(wake, k), mean(xs, k), mean(logs, k)
      loadText = sprintf("%.1f–%.1f", loadLow[st[s]], loadHigh[st[s]])
      best = -1
      for (i = 1; i <= np; i++) {
        q = p[i] SUBSEP st[s]
        if (!n[q]) { printf " — |"; continue }
        printf " %.3f %% / %.0f MB / %.1f (%.3f %%) |", mean(cpu, q), mean(rss, q), mean(wake, q), mean(xs, q)
        # The best peer of each figure on its own: the lowest CPU, the smallest memory, the fewest wake-ups.
        if (best < 0 || mean(cpu, q) < best) best = mean(cpu, q)
        if (!(st[s] in bestRss) || mean(rss, q) < bestRss[st[s]]) bestRss[st[s]] = mean(rss, q)
        if (!(st[s] in bestWake) || mean(wake, q) < bestWake[st[s]]) bestWake[st[s]] = mean(wake, q)
      }
      if (best < 0) { printf " — | %s |\n", loadText; continue }
      cpuRatio = best > 0 ? sprintf("%.1f×", total / best) : "— (best peer 0 in the window)"
      printf " CPU %s, RSS %.2f×, wake-ups %.1f× | %s |\n", cpuRatio, mean(rss, k) / bestRss[st[s]],
             mean(wake, k) / bestWake[st[s]], loadText
    }
  }' "$results"
