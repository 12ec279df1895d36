#!/usr/bin/env bash
# The installed RepBreak inside a headless KWin run by an unprivileged user: a busy `claude` process, a
# native Wayland terminal in front, hands off the keyboard. Checks the KWin backend, the wait, the workout
# prompt, that the terminal keeps the focus, the panel at the bottom-right and above a window activated
# later, that keys typed through KWin's fake input all reach the terminal and cancel the prompt, and the
# script unloaded at exit; that KWin's window lists keep the panel out of the taskbar and the switcher and
# on every desktop, and that it is shown on a second desktop; keeps screenshots (KWin's ScreenShot2) under
# the build tree.
# Usage: repbreak-on-kwin.sh <build-dir> [xcb] [debian13]   (Qt's default platform, native Wayland, unless
# xcb; Debian 12's KWin 5.27, or KWin 6 from the Debian 13 root)
set -uo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
platform= debian13=
for option in "${@:2}"; do
  case $option in xcb) platform=xcb ;; debian13) debian13=6 ;; *) echo "unknown option $option" >&2; exit 2 ;; esac
done
shots=$build/wayland-screenshots/kwin$debian13${platform:+-$platform}
rm -rf "$shots" && mkdir -p "$shots"
desktop=kwin$debian13
if [[ -n $debian13 ]]; then
  source "$here/debian13-root.sh"
  work_parent=/tmp  # bound into the root at the same path
fi
source "$here/wayland-session.sh"
in_session() { ${as:-as_user} env WAYLAND_DISPLAY="$run/wayland-rb" DISPLAY="$display" XDG_RUNTIME_DIR="$run" \
               XAUTHORITY="$(ls "$run"/xauth_* 2>/dev/null | head -n1)" \
               DBUS_SESSION_BUS_ADDRESS="unix:path=$run/bus" "$@"; }
# KWin 6 takes screenshots only when it composites with OpenGL, which a machine without a GPU cannot; there
# the panel's place and stacking are KWin's own account of its windows (kwin_panel, kwin_panel_above).
screenshots=yes
[[ -n $debian13 ]] && screenshots=
shot() { [[ -z $screenshots ]] && return 0
         in_session timeout 15 "$build/tests/wayland/kwin_screenshot" "$run/shot.png" && mv "$run/shot.png" "$shots/$1.png" \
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
# What a JavaScript expression gives in KWin: a script asks the bus a question that carries it, which a
# monitor of the bus sees. KWin 6 names windows where KWin 5 named clients; these helpers speak both.
kwin_answer() {  # expression
  local marker=answer-$RANDOM
  in_session timeout 5 dbus-monitor --session >"$run/monitor.log" 2>/dev/null &
  local monitor=$!
  sleep 0.2
  kwin_script "$marker" "$kwin_compat callDBus(\"org.freedesktop.DBus\", \"/org/freedesktop/DBus\",
    \"org.freedesktop.DBus\", \"NameHasOwner\", \"$marker.\" + String($1));"
  wait_for 3 grep -q "$marker\\." "$run/monitor.log"
  kill "$monitor" 2>/dev/null
  sed -n "s/.*string \"$marker\\.\\(.*\\)\"/\\1/p" "$run/monitor.log" | head -n1
}
kwin_compat='var kwin6 = workspace.windowList !== undefined;
function windows() { return kwin6 ? workspace.windowList() : workspace.clientList(); }
function active() { return kwin6 ? workspace.activeWindow : workspace.activeClient; }'
# The class of the active window by KWin's own account, lower-cased (KWin 5 lower-cases XWayland's classes).
focused() { kwin_answer '(active() ? String(active().resourceClass).toLowerCase() : "none")'; }
activate() {  # class
  kwin_script activate-$RANDOM "$kwin_compat windows().forEach(function (c) {
    if (c.resourceClass == \"$1\") { if (kwin6) workspace.activeWindow = c; else workspace.activeClient = c; } });"
}
# What KWin's own lists make of RepBreak's windows (by its process): for each, whether the taskbar and the
# window switcher skip it and whether it is on every desktop; "none" when no list holds one.
repbreak_windows() {
  kwin_answer "windows().filter(function (w) { return w.pid == $app_pid; }).map(function (w) {
    return [w.skipTaskbar, w.skipSwitcher, w.onAllDesktops].join(\",\"); }).join(\";\") || \"none\""
}
# The panel's frame by KWin's account: x y width height, from the window list (KWin 6 lists layer surfaces).
kwin_panel() {
  kwin_answer "windows().filter(function (w) { return w.pid == $app_pid && w.frameGeometry.width == 300; })
    .map(function (w) { var g = w.frameGeometry; return [g.x, g.y, g.width, g.height].join(\" \"); }).join(\";\") || \"none\""
}
# Whether KWin stacks the panel above the window of the class.
kwin_panel_above() {  # class
  kwin_answer "(function () { var panel = -1, other = -1; workspace.stackingOrder.forEach(function (w, i) {
    if (w.pid == $app_pid && w.frameGeometry.width == 300) panel = i; if (String(w.resourceClass).toLowerCase() == \"$1\") other = i; });
    return other >= 0 && panel > other; })()"
}
# The second virtual desktop, made when missing, or the first again.
to_desktop() {  # 1|2
  kwin_script desktop-$RANDOM "if (typeof workspace.desktops == \"number\") {
      if (workspace.desktops < 2) workspace.desktops = 2; workspace.currentDesktop = $1;
    } else {
      if (workspace.desktops.length < 2) workspace.createDesktop(1, \"two\");
      workspace.currentDesktop = workspace.desktops[$1 - 1];
    }"
}
current_desktop() { kwin_answer '(typeof workspace.desktops == "number" ? workspace.currentDesktop
  : workspace.desktops.indexOf(workspace.currentDesktop) + 1)'; }
desktop_is() { [[ $(current_desktop) == "$1" ]]; }
wayland_prepare kwin_wayland Xwayland weston-terminal xterm
[[ -x $build/tests/wayland/kwin_fake_key && -x $build/tests/wayland/kwin_screenshot ]] || fail "test tools are not built"

# KWin's runtime folder and session bus (which also starts LoadScout), owned by the test user; a plain
# copy of the binary, whose installed file capability a container may refuse.
run=$work/kwin-run
compositor_log=$run/kwin.log
kwin_options=(--virtual --width 1280 --height 800 --socket wayland-rb --no-lockscreen --no-global-shortcuts
  --no-kactivities --xwayland "sh -c 'echo \$DISPLAY > $run/display'")
mkdir -m 700 "$run" && cp "${debian13_root:-}/usr/bin/kwin_wayland" "$run/" && chown -R "$user" "$run"
wayland_bus_conf "unix:path=$run/bus" "$work/prefix/share/dbus-1/services" >"$run/bus.conf"
chmod 644 "$run/bus.conf"
if [[ -n $debian13 ]]; then
  debian13_check kwin_wayland Xwayland
  # The bus stays ours (it starts LoadScout, a Debian 12 program); KWin 6 runs in the root.
  as_user_exec dbus-daemon --nofork --config-file="$run/bus.conf" >>"$run/kwin.log" 2>&1 &
  session_pids+=($!)
  wait_for 5 test -S "$run/bus" || fail "no session bus"
  in_root_exec HOME="$run" XDG_RUNTIME_DIR="$run" DBUS_SESSION_BUS_ADDRESS="unix:path=$run/bus" \
    KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 "$run/kwin_wayland" "${kwin_options[@]}" \
    >>"$run/kwin.log" 2>&1 &
  compositor_pid=$!
  session_pids+=($!)
else
  as_user env -i PATH=/usr/bin:/bin HOME="$run" XDG_RUNTIME_DIR="$run" KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 \
    KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 dbus-run-session --config-file="$run/bus.conf" -- "$run/kwin_wayland" \
    "${kwin_options[@]}" >"$run/kwin.log" 2>&1 &
  session_pids+=($!)
fi
wait_for 10 test -s "$run/display" || fail "kwin_wayland did not start with XWayland"
display=$(cat "$run/display")
if [[ -z $compositor_pid ]]; then
  for p in /proc/[0-9]*; do [[ $(readlink "$p/exe" 2>/dev/null) == "$run/kwin_wayland" ]] && compositor_pid=${p#/proc/}; done
fi
[[ -n $compositor_pid ]] || fail "no kwin_wayland process"

mkdir -p "$work/home" "$work/cache"
wayland_user_files "$work/data" "$work/config" weston-terminal
# The window activated over the prompt is a terminal too, so that the prompt stays: an XTerm, which KWin
# calls "xterm", named "Terminal" only by this entry's StartupWMClass, matched without case.
printf '[Desktop Entry]\nType=Application\nName=Terminal\nExec=xterm\nStartupWMClass=XTerm\n' \
  >"$work/data/applications/cover-terminal.desktop"
chown -R "$user" "$work/home" "$work/config" "$work/data" "$work/cache"
# What the terminal receives goes to a file, line by line. KWin names it by its app id, KWin 6 with no
# instance, so that only an entry of that name (as applications ship theirs) matches there.
terminal_class=org.freedesktop.weston.wayland-terminal
cp "$work/data/applications/weston-terminal.desktop" "$work/data/applications/$terminal_class.desktop"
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
if [[ -n $screenshots ]]; then
  wayland_panel_in_corner "$shots/0-terminal.png" "$shots/1-prompt.png"
else
  read -r panel_x panel_y panel_width panel_height <<<"$(kwin_panel)"
  (( panel_width == 300 && panel_height == 400 && panel_x + 300 == 1260 && panel_y + 400 == 780 )) \
    || fail "KWin has the panel at $(kwin_panel), not 20 px in from the bottom-right corner 1280,800"
fi

# Another window activated without input, maximized and red: the panel stays above it.
as=as_user_exec in_session xterm -maximized -bg red -T cover -e sleep 60 &
cover_pid=$!
session_pids+=($cover_pid)
wait_for 10 focused_is xterm || fail "no cover window in front"
sleep 0.8
shot 2-above
if [[ -n $screenshots ]]; then
  wayland_panel_above "$shots/2-above.png" ff0000
else
  [[ $(kwin_panel_above xterm) == true ]] || fail "KWin stacks the panel below the window activated after it"
fi
logged "Exited workout mode" && fail "the prompt ended when another terminal was activated"
kill "$cover_pid"
# Neither the taskbar nor the window switcher lists the panel; on another virtual desktop, over a terminal
# there, it is still shown.
facts=$(repbreak_windows)
[[ $facts =~ ^(none|true,true,true(;true,true,true)*)$ ]] || fail "KWin lists RepBreak's windows as (skip taskbar, skip switcher, all desktops) $facts"
to_desktop 2
wait_for 5 desktop_is 2 || fail "KWin did not switch to the second desktop: $(current_desktop)"
as=as_user_exec in_session xterm -maximized -bg blue -T second -e sleep 60 &
second_pid=$!
session_pids+=($second_pid)
wait_for 10 focused_is xterm || fail "no terminal on the second desktop"
sleep 0.8
shot 2-other-desktop
if [[ -n $screenshots ]]; then
  wayland_panel_above "$shots/2-other-desktop.png" 0000ff
else
  [[ $(kwin_panel) == "$panel_x $panel_y 300 400" && $(kwin_panel_above xterm) == true ]] \
    || fail "on the second desktop KWin has the panel at $(kwin_panel), above the terminal there: $(kwin_panel_above xterm)"
fi
kill "$second_pid"
to_desktop 1
wait_for 5 desktop_is 1 || fail "KWin did not switch back to the first desktop"
activate "$terminal_class"
wait_for 5 focused_is "$terminal_class" || fail "the terminal is not in front again"
# On XWayland, pointer and keyboard devices coming and going (each fake input client is one) leave RepBreak
# running: Qt's xcb platform, with XInput 2, died on the second on KWin 6's XWayland. (The first key ends
# the prompt here, before "echo hello" does in the native runs.)
if [[ $platform == xcb ]]; then
  for (( device = 1; device <= 4; device++ )); do
    in_session "$build/tests/wayland/kwin_fake_key" 42 || fail "no fake input"
    sleep 0.3
    alive "$app_pid" || fail "RepBreak died when fake input device $device came or went"
  done
fi

# "echo hello" and Return, as evdev key codes.
in_session "$build/tests/wayland/kwin_fake_key" 18 46 35 24 57 35 18 38 38 24 28 || fail "no fake input"
wait_for 5 grep -qx "echo hello" "$run/typed" || fail "the terminal got \"$(cat "$run/typed")\", not \"echo hello\""
wait_for 5 logged "[VibeDetector] User typing detected" || fail "the keys were not seen"
wait_for 5 logged "✅ [Rep-Break] Exited workout mode" || fail "a key did not cancel the prompt"

# Shown by hand, the panel's close button takes a click: the pointer's events reach its widgets.
shown=$(in_session env XDG_RUNTIME_DIR="$run" "$work/prefix/bin/repbreak" --show 2>&1) || fail "--show failed: $shown"
wait_for 5 logged "Trainer panel activated (manually)" || fail "the panel was not shown by hand"
sleep 0.8
shot 3-shown
# The pointer resting on WORKOUT gives the button its hover look (seen where KWin takes screenshots).
if [[ -n $screenshots ]]; then
  on_button=($(( panel_x + 156 )) $(( panel_y + 367 )))
  plain=$("$build/tests/wayland/shot_probe" pixel "$shots/3-shown.png" "${on_button[@]}")
  in_session "$build/tests/wayland/kwin_fake_key" hover $(( panel_x + 188 )) "${on_button[1]}" 2500 &
  hover_pid=$!
  sleep 1.5
  shot 3-hover
  wait "$hover_pid" || fail "no fake pointer"
  hovered=$("$build/tests/wayland/shot_probe" pixel "$shots/3-hover.png" "${on_button[@]}")
  [[ $hovered != "$plain" ]] || fail "WORKOUT shows no hover look under the pointer ($plain)"
  # Resting on the close button, its tool tip, drawn into the panel just below it.
  below=($(( panel_x + 276 )) $(( panel_y + 49 )))
  plain=$("$build/tests/wayland/shot_probe" pixel "$shots/3-shown.png" "${below[@]}")
  in_session "$build/tests/wayland/kwin_fake_key" hover $(( panel_x + 269 )) $(( panel_y + 30 )) 2500 &
  hover_pid=$!
  sleep 1.8
  shot 3-tool-tip
  wait "$hover_pid" || fail "no fake pointer"
  tipped=$("$build/tests/wayland/shot_probe" pixel "$shots/3-tool-tip.png" "${below[@]}")
  [[ $tipped != "$plain" ]] || fail "no tool tip below the close button ($plain)"
fi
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
echo "kwin e2e: passed; RepBreak's windows by KWin's lists (skip taskbar, skip switcher, all desktops): $facts${screenshots:+; screenshots in $shots}"
