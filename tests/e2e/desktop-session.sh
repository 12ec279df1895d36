# Sourced by the end-to-end scripts: a private desktop session (Xvfb, openbox, an XEmbed tray, a
# notification daemon and a session bus whose service folder is given), started and stopped by PID.
# Needs: $work (an empty temp folder). With session_monitors=2: two 1280 x 800 monitors side by side, the
# left one primary, on Xorg's dummy driver (Xvfb ignores RandR monitors and stacks Xinerama screens). Sets DISPLAY, DBUS_SESSION_BUS_ADDRESS and the XDG folders.
# The bus listens on a fixed socket, so a restarted one (session_restart_bus) has the same address.
# Also what the runs share on it: a busy claude (session_busy_claude) or one driven by commands
# (session_claude), the terminal in front
# (session_terminal_in_front), waits (wait_for). The Wayland runs source it for those and session_stop.

session_pids=()
bus_pid=
dunst_pid=
session_fail() { echo "FAIL: $*" >&2; exit 1; }
# Running: there and not a zombie, which `kill -0` would count (a forked daemon's parent may never reap it).
alive() {  # pid
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }  # the name in parentheses may hold anything
  [[ ${stat:0:1} != Z ]]
}
session_stop() {
  local pid
  session_stop_dunst
  [[ -n $bus_pid ]] && session_pids+=("$bus_pid") && bus_pid=
  for (( i = ${#session_pids[@]} - 1; i >= 0; i-- )); do
    pid=${session_pids[i]}
    kill -TERM "$pid" 2>/dev/null
  done
  for pid in "${session_pids[@]}"; do
    for _ in $(seq 50); do alive "$pid" || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null
  done
  session_pids=()
}
wait_for() {  # seconds command...: polls the command every 0.1 s
  local limit=$(( $1 * 10 )); shift
  for (( n = 0; n < limit; n++ )); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}

# The tray's window, the tree below a window, a window's geometry, and the first icon in the tray.
# xwininfo given an empty id waits for a click on a window, for ever, and a walk of the whole tree breaks
# off when a window goes during it (a menu closing): so each answers nothing rather than hang, and the
# callers poll.
session_tray_window() { timeout 5 xwininfo -root -tree 2>/dev/null | awk '/"panel"/ {print $1; exit}'; }
session_window_tree() {  # window
  [[ -n $1 ]] && timeout 5 xwininfo -tree -id "$1" 2>/dev/null
}
session_window_info() {  # window
  [[ -n $1 ]] && timeout 5 xwininfo -id "$1" 2>/dev/null
}
session_tray_icon() { session_window_tree "$(session_tray_window)" | awk '/^ +0x/ {print $1; exit}'; }

# Claude at work: $work/bin/claude, the session generator of tests/support (ClaudeSession.h) under its
# real name, streaming in bursts at 10-30 % of a core with gaps of 0.2-0.4 s and tool runs in bash, for
# the whole run; started unless no-start is given. Needs $build (the build tree).
session_busy_claude() {  # [no-start]
  mkdir -p "$work/bin"
  ln -sf "${build:?}/tests/support/claude-session/claude" "$work/bin/claude"
  [[ -x $work/bin/claude ]] || session_fail "no claude session generator in $build (target claude_session)"
  [[ ${1:-} == no-start ]] && return 0
  (cd "$HOME" && exec -a claude "$work/bin/claude" --duty 10-30 --gaps 0.2-0.4 --script stream \
    </dev/null 2>>"$work/agent-busy.log") &
  session_pids+=($!)
}
# A Claude session that takes commands as a user's turns would drive it: started as `claude` in $HOME
# with the given options, its commands on the FIFO $work/agent-<name>.fifo and its log of shapes,
# stamped with the wall clock, in $work/agent-<name>.log. session_claude_say name command sends one.
session_claude() {  # name [generator options...]
  local name=$1 fd
  shift
  session_busy_claude no-start
  mkfifo "$work/agent-$name.fifo"
  (cd "$HOME" && exec -a claude "$work/bin/claude" "$@" <"$work/agent-$name.fifo" 2>>"$work/agent-$name.log") &
  session_pids+=($!)
  exec {fd}>"$work/agent-$name.fifo"
  printf -v "agent_fd_$name" %s "$fd"
}
session_claude_say() {  # name command
  local fd_name="agent_fd_$1"
  echo "$2" >&"${!fd_name}"
}

# The terminal in front: a window of the class, which a desktop entry names. Sets terminal (the window)
# and terminal_pid.
session_terminal_in_front() {  # class name geometry
  printf '[Desktop Entry]\nType=Application\nName=%s\nExec=%s\nStartupWMClass=%s\n' "$2" "$1" "$1" \
    >"$XDG_DATA_HOME/applications/$1.desktop"
  xmessage -name "$1" -geometry "$3" "claude is thinking..." &
  terminal_pid=$!
  session_pids+=($terminal_pid)
  wait_for 10 session_in_front "$1" || {
    xdotool search --classname "$1" windowactivate 2>/dev/null
    wait_for 5 session_in_front "$1" || session_fail "no $1 window in front"
  }
  terminal=$(xdotool getactivewindow)
}
session_in_front() {  # class
  xprop -id "$(xdotool getactivewindow)" WM_CLASS | grep -q "\"$1\""
}

session_start() {  # service-folder [no-tray]
  local services=$1
  for tool in Xvfb openbox trayer dunst dbus-daemon xdotool xprop xwininfo; do
    command -v "$tool" >/dev/null || session_fail "$tool is missing (see scripts/packages/shell.txt)"
  done
  mkdir -p "$work/home" "$work/config" "$work/data/applications" "$work/cache"
  mkdir -m 700 "$work/run"
  export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
  export XDG_RUNTIME_DIR=$work/run XDG_SESSION_TYPE=x11 LANG=C.UTF-8 LC_ALL=C.UTF-8
  unset WAYLAND_DISPLAY

  if [[ ${session_monitors:-1} == 2 ]]; then
    session_start_two_monitors
  else
    # -displayfd alone takes the lowest free display, whatever range the caller keeps to: session_display
    # names the one to take.
    Xvfb ${session_display:+":$session_display"} -displayfd 9 -screen 0 1280x800x24 -nolisten tcp \
      9>"$work/display" >"$work/xvfb.log" 2>&1 &
    session_pids+=($!)
    session_xserver=$!
    wait_for 10 test -s "$work/display" || session_fail "Xvfb did not start"
    export DISPLAY=:$(head -n1 "$work/display")
  fi

  cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:path=$work/run/bus</listen><auth>EXTERNAL</auth>
 <servicedir>$services</servicedir>
 <policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/>
 <allow own="*"/></policy></busconfig>
CONF
  session_start_bus
  export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus.address")

  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  session_pids+=($!)
  wait_for 10 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || session_fail "openbox did not start"
  [[ ${2:-} == no-tray ]] || session_start_tray
  session_start_dunst
}

session_start_tray() {
  trayer --edge top --align right --widthtype request --height 24 --SetDockType true >"$work/tray.log" 2>&1 &
  session_pids+=($!)
  wait_for 10 sh -c 'xwininfo -root -tree | grep -q "\"panel\""' || session_fail "trayer did not start"
}

session_start_two_monitors() {
  command -v Xorg >/dev/null && command -v xrandr >/dev/null || session_fail "Xorg or xrandr is missing (see scripts/packages/shell.txt)"
  cat >"$work/xorg.conf" <<CONF
Section "Device"
  Identifier "card"
  Driver "dummy"
  VideoRam 64000
EndSection
Section "Monitor"
  Identifier "wide"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
  Modeline "2560x800" 100.00 2560 2600 2640 2700 800 803 806 810
EndSection
Section "Screen"
  Identifier "screen"
  Device "card"
  Monitor "wide"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "2560x800"
    Virtual 2560 800
  EndSubSection
EndSection
CONF
  Xorg -noreset -nolisten tcp -config "$work/xorg.conf" -logfile "$work/xorg.log" -displayfd 9 \
    9>"$work/display" >"$work/xorg.out" 2>&1 &
  session_pids+=($!)
  wait_for 10 test -s "$work/display" || session_fail "Xorg (dummy) did not start"
  export DISPLAY=:$(head -n1 "$work/display")
  xrandr --setmonitor left 1280/338x800/211+0+0 DUMMY0 >/dev/null || session_fail "no left monitor"
  xrandr --setmonitor right 1280/338x800/211+1280+0 none >/dev/null || session_fail "no right monitor"
}

session_start_bus() {
  dbus-daemon --config-file="$work/bus.conf" --fork --print-address=5 --print-pid=6 5>"$work/bus.address" \
    6>"$work/bus.pid" || session_fail "dbus-daemon did not start"
  bus_pid=$(cat "$work/bus.pid")
}

session_restart_bus() {  # a new daemon on the old socket path; only the server GUID differs
  kill -KILL "$bus_pid" 2>/dev/null
  for _ in $(seq 50); do alive "$bus_pid" || break; sleep 0.1; done
  rm -f "$work/run/bus"
  session_start_bus
  # Our own tools check the server's GUID in the address; the application under test must cope without.
  export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus.address")
}

notification_server_up() {
  dbus-send --session --print-reply --dest=org.freedesktop.Notifications /org/freedesktop/Notifications \
    org.freedesktop.Notifications.GetServerInformation
}

session_start_dunst() {
  dunst >>"$work/dunst.log" 2>&1 &
  dunst_pid=$!
  wait_for 10 notification_server_up || session_fail "dunst did not take the notification name"
}

session_stop_dunst() {
  [[ -n $dunst_pid ]] || return 0
  kill -TERM "$dunst_pid" 2>/dev/null
  for _ in $(seq 50); do alive "$dunst_pid" || break; sleep 0.1; done
  kill -KILL "$dunst_pid" 2>/dev/null
  wait "$dunst_pid" 2>/dev/null
  dunst_pid=
}
