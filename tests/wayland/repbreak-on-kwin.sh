#!/usr/bin/env bash
# The installed RepBreak inside a headless KWin run by an unprivileged user: a busy `claude` process, a
# native Wayland terminal in front, hands off the keyboard. Checks the KWin backend, the wait, the workout
# prompt, that the terminal keeps the focus, the panel at the bottom-right and above a window activated
# later, that keys typed through KWin's fake input all reach the terminal and cancel the prompt, and the
# script unloaded at exit; keeps screenshots (KWin's ScreenShot2) under the build tree.
# Usage: repbreak-on-kwin.sh <build-dir> [xcb]   (Qt's default platform, native Wayland, unless xcb)
set -uo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
platform=${2:-}
shots=$build/wayland-screenshots/kwin${platform:+-$platform}
rm -rf "$shots" && mkdir -p "$shots"
desktop=kwin
source "$here/wayland-session.sh"
in_session() { ${as:-as_user} env WAYLAND_DISPLAY="$run/wayland-rb" DISPLAY="$display" XDG_RUNTIME_DIR="$run" \
               XAUTHORITY="$(ls "$run"/xauth_* 2>/dev/null | head -n1)" \
               DBUS_SESSION_BUS_ADDRESS="unix:path=$run/bus" "$@"; }
shot() { in_session timeout 15 "$build/tests/wayland/kwin_screenshot" "$run/shot.png" && mv "$run/shot.png" "$shots/$1.png" \
         || fail "no screenshot"; }
# Runs a KWin script (JavaScript) once, by its own name.
kwin_script() {  # name code
  local id
  printf '%s\n' "$2" >"$run/$1.js" && chmod 644 "$run/$1.js"
  id=$(in_session dbus-send --session --print-reply=literal --dest=org.kde.KWin /Scripting \
       org.kde.kwin.Scripting.loadScript string:"$run/$1.js" string:"$1" | awk '{print $2}')
  for path in "/$id" "/Scripting/Script$id"; do
    in_session dbus-send --session --print-reply --dest=org.kde.KWin "$path" org.kde.kwin.Script.run >/dev/null 2>&1
  done
  in_session dbus-send --session --dest=org.kde.KWin /Scripting org.kde.kwin.Scripting.unloadScript string:"$1"
}
# The class of the active window by KWin's own account: a script asks the bus a question that carries it,
# which a monitor of the bus sees.
focused() {
  local marker=active-$RANDOM
  in_session timeout 5 dbus-monitor --session >"$run/monitor.log" 2>/dev/null &
  local monitor=$!
  sleep 0.2
  kwin_script "$marker" "var c = workspace.activeClient; callDBus(\"org.freedesktop.DBus\", \"/org/freedesktop/DBus\",
    \"org.freedesktop.DBus\", \"NameHasOwner\", \"$marker.\" + (c ? c.resourceClass : \"none\"));"
  wait_for 3 grep -q "$marker\\." "$run/monitor.log"
  kill "$monitor" 2>/dev/null
  sed -n "s/.*string \"$marker\\.\\(.*\\)\"/\\1/p" "$run/monitor.log" | head -n1
}
activate() {  # class
  kwin_script activate-$RANDOM "workspace.clientList().forEach(function (c) {
    if (c.resourceClass == \"$1\") workspace.activeClient = c; });"
}
wayland_prepare kwin_wayland Xwayland weston-terminal xterm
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
# The window activated over the prompt is a terminal too, so that the prompt stays: an XTerm, which KWin
# calls "xterm", named "Terminal" only by this entry's StartupWMClass, matched without case.
printf '[Desktop Entry]\nType=Application\nName=Terminal\nExec=xterm\nStartupWMClass=XTerm\n' \
  >"$work/data/applications/cover-terminal.desktop"
chown -R "$user" "$work/home" "$work/config" "$work/data" "$work/cache"
# What the terminal receives goes to a file, line by line. KWin names it by its app id.
terminal_class=org.freedesktop.weston.wayland-terminal
printf '#!/bin/sh\nexec cat >%s\n' "$run/typed" >"$run/typer" && chmod 755 "$run/typer"
in_session weston-terminal --shell="$run/typer" >/dev/null 2>&1 &
session_pids+=($!)

session_busy_claude

in_session env HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
  XDG_CACHE_HOME="$work/cache" XDG_CURRENT_DESKTOP=KDE XDG_SESSION_TYPE=wayland ${platform:+QT_QPA_PLATFORM=$platform} \
  LANG=C.UTF-8 LC_ALL=C.UTF-8 \
  sh -c '"$1/prefix/bin/repbreak" & echo $! >"$2/app.pid"; wait $!; echo $? >"$2/app.status"' sh "$work" "$run" \
  >"$work/out.log" 2>"$work/err.log" &
session_pids+=($!)
wait_for 5 test -s "$run/app.pid" || fail "RepBreak did not start"
app_pid=$(cat "$run/app.pid")
wait_for 10 logged "🎯 [Rep-Break] Monitoring: " || fail "no launch"
logged "🔧 [Rep-Break] Desktop backend: Wayland (front application: KWin script; input: ext_idle_notifier_v1)" \
  || fail "not the KWin backend"
wayland_qt_platform "${platform:-wayland}"
wait_for 15 logged "ENTERED: Terminal" || fail "no entering box"
shot 0-terminal
wait_for 15 logged "WAITING STATE DETECTED" || fail "no waiting box"
wait_for 5 logged "Trainer panel activated (automatically)" || fail "panel not shown"
sleep 0.5
[[ $(focused) == "$terminal_class" ]] || fail "the panel took the focus: KWin says $(focused) is active"
wait_for 25 logged "TIME FOR A MICRO-WORKOUT!" || fail "no workout box"
wait_for 5 logged "Entered workout mode - panel locked" || fail "no workout mode"
[[ $(focused) == "$terminal_class" ]] || fail "the prompt took the focus: KWin says $(focused) is active"
sleep 0.8
shot 1-prompt
wayland_panel_in_corner "$shots/0-terminal.png" "$shots/1-prompt.png"

# Another window activated without input, maximized and red: the panel stays above it.
as=as_user_exec in_session xterm -maximized -bg red -T cover -e sleep 60 &
cover_pid=$!
session_pids+=($cover_pid)
wait_for 10 focused_is xterm || fail "no cover window in front"
sleep 0.8
shot 2-above
wayland_panel_above "$shots/2-above.png" ff0000
logged "Exited workout mode" && fail "the prompt ended when another terminal was activated"
kill "$cover_pid"
activate "$terminal_class"
wait_for 5 focused_is "$terminal_class" || fail "the terminal is not in front again"

# "echo hello" and Return, as evdev key codes.
in_session "$build/tests/wayland/kwin_fake_key" 18 46 35 24 57 35 18 38 38 24 28 || fail "no fake input"
wait_for 5 grep -qx "echo hello" "$run/typed" || fail "the terminal got \"$(cat "$run/typed")\", not \"echo hello\""
wait_for 5 logged "[VibeDetector] User typing detected" || fail "the keys were not seen"
wait_for 5 logged "✅ [Rep-Break] Exited workout mode" || fail "a key did not cancel the prompt"

# Shown by hand, the panel's close button takes a click: the pointer's events reach its widgets.
in_session env XDG_RUNTIME_DIR="$run" "$work/prefix/bin/repbreak" --show >/dev/null || fail "--show failed"
wait_for 5 logged "Trainer panel activated (manually)" || fail "the panel was not shown by hand"
sleep 0.8
shot 3-shown
hidden=$(grep -c "Trainer panel deactivated" "$work/out.log")
in_session "$build/tests/wayland/kwin_fake_key" click $(( panel_x + 269 )) $(( panel_y + 30 )) || fail "no fake click"
wait_for 5 sh -c "grep -c 'Trainer panel deactivated' '$work/out.log' | grep -qx $(( hidden + 1 ))" \
  || fail "the close button did not take the click"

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
