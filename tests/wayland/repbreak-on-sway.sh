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
work=$(mktemp -d /tmp/repbreak-sway.XXXXXX)
chmod 755 "$work"
source "$here/../e2e/desktop-session.sh"
user=rbtest
app_pid=
sway_pid=
cleanup() {
  [[ -n $app_pid ]] && kill -TERM "$app_pid" 2>/dev/null
  [[ -n $sway_pid ]] && kill -KILL "$sway_pid" 2>/dev/null
  session_stop
  rm -rf "$work"
}
trap cleanup EXIT
fail() { [[ -n ${KEEP:-} ]] && sleep 600; echo "FAIL: $*" >&2; echo "--- repbreak output" >&2; cat "$work/out.log" "$work/err.log" >&2 2>/dev/null
         echo "--- sway" >&2; tail -20 "$run/sway.log" >&2 2>/dev/null; exit 1; }
logged() { grep -qF -- "$1" "$work/out.log"; }
as_user() { if [[ $(id -u) == 0 ]]; then runuser -u "$user" -- "$@"; else "$@"; fi; }
in_sway() { as_user swaymsg -s "$ipc" "$@" >/dev/null; }
shot() { in_sway exec "grim $run/shot.png" && wait_for 5 test -s "$run/shot.png" && sleep 0.3 \
         && cp "$run/shot.png" "$shots/$1.png" && rm -f "$run/shot.png"; }

for tool in sway swaymsg Xwayland foot wtype grim dbus-daemon; do
  command -v "$tool" >/dev/null || fail "$tool is missing (see scripts/packages/wayland.txt)"
done
if [[ $(id -u) == 0 ]]; then id "$user" >/dev/null 2>&1 || useradd -m "$user" || fail "no test user"; else user=$(id -un); fi
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }

# The compositor's own runtime folder and session bus, owned by the test user.
run=$work/sway-run
mkdir -m 700 "$run" && chown "$user" "$run"
printf 'xwayland force\ndefault_border none\n' >"$run/config" && chmod 644 "$run/config"
as_user env -i PATH=/usr/bin:/bin HOME="$run" XDG_RUNTIME_DIR="$run" WLR_BACKENDS=headless \
  WLR_LIBINPUT_NO_DEVICES=1 dbus-run-session -- sway -c "$run/config" >"$run/sway.log" 2>&1 &
session_pids+=($!)
wait_for 10 sh -c "ls $run/sway-ipc.*.sock" || fail "sway did not start"
ipc=$(ls "$run"/sway-ipc.*.sock)
sway_pid=$(basename "$ipc" | cut -d. -f3)
wayland=$(find "$run" -maxdepth 1 -type s -name 'wayland-*' | head -n1)
[[ -n $wayland ]] || fail "sway has no Wayland socket"
in_sway exec "echo \$DISPLAY > $run/display"
wait_for 10 test -s "$run/display" || fail "sway started no XWayland"

# RepBreak's side, as the same user (XWayland admits only it): its own folders and session bus with
# LoadScout's service, XWayland for its windows.
mkdir -p "$work/home" "$work/config/RepBreak" "$work/data/applications" "$work/cache"
mkdir -m 700 "$work/run"
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
export XDG_RUNTIME_DIR=$work/run LANG=C.UTF-8 LC_ALL=C.UTF-8 XDG_CURRENT_DESKTOP=sway XDG_SESSION_TYPE=wayland
export WAYLAND_DISPLAY=$wayland SWAYSOCK=$ipc DISPLAY=$(cat "$run/display") QT_QPA_PLATFORM=xcb
cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:tmpdir=$work/run</listen><auth>EXTERNAL</auth>
 <servicedir>$work/prefix/share/dbus-1/services</servicedir>
 <policy context="default"><allow send_destination="*"/><allow receive_sender="*"/><allow own="*"/></policy></busconfig>
CONF
chown -R "$user" "$work/home" "$work/config" "$work/data" "$work/cache" "$work/run"

# The terminal in front: foot, a native Wayland window, whose desktop entry here says "Terminal".
printf '[Desktop Entry]\nType=Application\nName=Terminal\nExec=foot\n' >"$XDG_DATA_HOME/applications/foot.desktop"
in_sway exec foot
wait_for 10 in_sway '[app_id="foot"] focus' || fail "no foot window"

mkdir -p "$work/bin"
printf '#!/bin/sh\nwhile :; do :; done\n' >"$work/bin/claude" && chmod +x "$work/bin/claude"
"$work/bin/claude" &
session_pids+=($!)
printf '[General]\nworkoutDuration=15\n' >"$XDG_CONFIG_HOME/RepBreak/RepBreak.ini"
chown -R "$user" "$XDG_CONFIG_HOME"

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

kill -KILL "$sway_pid"
sway_pid=
# XWayland ends with sway, and Qt ends a program whose display is gone, at times before our own Wayland
# connection reports the end (DetectorOnSway checks that line on its own): the line, or an end without a
# crash.
wait_for 10 test -s "$work/run/app.status" ||
  wait_for 5 logged "⚠️ [Rep-Break] The Wayland compositor went away: no application in front" ||
  fail "no line for the compositor's end"
if wait_for 10 test -s "$work/run/app.status"; then
  status=$(cat "$work/run/app.status")
  (( status < 128 )) || fail "RepBreak died of signal $(( status - 128 )) when the compositor went away"
fi
echo "sway e2e: passed; screenshots in $shots"
