#!/usr/bin/env bash
# The installed RepBreak's tray icon on a private desktop (Xvfb, openbox, trayer, dunst, a private bus),
# used as a person does. Cases:
#   mouse, keyboard   every item of the tray menu, chosen with the pointer or with the arrow keys and
#                     Return, the menu opened again after each; the log line of each; alive until Quit,
#                     then exit code 0
#   late-tray         the tray starts after RepBreak: the icon is added then, embedded in the tray
#   read-only-settings, broken-settings, fifo-settings
#                     ~/.config/RepBreak is read-only, or a file, or RepBreak.ini a FIFO (refused, never
#                     opened): said in the log and in the settings window
#   memcheck          RepBreak under Valgrind: choices that rebuild the menu, by mouse and by keyboard,
#                     touch no freed memory (Qt is not built with AddressSanitizer, so only this sees
#                     its own accesses)
# Usage: tray-e2e.sh <build-dir> <case>
set -uo pipefail
build=$(cd "$1" && pwd)
case=$2
here=$(cd "$(dirname "$0")" && pwd)
# Apart from repbreak-e2e.sh's folder, which that script empties when it starts.
shots=$build/tray-e2e-screenshots/$case
rm -rf "$shots" && mkdir -p "$shots"
work=$(mktemp -d /tmp/repbreak-tray-e2e.XXXXXX)
source "$here/desktop-session.sh"
app_pid=
cleanup() {
  [[ -n ${watchdog:-} ]] && kill "$watchdog" 2>/dev/null
  [[ -n $app_pid ]] && kill -TERM "$app_pid" 2>/dev/null
  session_stop
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  shot failure
  echo "FAIL ($case): $*" >&2
  echo "--- repbreak output" >&2; cat "$work/out.log" >&2 2>/dev/null
  echo "--- repbreak errors" >&2; tail -n 40 "$work/err.log" >&2 2>/dev/null
  exit 1
}
shot() { import -window root "$shots/$1.png" 2>/dev/null; }
count() { grep -cF -- "$1" "$work/out.log"; }
# Running, and not a zombie: a crashed child stays one until it is waited for.
alive() { [[ $(awk '{print $3}' "/proc/$app_pid/stat" 2>/dev/null) =~ ^[RSD]$ ]]; }

# Installs configure their service file in one place of the build tree: one install at a time.
"$(dirname "${BASH_SOURCE[0]}")/../support/built-is-current.sh" "$build" || exit 1
flock "$build/.tray-e2e-install.lock" cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; exit 1; }
# The sanitizer stage must drive its own build of the application.
if grep -q '^REPBREAK_SANITIZE:[A-Z]*=.*address' "$build/CMakeCache.txt"; then
  nm -D "$work/prefix/bin/repbreak" | grep -c __asan_init >/dev/null || fail "the installed repbreak is not the ASan build"
fi
session_start "$work/prefix/share/dbus-1/services" "$([[ $case == late-tray ]] && echo no-tray)"
# A step that never returns, told apart from a slow one: what runs and what RepBreak said, before the
# test's time limit (300 s) ends the script without a word.
( sleep 270; echo "STUCK ($case) after 270 s; the processes:" >&2; ps -ef --forest >&2
  echo "--- repbreak output" >&2; tail -n 30 "$work/out.log" >&2
  echo "--- repbreak errors" >&2; tail -n 30 "$work/err.log" >&2 ) &
watchdog=$!

start_app() {  # [command prefix...]
  "$@" "$work/prefix/bin/repbreak" >"$work/out.log" 2>"$work/err.log" &
  app_pid=$!
  wait_for 20 grep -qF "🎯 [Rep-Break] Monitoring: " "$work/out.log" || fail "no launch"
}

icon_window() { session_window_tree "$(session_tray_window)" | awk '/"RepBreak"\)/ {print $1; exit}'; }
icon_shown() { local icon; icon=$(icon_window); [[ -n $icon ]] && xwininfo -id "$icon" | grep -q IsViewable; }

# The application's open menus: its mapped override-redirect windows other than the tray icon.
menus() {
  local icon window
  icon=$(printf '%d' "$(icon_window)")
  for window in $(xdotool search --all --onlyvisible --pid "$app_pid" 2>/dev/null); do
    [[ $window == "$icon" ]] && continue
    xwininfo -id "$window" | grep -q 'Override Redirect State: yes' && echo "$window"
  done
}
menu_count() { menus | wc -l; }
menus_are() { [[ $(menu_count) -eq $1 ]]; }

open_menu() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  wait_for 10 menus_are 0 || fail "a menu is still open"
  # A click within milliseconds of a menu closing meets Qt's popup grab on its way out and is lost; a
  # hand is never that quick. On a loaded machine the grab can outlast the pause: one more click then.
  sleep 0.3
  eval "$(xdotool getwindowgeometry --shell "$(icon_window)")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
  if ! wait_for 3 menus_are 1; then
    menus_are 0 && xdotool click 1
    wait_for 10 menus_are 1 || fail "a click on the icon opened no menu (open: $(menus | tr "\n" " "))"
  fi
  top_menu=$(menus)
}
open_submenu_of() {  # window: the submenu a holder just opened, other than the given menu
  wait_for 10 menus_are 2 || fail "no submenu opened"
  menus | grep -vx "$1"
}

# The menus as the model builds them; "-" is a separator. Disabled rows: the header, the status line and
# the "Snoozed until" line.
top_active=("Rep-Break" - "Show Trainer" "Hide Trainer" - "Status" - "Snooze" - "Auto-Respond" - "Quit Rep-Break")
top_snoozed=("Rep-Break" - "Show Trainer" "Hide Trainer" - "Status" - "Snooze" "Resume Now" "Snoozed until" -
  "Auto-Respond" - "Quit Rep-Break")
snooze_menu=("15 minutes" "30 minutes" "1 hour" "2 hours" - "Until tomorrow")
durations_menu=("15 seconds" "30 seconds" "45 seconds" "60 seconds" "90 seconds" "120 seconds")
disabled=" Rep-Break Status Snoozed until "
snoozed=0

# Row height, separator height and frame, solved from the heights of the three menus (all rows of a
# kind are the same height in a QMenu).
measure_rows() {
  local X Y WIDTH HEIGHT SCREEN WINDOW top snooze durations sub
  open_menu
  eval "$(xdotool getwindowgeometry --shell "$top_menu")"; top=$HEIGHT
  # The arrow keys open each submenu in turn (Down skips the disabled rows).
  xdotool key Down Down Down Right
  sub=$(open_submenu_of "$top_menu"); eval "$(xdotool getwindowgeometry --shell "$sub")"; snooze=$HEIGHT
  xdotool key Left Down Right
  wait_for 5 sh -c "[ \"\$(xwininfo -id $sub | grep -c IsViewable)\" -eq 0 ]"
  sub=$(open_submenu_of "$top_menu"); eval "$(xdotool getwindowgeometry --shell "$sub")"; durations=$HEIGHT
  shot 0-open-menu
  xdotool key Escape Escape
  wait_for 10 menus_are 0 || fail "Escape did not close the menu"
  # top = 2f + 7r + 5s, snooze = 2f + 5r + s, durations = 2f + 6r
  sep=$(( ((top - snooze) - 2 * (durations - snooze)) / 6 ))
  row=$(( durations - snooze + sep ))
  frame=$(( (durations - 6 * row) / 2 ))
  (( row > 10 && sep >= 0 && frame >= 0 )) || fail "menu rows not understood: heights $top $snooze $durations"
}

index_in() {  # title entries...: the entry's position
  local title=$1 i=0 entry; shift
  for entry in "$@"; do [[ $entry == "$title" ]] && { echo $i; return; }; i=$((i + 1)); done
  fail "no menu entry $title"
}
click_entry() {  # window title entries...
  local window=$1 title=$2 X Y WIDTH HEIGHT SCREEN WINDOW index rows=0 seps=0 i; shift 2
  local -a entries=("$@")
  index=$(index_in "$title" "$@")
  for (( i = 0; i < index; i++ )); do
    if [[ ${entries[i]} == - ]]; then seps=$((seps + 1)); else rows=$((rows + 1)); fi
  done
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + frame + rows * row + seps * sep + row / 2)) click 1
}
keys_to() {  # title entries...: Down presses that reach the title among the enabled rows
  local title=$1 downs=0 entry; shift
  for entry in "$@"; do
    [[ $entry == - || $disabled == *" $entry "* ]] && continue
    downs=$((downs + 1))
    [[ $entry == "$title" ]] && break
  done
  echo $downs
}
press_down() { local n; for (( n = 0; n < $1; n++ )); do xdotool key Down; done; }

choose() {  # mode holder title: opens the menu and picks the title, from the holder's submenu if given
  local mode=$1 holder=$2 title=$3 sub
  local -a top
  if (( snoozed )); then top=("${top_snoozed[@]}"); else top=("${top_active[@]}"); fi
  local -a inner=()
  [[ $holder == Snooze ]] && inner=("${snooze_menu[@]}")
  [[ $holder == Auto-Respond ]] && inner=("${durations_menu[@]}")
  open_menu
  [[ $title == "Resume Now" && ! -e $shots/1-snoozed-menu.png ]] && sleep 0.3 && shot 1-snoozed-menu
  if [[ $mode == mouse ]]; then
    if [[ -z $holder ]]; then click_entry "$top_menu" "$title" "${top[@]}"; return; fi
    click_entry "$top_menu" "$holder" "${top[@]}"
    sub=$(open_submenu_of "$top_menu")
    click_entry "$sub" "$title" "${inner[@]}"
  else
    if [[ -z $holder ]]; then press_down "$(keys_to "$title" "${top[@]}")"; xdotool key Return; return; fi
    press_down "$(keys_to "$holder" "${top[@]}")"
    xdotool key Right
    open_submenu_of "$top_menu" >/dev/null
    press_down $(( $(keys_to "$title" "${inner[@]}") - 1 ))
    xdotool key Return
  fi
}

choose_and_expect() {  # mode holder title line
  local before
  before=$(count "$4")
  choose "$1" "$2" "$3"
  wait_for 10 sh -c "[ \$(grep -cF -- '$4' '$work/out.log') -gt $before ]" || fail "\"$3\" ($1): no line \"$4\""
  alive || fail "RepBreak died after \"$3\" ($1)"
}

snooze_ends_as() {  # minutes (0: until 09:00 tomorrow) chosen-at: the last snooze line shows that end
  local shown t
  shown=$(grep -F "😴 [Rep-Break] Snoozed until " "$work/out.log" | tail -n1 | sed 's/.*Snoozed until //')
  (( $1 == 0 )) && { [[ $shown == 08:59* || $shown == 09:00* ]]; return; }
  for t in "$2" $(($2 + 1)) $(date +%s); do
    [[ $shown == "$(date -d "@$((t + $1 * 60))" +%H:%M)"* ]] && return 0
  done
  return 1
}

every_menu_item() {  # mode
  local mode=$1 choice minutes
  measure_rows
  choose_and_expect "$mode" "" "Show Trainer" "⚡️ [Rep-Break] Trainer panel activated (manually)"
  choose_and_expect "$mode" "" "Hide Trainer" "💤 [Rep-Break] Trainer panel deactivated"
  local -A length=(["15 minutes"]=15 ["30 minutes"]=30 ["1 hour"]=60 ["2 hours"]=120 ["Until tomorrow"]=0)
  for choice in "15 minutes" "30 minutes" "1 hour" "2 hours" "Until tomorrow"; do
    local chosen_at=$(date +%s)
    choose_and_expect "$mode" Snooze "$choice" "😴 [Rep-Break] Snoozed until "
    snoozed=1
    snooze_ends_as "${length[$choice]}" "$chosen_at" || fail "\"$choice\" ($mode): $(grep -F "Snoozed until" "$work/out.log" | tail -n1)"
    choose_and_expect "$mode" "" "Resume Now" "☀️ [Rep-Break] Resumed from snooze"
    snoozed=0
  done
  for choice in "${durations_menu[@]}"; do
    choose_and_expect "$mode" Auto-Respond "$choice" "⏱ [Rep-Break] Workout trigger set to ${choice% seconds} seconds"
  done
  choose "$mode" "" "Quit Rep-Break"
  wait_for 20 sh -c "! kill -0 $app_pid 2>/dev/null || grep -q '^[^ ]* [^ ]* Z' /proc/$app_pid/stat"
  wait "$app_pid"; local code=$?
  app_pid=
  grep -qF "👋 [Rep-Break] App terminated" "$work/out.log" || fail "Quit: no orderly end"
  [[ $code -eq 0 ]] || fail "Quit: exit code $code"
}

case $case in
  mouse | keyboard)
    start_app
    wait_for 10 icon_shown || fail "no icon in the tray"
    every_menu_item "$case"
    ;;
  late-tray)
    start_app
    grep -qF "❌ FATAL: Menu Bar Button is nil. This usually means the App Sandbox is ON." "$work/out.log" ||
      fail "no line for the missing tray"
    sleep 1
    session_start_tray
    wait_for 10 grep -qF "✅ [Rep-Break] Menu bar button created after the tray appeared" "$work/out.log" ||
      fail "the tray's arrival was not seen"
    wait_for 10 icon_shown || fail "no icon embedded in the tray"
    shot 1-icon-arrived
    measure_rows
    choose_and_expect mouse Auto-Respond "45 seconds" "⏱ [Rep-Break] Workout trigger set to 45 seconds"
    ;;
  read-only-settings | broken-settings | fifo-settings)
    folder=$XDG_CONFIG_HOME/RepBreak
    if [[ $case == broken-settings ]]; then
      printf 'not a folder\n' >"$folder"
      start_app
    elif [[ $case == fifo-settings ]]; then
      mkdir -p "$folder" && mkfifo "$folder/RepBreak.ini"
      start_app
      refused="⚠️ [Rep-Break] Settings file $folder/RepBreak.ini is a FIFO, not a regular file: not read or written"
      [[ $(count "$refused") -eq 1 ]] || fail "no single line \"$refused\""
      # It owns its bus name and answers on it.
      [[ $(timeout 10 "$work/prefix/bin/repbreak" --show) == "Rep-Break: showing the trainer" ]] || fail "--show"
    elif [[ $(id -u) -eq 0 ]]; then
      mkdir -p "$folder" && printf '[General]\nworkoutDuration=45\n' >"$folder/RepBreak.ini"
      # Permissions do not stop root: a read-only mount, in a mount namespace of the application's own.
      start_app unshare --mount sh -c "mount --bind '$folder' '$folder' && mount -o remount,bind,ro '$folder' && exec \"\$0\""
    else
      mkdir -p "$folder" && printf '[General]\nworkoutDuration=45\n' >"$folder/RepBreak.ini"
      chmod a-w "$folder" "$folder/RepBreak.ini"
      start_app
    fi
    line="⚠️ [Rep-Break] Settings cannot be saved to $folder/RepBreak.ini: changes last until Rep-Break quits"
    [[ $(count "$line") -eq 1 ]] || fail "no single line \"$line\""
    wait_for 10 icon_shown || fail "no icon in the tray"
    eval "$(xdotool getwindowgeometry --shell "$(icon_window)")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 2
    wait_for 10 xdotool search --onlyvisible --name "Rep-Break Settings" || fail "a middle click opened no settings"
    settings=$(xdotool search --onlyvisible --name "Rep-Break Settings" | head -n1)
    # The note is the window's one red text: count its pixels.
    sleep 0.5
    import -window "$settings" "$shots/settings-window.png" 2>/dev/null || fail "no picture of the settings window"
    red=$(convert "$shots/settings-window.png" -alpha off -fuzz 25% -fill black +opaque '#b00020' \
      -fill white -opaque '#b00020' -format '%[fx:int(mean*w*h)]' info:)
    ((red > 50)) || fail "no note in the settings window ($red red pixels)"
    xdotool windowactivate --sync "$settings" 2>/dev/null; xdotool key --window "$settings" Tab Right
    sleep 0.5
    shot 1-settings
    [[ $(count "$line") -eq 1 ]] || fail "the line was repeated"
    if [[ $case == broken-settings ]]; then
      [[ $(cat "$folder") == "not a folder" ]] || fail "the file in the folder's place changed"
    elif [[ $case == fifo-settings ]]; then
      [[ -p $folder/RepBreak.ini ]] || fail "the FIFO was replaced"
    else
      grep -q '^workoutDuration=45$' "$folder/RepBreak.ini" || fail "the read-only file changed"
    fi
    alive || fail "RepBreak died"
    if [[ $case == fifo-settings ]]; then
      kill -TERM "$app_pid"
      timeout 10 tail --pid="$app_pid" -f /dev/null || fail "SIGTERM did not end RepBreak"
      app_pid=
    fi
    ;;
  memcheck)
    command -v valgrind >/dev/null || fail "valgrind is missing (see scripts/packages/shell.txt)"
    grep -q '^REPBREAK_SANITIZE:[A-Z]*=.\+' "$build/CMakeCache.txt" && fail "Valgrind needs a build without sanitizers"
    start_app valgrind --tool=memcheck --leak-check=no --num-callers=30
    wait_for 20 icon_shown || fail "no icon in the tray"
    measure_rows
    for mode in mouse keyboard; do
      choose_and_expect $mode Snooze "15 minutes" "😴 [Rep-Break] Snoozed until "
      snoozed=1
      choose_and_expect $mode "" "Resume Now" "☀️ [Rep-Break] Resumed from snooze"
      snoozed=0
      choose_and_expect $mode Auto-Respond "45 seconds" "⏱ [Rep-Break] Workout trigger set to 45 seconds"
    done
    if grep -qE '^==[0-9]+== Invalid (read|write|free)' "$work/err.log"; then
      grep -E '^==[0-9]+== Invalid (read|write|free)' -A12 "$work/err.log" | head -n 60 >&2
      fail "memory used after it was freed"
    fi
    ;;
  *) echo "usage: $0 <build-dir> mouse|keyboard|late-tray|read-only-settings|broken-settings|fifo-settings|memcheck" >&2; exit 2 ;;
esac
echo "tray e2e ($case): passed; screenshots in $shots"
