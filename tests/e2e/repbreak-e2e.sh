#!/usr/bin/env bash
# The installed RepBreak on a private desktop, as a user meets it: a busy `claude` process, a terminal
# in front, hands off the keyboard. Checks the log, the panel window, the notification, that the screen
# saver pauses the sampling under the prompt and that a key cancels the prompt; keeps screenshots under
# the build tree.
# Usage: repbreak-e2e.sh <build-dir>
set -uo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
shots=$build/e2e-screenshots/main
source "$here/app-run.sh" repbreak-e2e

"$(dirname "${BASH_SOURCE[0]}")/../support/built-is-current.sh" "$build" || exit 1
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
session_start "$work/prefix/share/dbus-1/services"

# The terminal in front: a window whose class a desktop entry names "kitty".
session_terminal_in_front kitty kitty 500x200+100+100

session_busy_claude

# The shortest trigger the settings allow keeps the run short.
mkdir -p "$XDG_CONFIG_HOME/RepBreak" && printf '[General]\nworkoutDuration=15\n' >"$XDG_CONFIG_HOME/RepBreak/RepBreak.ini"
dbus-monitor --session "interface='org.freedesktop.Notifications',member='Notify'" >"$work/notify.log" 2>&1 &
session_pids+=($!)

"$work/prefix/bin/repbreak" >"$work/out.log" 2>"$work/err.log" &
app_pid=$!
wait_for 10 logged "🎯 [Rep-Break] Monitoring: " || fail "no launch"
logged "🔔 [Rep-Break] Notification permission granted" || fail "notification server not seen at launch"
wait_for 5 sh -c "[ \$(xwininfo -tree -id \$(xwininfo -root -tree | awk '/\"panel\"/ {print \$1; exit}') | grep -c '^ *0x') -gt 0 ]" \
  || fail "no icon in the tray"
shot 1-launched

wait_for 15 logged "ENTERED: kitty" || fail "no entering box"
wait_for 15 logged "WAITING STATE DETECTED" || fail "no waiting box"
wait_for 5 logged "Trainer panel activated (automatically)" || fail "panel not shown"
# The panel: RepBreak's mapped window (WM_CLASS "repbreak", "RepBreak") of 300 x 400.
panel=
for window in $(xdotool search --all --onlyvisible --class '^RepBreak$' 2>/dev/null); do
  xwininfo -id "$window" | grep -q "Width: 300" && panel=$window
done
[[ -n $panel ]] || fail "no mapped 300 x 400 panel window"
# What FloatingPanel asks of the window manager: above the others and on every workspace; a tool window
# that takes no input focus. It asks for both _NET_WM_STATE_STICKY and _NET_WM_DESKTOP 0xFFFFFFFF; openbox
# lists no _NET_WM_STATE_STICKY in _NET_SUPPORTED and keeps "on every workspace" as the desktop alone.
props=$(xprop -id "$panel" WM_CLASS _NET_WM_STATE _NET_WM_DESKTOP _NET_WM_WINDOW_TYPE WM_HINTS)
has() { grep -qF -- "$1" <<<"$props" || fail "panel window without $1: $props"; }
has 'WM_CLASS(STRING) = "repbreak", "RepBreak"'
has _NET_WM_STATE_ABOVE
has "_NET_WM_DESKTOP(CARDINAL) = 4294967295"
has "_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_UTILITY"
has "Client accepts input or input focus: False"
# The focus stays where it was: _NET_ACTIVE_WINDOW still names the terminal.
active() { printf '%d' "$(xprop -root _NET_ACTIVE_WINDOW | awk '{print $NF}')"; }
[[ $(active) == "$terminal" ]] || fail "the panel took the focus: $(xprop -root _NET_ACTIVE_WINDOW)"
sleep 0.5
shot 2-waiting

wait_for 20 logged "TIME FOR A MICRO-WORKOUT!" || fail "no workout box"
wait_for 5 grep -q "Time for a micro-workout!" "$work/notify.log" || fail "the daemon got no notification"
grep -q '"Rep-Break"' "$work/notify.log" || fail "notification without its title"
wait_for 5 logged "Entered workout mode - panel locked" || fail "no workout mode"
[[ $(active) == "$terminal" ]] || fail "the prompt took the focus: $(xprop -root _NET_ACTIVE_WINDOW)"
sleep 0.5
shot 3-prompt
# Its ripples and breathing reach the screen: two pictures of the window a fifth of a second apart differ.
import -window "$panel" "$work/frame-a.png" && sleep 0.2 && import -window "$panel" "$work/frame-b.png" ||
  fail "no picture of the panel window"
changed=$(compare -metric AE "$work/frame-a.png" "$work/frame-b.png" null: 2>&1)
(( ${changed%% *} > 0 )) || fail "the prompt did not move on screen in 0.2 s ($changed pixels changed)"

# The user is away and the screen saver starts: nothing is sampled until the screen is seen again, and the
# prompt is still there then.
xset s activate
wait_for 5 logged "🙈 [Rep-Break] Screen unseen - detection paused" || fail "the screen saver paused nothing"
samples=$(grep -cF "[CPU]" "$work/out.log")
sleep 3
[[ $(grep -cF "[CPU]" "$work/out.log") -eq $samples ]] || fail "CPU samples went on under the screen saver"
xset s reset
wait_for 5 logged "👀 [Rep-Break] Screen seen again - detection resumed" || fail "the screen's return resumed nothing"
wait_for 5 eval '(( $(grep -cF "[CPU]" "$work/out.log") > samples ))' || fail "no CPU sample after the return"
logged "Exited workout mode" && fail "the prompt went while the screen was unseen"

xdotool key --window "$terminal" a
# The key ends the detector's workout (or the wait that follows it at once); the view leaves its prompt.
wait_for 5 logged "[VibeDetector] User typing detected" || fail "the key was not seen"
wait_for 5 logged "✅ [Rep-Break] Exited workout mode" || fail "a key did not cancel the prompt"
sleep 0.5
shot 4-cancelled

kill -TERM "$app_pid"
wait "$app_pid"
app_pid=
logged "👋 [Rep-Break] App terminated" || fail "no orderly end"
echo "e2e: passed; screenshots in $shots"
