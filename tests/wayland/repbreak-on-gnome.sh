#!/usr/bin/env bash
# The installed RepBreak inside a headless GNOME Shell run by an unprivileged user, as a GNOME user meets
# it: the first start asks to install the extension (Return presses "Install Extension") and says to log
# in again; after the new login (the shell started again) a busy `claude` process and a native terminal in
# front give a wait and the workout prompt, a key typed through Mutter's RemoteDesktop cancels it, and the
# shell's end is logged or RepBreak ends without a crash.
# Usage: repbreak-on-gnome.sh <build-dir>
set -uo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/repbreak-gnome.XXXXXX)
chmod 755 "$work"
source "$here/../e2e/desktop-session.sh"
user=rbtest
app_pid=
shell_pid=
display=
cleanup() {
  [[ -n $app_pid ]] && kill -TERM "$app_pid" 2>/dev/null
  [[ -n $shell_pid ]] && kill -KILL "$shell_pid" 2>/dev/null
  session_stop
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; echo "--- repbreak output" >&2; cat "$work/out.log" "$work/err.log" >&2 2>/dev/null
         echo "--- gnome-shell" >&2; tail -20 "$home/shell.log" >&2 2>/dev/null; exit 1; }
logged() { grep -qF -- "$1" "$work/out.log"; }
as_user() { if [[ $(id -u) == 0 ]]; then runuser -u "$user" -- "$@"; else "$@"; fi; }
in_session() { as_user env HOME="$home" XDG_RUNTIME_DIR="$home" XDG_CONFIG_HOME="$home/.config" \
  XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" GSETTINGS_BACKEND=keyfile \
  DBUS_SESSION_BUS_ADDRESS="unix:path=$home/session_bus" WAYLAND_DISPLAY="$home/wayland-rb" DISPLAY="$display" \
  XAUTHORITY="$(ls "$home"/.mutter-Xwaylandauth.* 2>/dev/null | head -n1)" XDG_CURRENT_DESKTOP=GNOME \
  XDG_SESSION_TYPE=wayland LANG=C.UTF-8 LC_ALL=C.UTF-8 "$@"; }
bus_conf() {  # type service-folder
  cat <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>$1</type><listen>unix:path=$home/$1_bus</listen><auth>EXTERNAL</auth><servicedir>$2</servicedir>
 <policy context="default"><allow send_destination="*"/><allow receive_sender="*"/><allow own="*"/></policy></busconfig>
CONF
}
start_shell() {
  rm -f "$home/shell.pid"
  in_session env DBUS_SYSTEM_BUS_ADDRESS="unix:path=$home/system_bus" sh -c 'echo $$ >"$0"; exec "$@"' \
    "$home/shell.pid" gnome-shell --headless --wayland --virtual-monitor 1280x800 --wayland-display=wayland-rb \
    >"$home/shell.log" 2>&1 &
  session_pids+=($!)
  wait_for 5 test -s "$home/shell.pid" || fail "gnome-shell did not start"
  shell_pid=$(cat "$home/shell.pid")
  wait_for 20 grep -q "Using public X11 display" "$home/shell.log" || fail "gnome-shell did not start"
  display=$(grep -o "Using public X11 display [^,]*" "$home/shell.log" | awk '{print $5}')
  # It opens in the overview, where new windows get no focus: Esc, once its animation is over.
  wait_for 10 in_session "$build/tests/wayland/gnome_remote_key" 1 || fail "no RemoteDesktop"
  sleep 1.5
  in_session "$build/tests/wayland/gnome_remote_key" 1
}
start_repbreak() {
  rm -f "$home/app.pid" "$home/app.status"
  in_session env QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-}" sh -c '"$1/prefix/bin/repbreak" & echo $! >"$2/app.pid"; wait $!; echo $? >"$2/app.status"' sh \
    "$work" "$home" >>"$work/out.log" 2>>"$work/err.log" &
  session_pids+=($!)
  wait_for 5 test -s "$home/app.pid" || fail "RepBreak did not start"
  app_pid=$(cat "$home/app.pid")
}

for tool in gnome-shell Xwayland foot gsettings xdotool dbus-daemon; do
  command -v "$tool" >/dev/null || fail "$tool is missing (see scripts/packages/wayland.txt)"
done
[[ -x $build/tests/wayland/gnome_remote_key ]] || fail "gnome_remote_key is not built"
if [[ $(id -u) == 0 ]]; then id "$user" >/dev/null 2>&1 || useradd -m "$user" || fail "no test user"; else user=$(id -un); fi
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }

home=$work/home
mkdir -m 700 "$home" && mkdir -p "$home/.local/share/applications" "$home/.config/RepBreak" "$home/.cache"
printf '[Desktop Entry]\nType=Application\nName=Terminal\nExec=foot\n' >"$home/.local/share/applications/foot.desktop"
printf '[General]\nworkoutDuration=15\n' >"$home/.config/RepBreak/RepBreak.ini"
bus_conf session "$work/prefix/share/dbus-1/services" >"$work/session.conf"
bus_conf system "$work/none" >"$work/system.conf"
chown -R "$user" "$home"
for bus in session system; do
  as_user dbus-daemon --nofork --config-file="$work/$bus.conf" >>"$work/bus.log" 2>&1 &
  session_pids+=($!)
  wait_for 5 test -S "$home/${bus}_bus" || fail "no $bus bus"
done

# First start: the consent dialog (an XWayland window here, which the shell focuses); Return presses its
# default button, "Install Extension".
start_shell
QT_QPA_PLATFORM=xcb start_repbreak
dialog_up() { in_session xdotool search --name "Rep-Break"; }
wait_for 15 dialog_up || fail "no dialog window"
sleep 1
in_session xdotool key Return
wait_for 10 logged "✅ [Rep-Break] GNOME Shell extension installed in $home/.local/share/gnome-shell/extensions/front-window@repbreak.dev: log out and log in again once to start it" \
  || fail "the extension was not installed"
wait_for 10 logged "⚠️ [Rep-Break] GNOME Shell has not loaded Rep-Break's extension yet: log out and log in again once; until then no application is in front" \
  || fail "no line asking to log in again"
kill -TERM "$app_pid"; wait_for 10 test -s "$home/app.status" || fail "RepBreak did not end"
kill -KILL "$shell_pid"; wait_for 10 sh -c "! kill -0 $shell_pid"

# The login: the shell loads the extension; the terminal in front, Claude at work.
start_shell
in_session foot >/dev/null 2>&1 &
session_pids+=($!)
mkdir -p "$work/bin"
printf '#!/bin/sh\nwhile :; do :; done\n' >"$work/bin/claude" && chmod +x "$work/bin/claude"
"$work/bin/claude" &
session_pids+=($!)
start_repbreak
wait_for 10 logged "🎯 [Rep-Break] Monitoring: " || fail "no launch"
logged "🔧 [Rep-Break] Desktop backend: Wayland (front application: GNOME Shell extension; input: org.gnome.Mutter.IdleMonitor)" \
  || fail "not the GNOME backend"
wait_for 15 logged "ENTERED: Terminal" || fail "no entering box"
wait_for 15 logged "WAITING STATE DETECTED" || fail "no waiting box"
wait_for 25 logged "TIME FOR A MICRO-WORKOUT!" || fail "no workout box"
wait_for 5 logged "Entered workout mode - panel locked" || fail "no workout mode"
in_session "$build/tests/wayland/gnome_remote_key" 30 || fail "no key"
wait_for 5 logged "[VibeDetector] User typing detected" || fail "the key was not seen"
wait_for 5 logged "✅ [Rep-Break] Exited workout mode" || fail "a key did not cancel the prompt"

kill -KILL "$shell_pid"
shell_pid=
display=
# Qt ends a program whose Wayland display is gone, often before the bus tells of the shell's end; it must
# end without a crash, and while it runs it says that nothing is in front.
gone() { logged "⚠️ [Rep-Break] GNOME Shell left the session bus: no application in front" ||
         logged "⚠️ [Rep-Break] The Wayland compositor went away: no application in front"; }
wait_for 10 sh -c "test -s $home/app.status" || wait_for 5 gone || fail "no line for the shell's end"
if wait_for 10 test -s "$home/app.status"; then
  status=$(cat "$home/app.status")
  (( status < 128 )) || fail "RepBreak died of signal $(( status - 128 )) when the shell went away"
fi
app_pid=
echo "gnome e2e: passed"
