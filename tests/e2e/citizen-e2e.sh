#!/usr/bin/env bash
# The installed RepBreak as a desktop citizen, driven as a user would on a private two-monitor desktop:
# the command line and a second start, gdbus as a launcher, dunst's Do Not Disturb and a fullscreen
# window, a replaced notification and its snooze action, a snooze that survives a restart, the panel on
# the active window's monitor, and the settings window with its start-at-login switch and shortcuts.
# Usage: citizen-e2e.sh <build-dir>
set -uo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
shots=$build/e2e-screenshots-citizen
source "$here/app-run.sh" repbreak-citizen
count() { grep -cF -- "$1" "$work/out.log"; }
notifies() { grep -c "member=Notify" "$work/notify.log"; }
# For wait_for, which runs its command again and again: the counts are taken at each try.
logged_times() { (( $(count "$2") >= $1 )); }
notified_times() { (( $(notifies) >= $1 )); }
panel_up() { [[ -n $(panel_window) ]]; }
panel_down() { [[ -z $(panel_window) ]]; }
repbreak=$work/prefix/bin/repbreak

# --- The command line with nothing running.
"$(dirname "${BASH_SOURCE[0]}")/../support/built-is-current.sh" "$build" || exit 1
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
"$repbreak" --help >"$work/help" 2>&1 || fail "--help did not exit 0"
grep -q "^usage: repbreak .*--snooze MINUTES" "$work/help" || fail "--help: $(cat "$work/help")"
[[ $("$repbreak" --version) == "Rep-Break 1.0" ]] || fail "--version: $("$repbreak" --version)"
"$repbreak" --frobnicate >"$work/o" 2>"$work/e"; code=$?
[[ $code == 2 && ! -s $work/o ]] && grep -q "^usage: repbreak" "$work/e" || fail "unknown option: exit $code, $(cat "$work/e")"

session_monitors=2
mkdir -p "$work/config/dunst" "$work/bin"
printf '#!/bin/sh\ngrep -m1 "Snooze 1 Hour"\n' >"$work/bin/pick" && chmod +x "$work/bin/pick"
# Notifications stay until replaced or closed, as they would for a user away from the desk.
printf "[global]\nstack_duplicates = false\nnotification_limit = 0\ndmenu = %s\n[urgency_normal]\ntimeout = 0\n" "$work/bin/pick" \
  >"$work/config/dunst/dunstrc"
session_start "$work/prefix/share/dbus-1/services"
"$repbreak" --show >"$work/o" 2>"$work/e"; code=$?
[[ $code == 1 ]] && grep -qx "Rep-Break is not running" "$work/e" || fail "--show with none running: exit $code"

# The terminal in front, on the right-hand monitor; the left one is primary.
session_terminal_in_front kitty kitty 500x200+1500+100
session_busy_claude
mkdir -p "$XDG_CONFIG_HOME/RepBreak" && printf '[General]\nworkoutDuration=15\n' >"$XDG_CONFIG_HOME/RepBreak/RepBreak.ini"
dbus-monitor --session "interface='org.freedesktop.Notifications',member='Notify'" >"$work/notify.log" 2>&1 &
session_pids+=($!)

start_app() {
  "$repbreak" >>"$work/out.log" 2>>"$work/err.log" &
  app_pid=$!
  wait_for 10 logged "🎯 [Rep-Break] Monitoring: " || fail "no launch"
}
start_app
find_icon() {  # the tray icon's window, which each start of the application makes anew
  wait_for 5 eval '[[ -n $(session_tray_icon) ]]' || fail "no icon in the tray"
  icon=$(session_tray_icon)
}
icon_shot() { timeout 10 import -window "$icon" "$shots/$1.png" 2>/dev/null; }
find_icon
icon_shot icon-active

# --- One instance: a second start shows the running one's trainer and exits.
out=$(timeout -k 5 20 "$repbreak" 2>&1); code=$?
[[ $code == 0 && $out == "Rep-Break is already running: showing its trainer" ]] || fail "second start: $code $out"
wait_for 5 logged "📨 [Rep-Break] Action from another process: show-trainer" || fail "the second start reached nobody"
[[ $(pgrep -c -x repbreak) == 1 ]] || fail "two instances run"
wait_for 5 panel_up || fail "no panel after the second start"
# --- The panel on the active window's monitor: 20 px in from the right monitor's bottom-right corner.
geometry=$(session_window_info "$(panel_window)")
x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$geometry"); y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$geometry")
[[ $x == 2240 && $y == 380 ]] || fail "panel at $x,$y, not 2240,380 on the right monitor"
shot 1-panel-right-monitor
[[ $("$repbreak" --hide) == "Rep-Break: trainer hidden" ]] || fail "--hide"
wait_for 5 panel_down || fail "--hide left the panel up"

# --- Notifications that replace: two workouts, one notification on screen, with the actions.
wait_for 30 logged "TIME FOR A MICRO-WORKOUT!" || fail "no first workout"
wait_for 5 notified_times 1 || fail "no first notification"
grep -A40 "member=Notify" "$work/notify.log" | grep -q '"Snooze 1 Hour"' || fail "no Snooze 1 Hour action"
grep -A40 "member=Notify" "$work/notify.log" | grep -q '"Start Workout"' || fail "no Start Workout action"
xdotool key --window "$terminal" a
wait_for 5 logged "✅ [Rep-Break] Exited workout mode" || fail "a key did not end the prompt"
wait_for 30 logged_times 2 "TIME FOR A MICRO-WORKOUT!" || fail "no second workout"
wait_for 5 notified_times 2 || fail "no second notification"
first_id=$(dunstctl history >/dev/null; grep -A2 "member=Notify" "$work/notify.log" | awk '/uint32/ {print $2}' | sed -n 2p)
[[ $first_id != 0 ]] || fail "the second notification replaces nothing"
[[ $(dunstctl count displayed) == 1 ]] || fail "$(dunstctl count displayed) notifications on screen"
shot 2-one-notification

# --- Its "Snooze 1 Hour", chosen in dunst's menu: snoozed, and the tray icon says so.
dunstctl context
wait_for 5 logged "🔔 [Rep-Break] Notification action: snooze-1-hour" || fail "the action did not come back"
wait_for 5 logged "😴 [Rep-Break] Snoozed until" || fail "no snooze"
sleep 0.5
icon_shot icon-snoozed
[[ $(compare -metric AE "$shots/icon-active.png" "$shots/icon-snoozed.png" null: 2>&1) -gt 20 ]] \
  || fail "the tray icon looks the same while snoozed"

# --- The snooze lasts: quit from the command line, start again, still snoozed.
[[ $("$repbreak" --quit) == "Rep-Break: quitting" ]] || fail "--quit"
wait "$app_pid"; app_pid=
logged "👋 [Rep-Break] App terminated" || fail "no orderly end"
: >"$work/out.log"
entered=$(count "ENTERED: kitty")
start_app
wait_for 5 logged "😴 [Rep-Break] Snoozed until" || fail "the snooze did not survive the restart"
sleep 0.5
find_icon
icon_shot icon-restarted
[[ $(compare -metric AE "$shots/icon-snoozed.png" "$shots/icon-restarted.png" null: 2>&1) -lt 20 ]] \
  || fail "after the restart the icon is not the snoozed one"
gdbus call --session --dest dev.repbreak.RepBreak --object-path /dev/repbreak/RepBreak \
  --method org.freedesktop.Application.ActivateAction resume '[]' '{}' >/dev/null || fail "gdbus resume"
wait_for 5 logged "☀️ [Rep-Break] Resumed from snooze" || fail "not resumed"
gdbus call --session --dest dev.repbreak.RepBreak --object-path /dev/repbreak/RepBreak \
  --method org.freedesktop.Application.ActivateAction snooze '[<30>]' '{}' >/dev/null || fail "gdbus snooze"
wait_for 5 logged "📨 [Rep-Break] Action from another process: snooze 30" || fail "gdbus snooze not taken"
for wrong in '[<"30">]' '[<1000000000>]'; do
  gdbus call --session --dest dev.repbreak.RepBreak --object-path /dev/repbreak/RepBreak \
    --method org.freedesktop.Application.ActivateAction snooze "$wrong" '{}' >/dev/null 2>"$work/e" \
    && fail "gdbus snooze $wrong was taken"
  grep -q "org.freedesktop.DBus.Error.InvalidArgs" "$work/e" || fail "gdbus snooze $wrong: $(cat "$work/e")"
done
[[ $("$repbreak" --snooze 5) == "Rep-Break: snoozed for 5 minutes" ]] || fail "--snooze 5"
# The launcher's right-click "Snooze 1 Hour" runs its action's Exec line.
entry=$work/prefix/share/applications/dev.repbreak.RepBreak.desktop
grep -qx "Actions=show-trainer;snooze-1-hour;" "$entry" || fail "no actions in the desktop entry"
exec_line=$(awk '/^\[Desktop Action snooze-1-hour\]/ {found=1} found && /^Exec=/ {sub(/^Exec=/, ""); print; exit}' "$entry")
[[ $($exec_line) == "Rep-Break: snoozed for 60 minutes" ]] || fail "the launcher's Snooze 1 Hour: $exec_line"
[[ $("$repbreak" --resume) == "Rep-Break: resumed" ]] || fail "--resume"
out=$("$repbreak" --resume); code=$?
[[ $code == 0 && $out == "Rep-Break: not snoozed" ]] || fail "--resume with nothing snoozed: exit $code, $out"
# The end is the whole minutes up to 09:00 from now: 08:59 and the seconds of now.
[[ $("$repbreak" --snooze-until-tomorrow) == "Rep-Break: snoozed until 08:59 tomorrow" ]] || fail "--snooze-until-tomorrow"
[[ $("$repbreak" --resume) == "Rep-Break: resumed" ]] || fail "--resume after --snooze-until-tomorrow"

# --- Quiet while dunst is paused: the wait and the workout run and log, nothing pops up or notifies.
# Quiet is watched in an AI tool, where waits happen: the restarted app is back in kitty first.
wait_for 30 logged_times $((entered + 1)) "ENTERED: kitty" || fail "the restarted app did not enter kitty"
dunstctl set-paused true
wait_for 5 logged "🔕 [Rep-Break] Quiet: Do Not Disturb (dunst) - no pop-ups, notifications or sounds" \
  || fail "no quiet line for dunst"
shown=$(count "Trainer panel activated (automatically)"); sent=$(notifies); boxes=$(count "TIME FOR A MICRO-WORKOUT!")
xdotool key --window "$terminal" b
wait_for 30 logged_times $((boxes + 1)) "TIME FOR A MICRO-WORKOUT!" || fail "no workout while quiet"
sleep 1
[[ $(count "Trainer panel activated (automatically)") == "$shown" ]] || fail "the panel popped up while quiet"
[[ $(notifies) == "$sent" ]] || fail "a notification went out while quiet"
[[ -z $(panel_window) ]] || fail "a panel is on screen while quiet"
dunstctl set-paused false
wait_for 5 logged "🔔 [Rep-Break] Quiet ended - pop-ups and notifications are back" || fail "quiet did not end"
[[ $(count "🔕 [Rep-Break] Quiet:") == 1 ]] || fail "more than one quiet line"

# --- Quiet while a fullscreen window is in front.
wmctrl -i -r "$terminal" -b add,fullscreen
wait_for 5 logged "🔕 [Rep-Break] Quiet: fullscreen window" || fail "fullscreen not seen"
wmctrl -i -r "$terminal" -b remove,fullscreen
wait_for 5 logged_times 2 "🔔 [Rep-Break] Quiet ended" || fail "fullscreen quiet did not end"

# --- The settings window: a middle click on the tray icon opens it centred on the pointer's monitor.
settings_window() { xdotool search --all --pid "$app_pid" --name "Rep-Break Settings" 2>/dev/null | head -n1; }
open_settings() {
  local try
  xdotool mousemove --window "$icon" 8 8
  for try in 1 2 3; do  # a click while the pointer is still arriving can go astray
    xdotool click 2
    wait_for 3 sh -c "xdotool search --all --onlyvisible --pid $app_pid --name 'Rep-Break Settings' | grep -q ." && break
    [[ $try == 3 ]] && fail "no settings window"
  done
  settings=$(xdotool search --all --onlyvisible --pid "$app_pid" --name 'Rep-Break Settings' | head -n1)
  xdotool windowactivate --sync "$settings" 2>/dev/null
  wait_for 5 sh -c "[ \$(xdotool getactivewindow) = $settings ]" || fail "the settings window is not active"
}
open_settings
title=$(xprop -id "$settings" _NET_WM_NAME | sed 's/^[^"]*"//; s/"$//')
[[ $title == "Rep-Break Settings" ]] || fail "title '$title'"
geometry=$(session_window_info "$settings")
x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$geometry"); w=$(awk '/Width:/ {print $2}' <<<"$geometry")
# The tray, and so the pointer, is on the left monitor's top edge, whatever holds the active window.
(( x + w / 2 > 600 && x + w / 2 < 680 )) || fail "settings not centred on the pointer's monitor: x $x width $w"
shot 3-settings
# Keys as typed: Tab from the slider to the switch, Space turns it on.
xdotool key Tab space
autostart=$XDG_CONFIG_HOME/autostart/dev.repbreak.RepBreak.desktop
wait_for 5 test -f "$autostart" || fail "no autostart entry"
grep -qx "Exec=\"$repbreak\" --condensed-log" "$autostart" || fail "autostart Exec: $(grep Exec "$autostart")"
xdotool key ctrl+w
wait_for 5 sh -c "! xdotool search --all --onlyvisible --pid $app_pid --name 'Rep-Break Settings' | grep -q ." \
  || fail "Ctrl+W did not close the settings"
open_settings
xdotool key Escape
wait_for 5 sh -c "! xdotool search --all --onlyvisible --pid $app_pid --name 'Rep-Break Settings' | grep -q ." \
  || fail "Esc did not close the settings"

[[ $("$repbreak" --quit) == "Rep-Break: quitting" ]] || fail "the --quit after the settings"
wait "$app_pid"; app_pid=

# --- The command line's switch is the settings' one; the entry starts RepBreak with its log condensed.
switched_on=$(cat "$autostart")
[[ $("$repbreak" --autostart off) == "Rep-Break no longer starts at login" && ! -e $autostart ]] \
  || fail "--autostart off left $autostart"
[[ $("$repbreak" --autostart on) == "Rep-Break starts at login ($autostart)" ]] || fail "--autostart on"
[[ $(cat "$autostart") == "$switched_on" ]] || fail "--autostart on wrote: $(cat "$autostart")"
eval "$(sed -n 's/^Exec=//p' "$autostart")" >"$work/autostarted.log" 2>>"$work/err.log" &
app_pid=$!
wait_for 10 grep -qF "🎯 [Rep-Break] Monitoring: " "$work/autostarted.log" || fail "no launch from the entry"
# A sample a second, all with the verdict of a busy claude in the terminal once it has held 2 s.
sleep 8
samples=$(grep -cF "🔍 [CPU]" "$work/autostarted.log")
(( samples >= 1 && samples <= 3 )) || fail "condensed log: $samples samples in 8 s: $(grep -F "[CPU]" "$work/autostarted.log")"
[[ $("$repbreak" --quit) == "Rep-Break: quitting" ]] || fail "the last --quit"
wait "$app_pid"; app_pid=
echo "citizen e2e: passed; screenshots in $shots"
