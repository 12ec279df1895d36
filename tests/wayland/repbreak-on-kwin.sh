#!/usr/bin/env bash
# The installed RepBreak inside a headless KWin run by an unprivileged user: a busy `claude` process, a
# native Wayland terminal in front, hands off the keyboard. Checks the KWin backend, the wait, the workout
# prompt, that a key typed through KWin's fake input cancels it, and the script unloaded at exit; keeps a
# screenshot of the prompt (KWin's ScreenShot2) under the build tree.
# Usage: repbreak-on-kwin.sh <build-dir>
set -uo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
shots=$build/wayland-screenshots/kwin
rm -rf "$shots" && mkdir -p "$shots"
desktop=kwin
source "$here/wayland-session.sh"
in_session() { as_user env WAYLAND_DISPLAY="$run/wayland-rb" DISPLAY="$display" XDG_RUNTIME_DIR="$run" \
               XAUTHORITY="$(ls "$run"/xauth_* 2>/dev/null | head -n1)" \
               DBUS_SESSION_BUS_ADDRESS="unix:path=$run/bus" "$@"; }
wayland_prepare kwin_wayland Xwayland weston-terminal
[[ -x $build/tests/wayland/kwin_fake_key && -x $build/tests/wayland/kwin_screenshot ]] || fail "test tools are not built"

# KWin's runtime folder and session bus (which also starts LoadScout), owned by the test user; a plain
# copy of the binary, whose installed file capability a container may refuse.
run=$work/kwin-run
compositor_log=$run/kwin.log
mkdir -m 700 "$run" && cp /usr/bin/kwin_wayland "$run/" && chown -R "$user" "$run"
wayland_bus_conf "unix:path=$run/bus" "$work/prefix/share/dbus-1/services" >"$run/bus.conf"
chmod 644 "$run/bus.conf"
as_user env -i PATH=/usr/bin:/bin HOME="$run" XDG_RUNTIME_DIR="$run" KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 \
  KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 dbus-run-session --config-file="$run/bus.conf" -- "$run/kwin_wayland" --virtual --width 1280 --height 800 \
  --socket wayland-rb --no-lockscreen --no-global-shortcuts --no-kactivities --xwayland \
  "sh -c 'echo \$DISPLAY > $run/display'" >"$run/kwin.log" 2>&1 &
session_pids+=($!)
wait_for 10 test -s "$run/display" || fail "kwin_wayland did not start with XWayland"
display=$(cat "$run/display")
for p in /proc/[0-9]*; do [[ $(readlink "$p/exe" 2>/dev/null) == "$run/kwin_wayland" ]] && compositor_pid=${p#/proc/}; done
[[ -n $compositor_pid ]] || fail "no kwin_wayland process"

mkdir -p "$work/home" "$work/cache"
wayland_user_files "$work/data" "$work/config" weston-terminal
chown -R "$user" "$work/home" "$work/config" "$work/data" "$work/cache"
in_session weston-terminal >/dev/null 2>&1 &
session_pids+=($!)

session_busy_claude

in_session env HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
  XDG_CACHE_HOME="$work/cache" XDG_CURRENT_DESKTOP=KDE XDG_SESSION_TYPE=wayland QT_QPA_PLATFORM=xcb \
  LANG=C.UTF-8 LC_ALL=C.UTF-8 \
  sh -c '"$1/prefix/bin/repbreak" & echo $! >"$2/app.pid"; wait $!; echo $? >"$2/app.status"' sh "$work" "$run" \
  >"$work/out.log" 2>"$work/err.log" &
session_pids+=($!)
wait_for 5 test -s "$run/app.pid" || fail "RepBreak did not start"
app_pid=$(cat "$run/app.pid")
wait_for 10 logged "🎯 [Rep-Break] Monitoring: " || fail "no launch"
logged "🔧 [Rep-Break] Desktop backend: Wayland (front application: KWin script; input: ext_idle_notifier_v1)" \
  || fail "not the KWin backend"
wait_for 15 logged "ENTERED: Terminal" || fail "no entering box"
wait_for 15 logged "WAITING STATE DETECTED" || fail "no waiting box"
wait_for 5 logged "Trainer panel activated (automatically)" || fail "panel not shown"
wait_for 25 logged "TIME FOR A MICRO-WORKOUT!" || fail "no workout box"
wait_for 5 logged "Entered workout mode - panel locked" || fail "no workout mode"
sleep 0.8
in_session timeout 15 "$build/tests/wayland/kwin_screenshot" "$run/prompt.png" && cp "$run/prompt.png" "$shots/1-prompt.png" \
  || fail "no screenshot"

in_session "$build/tests/wayland/kwin_fake_key" || fail "no fake input"
wait_for 5 logged "[VibeDetector] User typing detected" || fail "the key was not seen"
wait_for 5 logged "✅ [Rep-Break] Exited workout mode" || fail "a key did not cancel the prompt"

# At exit the script goes: KWin no longer knows its name.
kill -TERM "$app_pid"
wait_for 10 test -s "$run/app.status" || fail "RepBreak did not end"
logged "👋 [Rep-Break] App terminated" || fail "no orderly end"
in_session dbus-send --session --print-reply --dest=org.kde.KWin /Scripting org.kde.kwin.Scripting.isScriptLoaded \
  string:dev.repbreak.RepBreak.front-window 2>&1 | grep -q "boolean false" || fail "the KWin script is still loaded"
app_pid=
kill -KILL "$compositor_pid"
compositor_pid=
echo "kwin e2e: passed; screenshots in $shots"
