#!/usr/bin/env bash
# The installed RepBreak inside a headless sway run by an unprivileged user: a busy `claude` process, a
# native Wayland terminal in front, hands off the keyboard. Checks the chosen backend, the wait, the workout
# prompt, that a key typed through the virtual keyboard cancels it, and the compositor's end; keeps
# screenshots (grim) under the build tree.
# Usage: repbreak-on-sway.sh <build-dir>
set -uo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
shots=$build/wayland-screenshots/sway
rm -rf "$shots" && mkdir -p "$shots"
desktop=sway
source "$here/wayland-session.sh"
in_sway() { as_user swaymsg -s "$ipc" "$@" >/dev/null; }
shot() { in_sway exec "grim $run/shot.png" && wait_for 5 test -s "$run/shot.png" && sleep 0.3 \
         && cp "$run/shot.png" "$shots/$1.png" && rm -f "$run/shot.png"; }

wayland_prepare sway swaymsg Xwayland foot wtype grim

# The compositor's own runtime folder and session bus, owned by the test user.
run=$work/sway-run
compositor_log=$run/sway.log
mkdir -m 700 "$run" && chown "$user" "$run"
printf 'xwayland force\ndefault_border none\n' >"$run/config" && chmod 644 "$run/config"
as_user env -i PATH=/usr/bin:/bin HOME="$run" XDG_RUNTIME_DIR="$run" WLR_BACKENDS=headless \
  WLR_LIBINPUT_NO_DEVICES=1 dbus-run-session -- sway -c "$run/config" >"$run/sway.log" 2>&1 &
session_pids+=($!)
wait_for 10 sh -c "ls $run/sway-ipc.*.sock" || fail "sway did not start"
ipc=$(ls "$run"/sway-ipc.*.sock)
compositor_pid=$(basename "$ipc" | cut -d. -f3)
wayland=$(find "$run" -maxdepth 1 -type s -name 'wayland-*' | head -n1)
[[ -n $wayland ]] || fail "sway has no Wayland socket"
in_sway exec "echo \$DISPLAY > $run/display"
wait_for 10 test -s "$run/display" || fail "sway started no XWayland"

# RepBreak's side, as the same user (XWayland admits only it): its own folders and session bus with
# LoadScout's service, XWayland for its windows.
mkdir -p "$work/home" "$work/cache"
mkdir -m 700 "$work/run"
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
export XDG_RUNTIME_DIR=$work/run LANG=C.UTF-8 LC_ALL=C.UTF-8 XDG_CURRENT_DESKTOP=sway XDG_SESSION_TYPE=wayland
export WAYLAND_DISPLAY=$wayland SWAYSOCK=$ipc DISPLAY=$(cat "$run/display") QT_QPA_PLATFORM=xcb
wayland_bus_conf "unix:tmpdir=$work/run" "$work/prefix/share/dbus-1/services" >"$work/bus.conf"
# The terminal in front: foot, a native Wayland window.
wayland_user_files "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" foot
chown -R "$user" "$work/home" "$work/config" "$work/data" "$work/cache" "$work/run"

in_sway exec foot
wait_for 10 in_sway '[app_id="foot"] focus' || fail "no foot window"

session_busy_claude

# The bus lives as long as RepBreak; its exit status is kept for the end.
as_user env HOME="$HOME" XDG_CONFIG_HOME="$XDG_CONFIG_HOME" XDG_DATA_HOME="$XDG_DATA_HOME" \
  XDG_CACHE_HOME="$XDG_CACHE_HOME" XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" \
  dbus-run-session --config-file="$work/bus.conf" -- \
  sh -c '"$1/prefix/bin/repbreak" & echo $! >"$1/run/app.pid"; wait $!; echo $? >"$1/run/app.status"' sh "$work" \
  >"$work/out.log" 2>"$work/err.log" &
session_pids+=($!)
wait_for 5 test -s "$work/run/app.pid" || fail "no session bus for RepBreak"
app_pid=$(cat "$work/run/app.pid")
wait_for 10 logged "🎯 [Rep-Break] Monitoring: " || fail "no launch"
logged "🔧 [Rep-Break] Desktop backend: Wayland (front application: zwlr_foreign_toplevel_manager_v1 and sway IPC; input: " \
  || fail "not the wlroots backend"
wait_for 15 logged "ENTERED: Terminal" || fail "no entering box"
wait_for 15 logged "WAITING STATE DETECTED" || fail "no waiting box"
wait_for 5 logged "Trainer panel activated (automatically)" || fail "panel not shown"
sleep 0.5
shot 1-waiting
wait_for 25 logged "TIME FOR A MICRO-WORKOUT!" || fail "no workout box"
wait_for 5 logged "Entered workout mode - panel locked" || fail "no workout mode"
sleep 0.8
shot 2-prompt

in_sway exec "wtype a"
wait_for 5 logged "[VibeDetector] User typing detected" || fail "the key was not seen"
wait_for 5 logged "✅ [Rep-Break] Exited workout mode" || fail "a key did not cancel the prompt"

kill -KILL "$compositor_pid"
compositor_pid=
# DetectorOnSway checks the line on its own.
wayland_ends_without_crash "$work/run/app.status" compositor \
  logged "⚠️ [Rep-Break] The Wayland compositor went away: no application in front"
echo "sway e2e: passed; screenshots in $shots"
