#!/usr/bin/env bash
# The installed RepBreak inside a headless GNOME Shell run by an unprivileged user, as a GNOME user meets
# it: the first start asks to install the extension (Return presses "Install Extension") and says to log
# in again; after the new login (the shell started again) a busy `claude` process and a native terminal in
# front give a wait and the workout prompt; the terminal keeps the focus by the shell's account (our
# extension's), the panel (RepBreak chose xcb: an override-redirect XWayland window) is bottom-right 20 px
# in by XWayland's account, keys typed through Mutter's RemoteDesktop all reach the terminal and cancel
# the prompt, and the shell's end is logged or RepBreak ends without a crash. With debian13, the same on
# GNOME Shell 48 from the Debian 13 root, which installs and loads the ES-module extension.
# Usage: repbreak-on-gnome.sh <build-dir> [debian13]   (Debian 12's GNOME Shell 43, or the Debian 13 root's 48)
set -uo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
desktop=gnome-shell
if [[ ${2:-} == debian13 ]]; then
  desktop=gnome-shell48
  source "$here/debian13-root.sh"
fi
source "$here/wayland-session.sh"
display=
in_session() { ${as:-as_user} env HOME="$home" XDG_RUNTIME_DIR="$home" XDG_CONFIG_HOME="$home/.config" \
  XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" GSETTINGS_BACKEND=keyfile \
  DBUS_SESSION_BUS_ADDRESS="unix:path=$home/session_bus" WAYLAND_DISPLAY="$home/wayland-rb" DISPLAY="$display" \
  XAUTHORITY="$(ls -t "$home"/.mutter-Xwaylandauth.* 2>/dev/null | head -n1)" XDG_CURRENT_DESKTOP=GNOME \
  XDG_SESSION_TYPE=wayland LANG=C.UTF-8 LC_ALL=C.UTF-8 "$@"; }
# The root's shell, with the same folders and buses by the paths it sees; its pid is the chroot's own.
root_shell() {  # home-inside command...
  local inside=$1
  shift
  in_root_exec HOME="$inside" XDG_RUNTIME_DIR="$inside" XDG_CONFIG_HOME="$inside/.config" \
    XDG_DATA_HOME="$inside/.local/share" XDG_CACHE_HOME="$inside/.cache" GSETTINGS_BACKEND=keyfile \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$inside/session_bus" DBUS_SYSTEM_BUS_ADDRESS="unix:path=$inside/system_bus" \
    XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland LANG=C.UTF-8 sh -c 'echo $$ >"$0"; exec "$@"' \
    "$inside/shell.pid" "$@"
}
start_shell() {
  local shell=(gnome-shell --headless --wayland --virtual-monitor 1280x800 --wayland-display=wayland-rb)
  rm -f "$home/shell.pid"
  if [[ -n ${debian13_root:-} ]]; then
    root_shell "$(inner "$home")" "${shell[@]}" >"$home/shell.log" 2>&1 &
  else
    as=as_user_exec in_session env DBUS_SYSTEM_BUS_ADDRESS="unix:path=$home/system_bus" sh -c 'echo $$ >"$0"; exec "$@"' \
      "$home/shell.pid" "${shell[@]}" >"$home/shell.log" 2>&1 &
  fi
  session_pids+=($!)
  wait_for 5 test -s "$home/shell.pid" || fail "gnome-shell did not start"
  compositor_pid=$(cat "$home/shell.pid")
  wait_for 20 grep -q "Using public X11 display" "$home/shell.log" || fail "gnome-shell did not start"
  display=$(grep -o "Using public X11 display [^,]*" "$home/shell.log" | awk '{print $5}')
  # It opens in the overview, where new windows get no focus: Esc, once its animation is over.
  wait_for 10 in_session "$build/tests/wayland/gnome_remote_key" 1 || fail "no RemoteDesktop"
  sleep 1.5
  in_session "$build/tests/wayland/gnome_remote_key" 1
}
# The focused window by the shell's account: class, instance, app id from our extension.
focused() { in_session gdbus call --session --dest org.gnome.Shell --object-path /dev/repbreak/RepBreak/GnomeShellFrontWindow \
            --method dev.repbreak.RepBreak.FrontWindow.GetFrontWindow 2>&1; }
start_repbreak() {
  rm -f "$home/app.pid" "$home/app.status"
  as=as_user_exec in_session env QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-}" sh -c '"$1/prefix/bin/repbreak" & echo $! >"$2/app.pid"; wait $!; echo $? >"$2/app.status"' sh \
    "$work" "$home" >>"$work/out.log" 2>>"$work/err.log" &
  session_pids+=($!)
  wait_for 5 test -s "$home/app.pid" || fail "RepBreak did not start"
  app_pid=$(cat "$home/app.pid")
}

wayland_prepare gnome-shell Xwayland foot gsettings xdotool
[[ -n ${debian13_root:-} ]] && debian13_check gnome-shell Xwayland
[[ -x $build/tests/wayland/gnome_remote_key ]] || fail "gnome_remote_key is not built"
home=$work/home
compositor_log=$home/shell.log
mkdir -m 700 "$home" && mkdir -p "$home/.cache"
wayland_user_files "$home/.local/share" "$home/.config" foot
# The window activated over the prompt is a terminal too (an XTerm), so that the prompt stays.
printf '[Desktop Entry]\nType=Application\nName=Terminal\nExec=xterm\nStartupWMClass=XTerm\n' \
  >"$home/.local/share/applications/cover-terminal.desktop"
wayland_bus_conf "unix:path=$home/session_bus" "$work/prefix/share/dbus-1/services" >"$work/session.conf"
wayland_bus_conf "unix:path=$home/system_bus" "$work/none" system >"$work/system.conf"
chown -R "$user" "$home"
for bus in session system; do
  as_user_exec dbus-daemon --nofork --config-file="$work/$bus.conf" >>"$work/bus.log" 2>&1 &
  session_pids+=($!)
  wait_for 5 test -S "$home/${bus}_bus" || fail "no $bus bus"
done

# First start: the consent dialog (an XWayland window here, which the shell focuses). A SIGTERM while it
# is open ends RepBreak, orderly, with nothing installed.
start_shell
dialog_up() { in_session xdotool search --name "Rep-Break"; }
QT_QPA_PLATFORM=xcb start_repbreak
wait_for 15 dialog_up || fail "no dialog window"
kill -TERM "$app_pid"
wait_for 10 test -s "$home/app.status" || fail "RepBreak did not end on a SIGTERM during the dialog"
[[ $(cat "$home/app.status") == 0 ]] && logged "👋 [Rep-Break] App terminated" || fail "no orderly end after the dialog"
[[ ! -e $home/.local/share/gnome-shell/extensions/front-window@repbreak.dev ]] || fail "installed without consent"

# Again; Return presses the dialog's default button, "Install Extension".
QT_QPA_PLATFORM=xcb start_repbreak
wait_for 15 dialog_up || fail "no dialog window"
sleep 1
in_session xdotool key Return
wait_for 10 logged "✅ [Rep-Break] GNOME Shell extension installed in $home/.local/share/gnome-shell/extensions/front-window@repbreak.dev: log out and log in again once to start it" \
  || fail "the extension was not installed"
# The flavour the running Shell loads: the ES module from 45 on, the imports.* form before.
flavour='^function init'
[[ -n ${debian13_root:-} ]] && flavour='^export default class'
grep -q "$flavour" "$home/.local/share/gnome-shell/extensions/front-window@repbreak.dev/extension.js" \
  || fail "not the extension flavour for $(in_session gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
          --method org.freedesktop.DBus.Properties.Get org.gnome.Shell ShellVersion)"
wait_for 10 logged "⚠️ [Rep-Break] GNOME Shell has not loaded Rep-Break's extension yet: log out and log in again once; until then no application is in front" \
  || fail "no line asking to log in again"
kill -TERM "$app_pid"; wait_for 10 test -s "$home/app.status" || fail "RepBreak did not end"
kill -KILL "$compositor_pid"; wait_for 10 sh -c "! kill -0 $compositor_pid"

# The login: the shell loads the extension; the terminal in front, what it receives going to a file line
# by line; Claude at work.
start_shell
as=as_user_exec in_session foot sh -c "cat >$home/typed" >/dev/null 2>&1 &
session_pids+=($!)
session_busy_claude
start_repbreak
wayland_qt_platform xcb
wait_for 10 logged "🎯 [Rep-Break] Monitoring: " || fail "no launch"
logged "🔧 [Rep-Break] Desktop backend: Wayland (front application: GNOME Shell extension; input: org.gnome.Mutter.IdleMonitor)" \
  || fail "not the GNOME backend"
wait_for 15 logged "ENTERED: Terminal" || fail "no entering box"
wait_for 15 logged "WAITING STATE DETECTED" || fail "no waiting box"
wait_for 25 logged "TIME FOR A MICRO-WORKOUT!" || fail "no workout box"
wait_for 5 logged "Entered workout mode - panel locked" || fail "no workout mode"
sleep 0.5
[[ $(focused) == "('foot', 'foot', 'foot')" ]] || fail "the prompt took the focus: the shell says $(focused)"
# The panel's X window: 300x400 at the bottom-right of the 1280x800 monitor (the top bar is at the top).
panel=$(in_session xwininfo -root -tree | grep -E ' 300x400\+' | head -n1)
[[ $panel =~ \ 300x400\+([0-9]+)\+([0-9]+)\ +\+([0-9]+)\+([0-9]+) ]] || fail "no panel window: $(in_session xwininfo -root -tree | grep -c x)"
(( BASH_REMATCH[3] + 300 == 1260 && BASH_REMATCH[4] + 400 == 780 )) || fail "the panel is at ${BASH_REMATCH[3]},${BASH_REMATCH[4]}"
window=$(awk '{print $1}' <<<"$panel")
in_session xwininfo -id "$window" -stats | grep -q "Override Redirect State: yes" || fail "the panel is a window the shell manages"
# An X window activated after it, maximized: the panel stays above it in XWayland's stacking order (the
# shell composites override-redirect windows above managed ones; it allows no screenshot to show it).
as=as_user_exec in_session xterm -maximized -T cover -e sleep 60 >/dev/null 2>&1 &
cover_pid=$!
session_pids+=($cover_pid)
cover_in_front() { [[ $(focused) == "('XTerm', 'xterm', "* ]]; }
wait_for 10 cover_in_front || fail "no cover window in front: $(focused)"
# By its class: GNOME Shell 48's frame (a window of mutter-x11-frames) bears the title too.
cover=$(in_session xdotool search --class '^XTerm$' | head -n1)
frame=$(in_session xwininfo -id "$cover" -tree | awk '/Parent window id:/ {print $4}')
# xwininfo lists the root's children from the top down.
stacking=$(in_session xwininfo -root -children | awk '/^ +0x/ {print $1}')
below=$(grep -nx "$frame" <<<"$stacking" | cut -d: -f1) above=$(grep -nx "$window" <<<"$stacking" | cut -d: -f1)
[[ -n $below && -n $above ]] && (( above < below )) || fail "the panel ($window, $above) is not above the activated window ($frame, $below)"
logged "Exited workout mode" && fail "the prompt ended when another terminal was activated"
kill "$cover_pid"
wait_for 10 focused_is "('foot', 'foot', 'foot')" || fail "the terminal is not in front again: $(focused)"
# "echo hello" and Return, as evdev key codes.
in_session "$build/tests/wayland/gnome_remote_key" 18 46 35 24 57 35 18 38 38 24 28 || fail "no key"
wait_for 5 grep -qx "echo hello" "$home/typed" || fail "the terminal got \"$(cat "$home/typed")\", not \"echo hello\""
wait_for 5 logged "[VibeDetector] User typing detected" || fail "the key was not seen"
wait_for 5 logged "✅ [Rep-Break] Exited workout mode" || fail "a key did not cancel the prompt"

kill -KILL "$compositor_pid"
compositor_pid=
display=
# While it runs it says that nothing is in front.
gone() { logged "⚠️ [Rep-Break] GNOME Shell left the session bus: no application in front" ||
         logged "⚠️ [Rep-Break] The Wayland compositor went away: no application in front"; }
wayland_ends_with_the_session "$home/app.status" shell gone
app_pid=
echo "gnome e2e: passed"
