#!/usr/bin/env bash
# The installed RepBreak inside a headless sway run by an unprivileged user: a busy `claude` process, a
# native Wayland terminal in front, hands off the keyboard. Checks the chosen backend, the wait, the workout
# prompt, that the terminal keeps the focus and every key typed through the virtual keyboard (which cancels
# the prompt), the panel at the bottom-right and above a window activated later, and the compositor's end;
# keeps screenshots (grim) under the build tree.
# Usage: repbreak-on-sway.sh <build-dir> [xcb] [debian13] [scale2]   (Qt's default platform, native Wayland,
# unless xcb; Debian 12's sway 1.7, or sway 1.10 from the Debian 13 root; an output of scale 1, or a HiDPI
# one of 2560x1440 pixels at scale 2)
set -uo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
platform= debian13= panel_scale=1
for option in "${@:2}"; do
  case $option in
    xcb) platform=xcb ;; debian13) debian13=1.10 ;; scale2) panel_scale=2 ;;
    *) echo "unknown option $option" >&2; exit 2 ;;
  esac
done
shots=$build/wayland-screenshots/sway$debian13${platform:+-$platform}
(( panel_scale == 2 )) && shots+=-scale2
rm -rf "$shots" && mkdir -p "$shots"
desktop=sway$debian13
if [[ -n $debian13 ]]; then
  source "$here/debian13-root.sh"
  work_parent=/tmp  # bound into the root at the same path
fi
source "$here/wayland-session.sh"
in_sway() { as_user swaymsg -s "$ipc" "$@" >/dev/null; }
# The app id (or X class) of the focused window, and every window's, by sway's own account.
focused() { as_user swaymsg -s "$ipc" -t get_tree | python3 -c "$sway_tree_focus"; }
all_windows() { as_user swaymsg -s "$ipc" -t get_tree | python3 -c "$sway_tree_focus" all; }
sway_tree_focus='
import json, sys
def walk(node):
    yield node
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        yield from walk(child)
names = [(n.get("app_id") or n.get("window_properties", {}).get("class"), n.get("focused"))
         for n in walk(json.load(sys.stdin)) if n.get("pid")]
print(" ".join(name for name, focus in names if focus or len(sys.argv) > 1))'
# One of our tools (grim, wtype) as sway's client: started by sway, or beside the root's sway, which has none.
tool() {  # shell-command
  if [[ -n $debian13 ]]; then as_user env WAYLAND_DISPLAY="$wayland" XDG_RUNTIME_DIR="$run" sh -c "$1"; else in_sway exec "$1"; fi
}
shot() { tool "grim $run/shot.png" && wait_for 5 test -s "$run/shot.png" && sleep 0.3 \
         && cp "$run/shot.png" "$shots/$1.png" && rm -f "$run/shot.png"; }

wayland_prepare sway swaymsg Xwayland foot wtype grim python3

# The compositor's own runtime folder, owned by the test user. The session bus, with LoadScout's service, is
# RepBreak's and sway's: swaybar is the tray (StatusNotifierItem watcher and host).
run=$work/sway-run
compositor_log=$run/sway.log
mkdir -m 700 "$run" "$work/run" && chown "$user" "$run" "$work/run"
bus=unix:path=$work/run/bus
wayland_bus_conf "$bus" "$work/prefix/share/dbus-1/services" >"$work/bus.conf"
as_user_exec dbus-daemon --nofork --config-file="$work/bus.conf" >"$work/bus.log" 2>&1 &
session_pids+=($!)
wait_for 5 test -S "$work/run/bus" || fail "no session bus"
on_bus() { as_user env DBUS_SESSION_BUS_ADDRESS="$bus" gdbus call --session "$@"; }
# The window activated later covers the whole output; swaybar at the bottom takes part of it.
printf 'xwayland force\ndefault_border none\nfor_window [title="cover"] floating enable, resize set 1280 720, move position 0 0\nbar {\n position bottom\n}\n' \
  >"$run/config" && chmod 644 "$run/config"
# The same 1280x720 logical pixels on a HiDPI output.
(( panel_scale == 2 )) && echo 'output * resolution 2560x1440 scale 2' >>"$run/config"
if [[ -n $debian13 ]]; then
  debian13_check sway foot Xwayland
  in_root_exec HOME="$run" XDG_RUNTIME_DIR="$run" LANG=C.UTF-8 WLR_BACKENDS=headless WLR_RENDERER=pixman \
    WLR_LIBINPUT_NO_DEVICES=1 DBUS_SESSION_BUS_ADDRESS="$bus" sway -c "$run/config" >"$run/sway.log" 2>&1 &
else
  as_user env -i PATH=/usr/bin:/bin HOME="$run" XDG_RUNTIME_DIR="$run" WLR_BACKENDS=headless \
    WLR_LIBINPUT_NO_DEVICES=1 DBUS_SESSION_BUS_ADDRESS="$bus" sway -c "$run/config" >"$run/sway.log" 2>&1 &
fi
session_pids+=($!)
wait_for 10 sh -c "ls $run/sway-ipc.*.sock" || fail "sway did not start"
ipc=$(ls "$run"/sway-ipc.*.sock)
compositor_pid=$(basename "$ipc" | cut -d. -f3)
wayland=$(find "$run" -maxdepth 1 -type s -name 'wayland-*' | head -n1)
[[ -n $wayland ]] || fail "sway has no Wayland socket"
in_sway exec "echo \$DISPLAY > $run/display"
wait_for 10 test -s "$run/display" || fail "sway started no XWayland"
watcher_up() { on_bus --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
  --method org.freedesktop.DBus.NameHasOwner org.kde.StatusNotifierWatcher | grep -q true; }
wait_for 10 watcher_up || fail "swaybar is no StatusNotifierItem watcher"

# RepBreak's side, as the same user (XWayland admits only it): its own folders and session bus with
# LoadScout's service, XWayland for its windows.
mkdir -p "$work/home" "$work/cache"
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
export XDG_RUNTIME_DIR=$work/run LANG=C.UTF-8 LC_ALL=C.UTF-8 XDG_CURRENT_DESKTOP=sway XDG_SESSION_TYPE=wayland
export WAYLAND_DISPLAY=$wayland SWAYSOCK=$ipc DISPLAY=$(cat "$run/display")
if [[ -n $platform ]]; then export QT_QPA_PLATFORM=$platform; else unset QT_QPA_PLATFORM; fi
# The terminal in front: foot, a native Wayland window.
wayland_user_files "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" foot
chown -R "$user" "$work/home" "$work/config" "$work/data" "$work/cache" "$work/run"

# What the terminal receives goes to a file, line by line.
in_sway exec "foot sh -c 'cat >$run/typed'"
wait_for 10 in_sway '[app_id="foot"] focus' || fail "no foot window"

session_busy_claude

# Its exit status is kept for the end.
as_user env HOME="$HOME" XDG_CONFIG_HOME="$XDG_CONFIG_HOME" XDG_DATA_HOME="$XDG_DATA_HOME" \
  XDG_CACHE_HOME="$XDG_CACHE_HOME" XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" DBUS_SESSION_BUS_ADDRESS="$bus" \
  sh -c '"$1/prefix/bin/repbreak" & echo $! >"$1/run/app.pid"; wait $!; echo $? >"$1/run/app.status"' sh "$work" \
  >"$work/out.log" 2>"$work/err.log" &
session_pids+=($!)
wait_for 5 test -s "$work/run/app.pid" || fail "no session bus for RepBreak"
app_pid=$(cat "$work/run/app.pid")
wait_for 10 logged "🎯 [Rep-Break] Monitoring: " || fail "no launch"
logged "🔧 [Rep-Break] Desktop backend: Wayland (front application: zwlr_foreign_toplevel_manager_v1 and sway IPC; input: " \
  || fail "not the wlroots backend"
wayland_qt_platform "${platform:-wayland}"
wait_for 15 logged "ENTERED: Terminal" || fail "no entering box"
shot 0-terminal
wait_for 15 logged "WAITING STATE DETECTED" || fail "no waiting box"
wait_for 5 logged "Trainer panel activated (automatically)" || fail "panel not shown"
sleep 0.5
[[ $(focused) == foot ]] || fail "the panel took the focus: sway says $(focused) is focused"
shot 1-waiting
# The usable area is the focused workspace's, above the bar.
read -r right bottom < <(as_user swaymsg -s "$ipc" -t get_workspaces | python3 -c '
import json, sys
r = next(w["rect"] for w in json.load(sys.stdin) if w["focused"])
print(r["x"] + r["width"], r["y"] + r["height"])')
right=$(( right * panel_scale )) bottom=$(( bottom * panel_scale ))
(( bottom < 720 * panel_scale )) || fail "swaybar takes no room at the bottom"
wayland_panel_in_corner "$shots/0-terminal.png" "$shots/1-waiting.png" "$right" "$bottom"
if (( panel_scale == 2 )); then
  # Drawn at scale 1 and enlarged by the compositor, every 2x2 block of its pixels would be of one colour.
  mixed=$("$build/tests/wayland/shot_probe" detail "$shots/1-waiting.png" "$panel_x" "$panel_y" "$panel_width" "$panel_height")
  (( mixed * 10 > panel_width * panel_height / 4 )) \
    || fail "the panel is drawn at scale 1 and enlarged: $mixed of its $(( panel_width * panel_height / 4 )) 2x2 blocks are mixed"
fi
[[ $(all_windows) == foot ]] || fail "the panel is a window of sway's: $(all_windows)"

# Another terminal activated without input, red over the whole output: the panel stays above it.
in_sway exec "foot --title=cover -o colors.background=ff0000 sleep 60"
wait_for 10 sh -c "[ \"\$(swaymsg -s $ipc -t get_tree | grep -c '\"name\": \"cover\"')\" = 1 ]" || fail "no cover window"
sleep 0.5
shot 2-above
wayland_panel_above "$shots/2-above.png" ff0000
in_sway '[title="cover"] kill'
wait_for 5 windows_are foot || fail "the cover window stays"
# On another workspace too, with a terminal there (with none in front the panel would go).
in_sway workspace 2
in_sway exec "foot --title=second sleep 60"
wait_for 10 sh -c "swaymsg -s $ipc -t get_tree | grep -q '\"name\": \"second\"'" || fail "no terminal on workspace 2"
sleep 0.5
shot 2-other-workspace
wayland_panel_shown "$shots/2-other-workspace.png"
in_sway '[title="second"] kill'
in_sway workspace 1
wait_for 5 windows_are foot || fail "the second terminal stays"

wait_for 25 logged "TIME FOR A MICRO-WORKOUT!" || fail "no workout box"
wait_for 5 logged "Entered workout mode - panel locked" || fail "no workout mode"
[[ $(focused) == foot ]] || fail "the prompt took the focus: sway says $(focused) is focused"
# Typed right away: every key reaches the terminal, and the first cancels the prompt. wtype makes a new
# virtual keyboard each time, whose first key a client may miss while it takes the keymap: a Shift first.
tool "wtype -M shift -m shift -s 300 'echo hello' -k Return"
wait_for 5 grep -qx "echo hello" "$run/typed" || fail "the terminal got \"$(cat "$run/typed")\", not \"echo hello\""
wait_for 5 logged "[VibeDetector] User typing detected" || fail "the keys were not seen"
wait_for 5 logged "✅ [Rep-Break] Exited workout mode" || fail "a key did not cancel the prompt"
shot 3-prompt-typed

# The tray: RepBreak's item is swaybar's, and its menu is exported over DBusMenu, which swaybar does not
# render (it asks the item to show its own menu); a second bus client, as a tray that renders it (KDE's,
# GNOME's AppIndicator extension), reads the layout and clicks "Show Trainer", which shows the panel.
logged "Menu Bar Button is nil" && fail "no tray icon with swaybar as the tray"
items=$(on_bus --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher --method \
  org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems)
item=$(grep -o "'[^']*'" <<<"$items" | tr -d "'" | head -n1)
[[ $item == */* ]] || fail "swaybar holds no item: $items"
menu=$(on_bus --dest "${item%%/*}" --object-path "/${item#*/}" --method org.freedesktop.DBus.Properties.Get \
  org.kde.StatusNotifierItem Menu | grep -o "'/[^']*'" | tr -d "'")
[[ -n $menu ]] || fail "the item names no menu"
layout=$(on_bus --dest "${item%%/*}" --object-path "$menu" --method com.canonical.dbusmenu.GetLayout -- 0 -1 "[]")
show=$(python3 -c 'import re, sys; print(re.search(r"\((\d+), \{[^{}]*'"'"'label'"'"': <'"'"'Show Trainer'"'"'>", sys.argv[1]).group(1))' "$layout") \
  || fail "no Show Trainer in the exported menu: $layout"
on_bus --dest "${item%%/*}" --object-path "$menu" --method com.canonical.dbusmenu.Event "$show" clicked "<0>" 0 >/dev/null \
  || fail "the menu took no click"
wait_for 5 logged "Trainer panel activated (manually)" || fail "the exported menu's Show Trainer did not show the panel"
sleep 0.5
shot 4-shown-from-the-menu
remote() {  # command-line option: a second bus client, as from another terminal
  as_user env DBUS_SESSION_BUS_ADDRESS="$bus" XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" "$work/prefix/bin/repbreak" "$1" \
    >/dev/null || fail "$1 failed"
}
times_logged() { grep -c "$1" "$work/out.log"; }
hidden=$(times_logged "Trainer panel deactivated")
remote --hide
wait_for 5 sh -c "[ \$(grep -c 'Trainer panel deactivated' '$work/out.log') = $(( hidden + 1 )) ]" || fail "the panel stays"
# The compositor goes while the panel animates: Qt's Wayland platform, whose connection may see it first,
# ends the process itself; RepBreak's line still comes, and the end is a clean one.
shown=$(times_logged "Trainer panel activated")
remote --show
wait_for 5 sh -c "[ \$(grep -c 'Trainer panel activated' '$work/out.log') = $(( shown + 1 )) ]" || fail "--show showed nothing"
sleep 0.3

kill -KILL "$compositor_pid"
compositor_pid=
wayland_ends_with_the_session "$work/run/app.status" compositor \
  logged "⚠️ [Rep-Break] The Wayland compositor went away: no application in front"
echo "sway e2e: passed; screenshots in $shots"
