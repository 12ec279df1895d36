# Sourced by the repbreak-on-<desktop>.sh scripts: what their runs of the installed RepBreak inside a
# headless compositor share. The compositor and RepBreak run as an unprivileged user (sway refuses root;
# as root that is rbtest, made when missing), since XWayland admits only the compositor's user.
# Needs: $build, $here and $desktop (names the temp folder); $work_parent, where the temp folder goes (/tmp
# unless set; a Debian 13 root's own /tmp when the compositor runs in it). Sets $work, $user; the script sets
# $compositor_pid and $compositor_log (shown on a failure) once its compositor runs, and $app_pid.

work=$(mktemp -d "${work_parent:-/tmp}/repbreak-$desktop.XXXXXX")
chmod 755 "$work"
source "$here/../e2e/desktop-session.sh"
user=rbtest
app_pid=
compositor_pid=
compositor_log=
cleanup() {
  [[ -n $app_pid ]] && kill -TERM "$app_pid" 2>/dev/null
  [[ -n $compositor_pid ]] && kill -KILL "$compositor_pid" 2>/dev/null
  session_stop
  rm -rf "$work"
  [[ -n ${debian13_root:-} ]] && debian13_forget
}
trap cleanup EXIT
# KEEP=1 leaves the failed run standing for ten minutes, to look at it.
fail() { [[ -n ${KEEP:-} ]] && sleep 600; echo "FAIL: $*" >&2; echo "--- repbreak output" >&2; cat "$work/out.log" "$work/err.log" >&2 2>/dev/null
         echo "--- $desktop" >&2; tail -20 "$compositor_log" >&2 2>/dev/null; exit 1; }
logged() { grep -qF -- "$1" "$work/out.log"; }
# For wait_for, which runs its command again each time: the script's focused (or all_windows) says it.
focused_is() { [[ $(focused) == "$1" ]]; }
windows_are() { [[ $(all_windows) == "$1" ]]; }
as_user() { if [[ $(id -u) == 0 ]]; then runuser -u "$user" -- "$@"; else "$@"; fi; }
# For a command started with `&`: the job's pid is then the command's own (or runuser's, which passes a
# TERM on), not that of a subshell whose end would leave the command behind.
as_user_exec() { if [[ $(id -u) == 0 ]]; then exec runuser -u "$user" -- "$@"; else exec "$@"; fi; }

wayland_prepare() {  # tools...: checks them, makes the test user, installs the bundle under $work/prefix
  for tool in "$@" dbus-daemon; do
    command -v "$tool" >/dev/null || fail "$tool is missing (see scripts/packages/wayland.txt)"
  done
  if [[ $(id -u) == 0 ]]; then id "$user" >/dev/null 2>&1 || useradd -m "$user" || fail "no test user"; else user=$(id -un); fi
  "$(dirname "${BASH_SOURCE[0]}")/../support/built-is-current.sh" "$build" || exit 1
  cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
}

wayland_bus_conf() {  # listen-address service-folder [type]
  cat <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>${3:-session}</type><listen>$1</listen><auth>EXTERNAL</auth><servicedir>$2</servicedir>
 <policy context="default"><allow send_destination="*"/><allow receive_sender="*"/><allow own="*"/></policy></busconfig>
CONF
}

wayland_user_files() {  # data-home config-home terminal: its desktop entry says "Terminal"; the shortest trigger
  mkdir -p "$1/applications" "$2/RepBreak"
  printf '[Desktop Entry]\nType=Application\nName=Terminal\nExec=%s\n' "$3" >"$1/applications/$3.desktop"
  printf '[General]\nworkoutDuration=15\n' >"$2/RepBreak/RepBreak.ini"
}

# After the compositor was killed: the session is over, so the line about it, then an end with status 0
# (Qt's platforms would end the program with 1 when their display breaks).
wayland_ends_with_the_session() {  # status-file what check...
  local status_file=$1 what=$2 status
  shift 2
  wait_for 10 test -s "$status_file" || fail "RepBreak did not end when the $what went away"
  "$@" || fail "no line for the $what's end"
  status=$(cat "$status_file")
  (( status == 0 )) || fail "RepBreak ended with status $status when the $what went away"
}

# The platform Qt chose, from the plugin RepBreak loaded.
wayland_qt_platform() {  # wayland|xcb
  local plugin=libqxcb.so
  [[ $1 == wayland ]] && plugin=libqwayland-
  wait_for 5 grep -q "/platforms/$plugin" "/proc/$app_pid/maps" || fail "RepBreak does not run on Qt's $1 platform"
}

# The panel found as the difference between a screenshot without it and one with it: its size, 20 px in
# from the bottom-right corner of the usable area (the whole output unless its right and bottom edges are
# given), in the screenshot's pixels: $panel_scale (1 unless set) of them to a logical pixel. Sets panel_x,
# panel_y, panel_width, panel_height.
wayland_panel_in_corner() {  # without.png with.png [right bottom]
  local screen_width screen_height right bottom scale=${panel_scale:-1}
  read -r panel_x panel_y panel_width panel_height screen_width screen_height \
    < <("$build/tests/wayland/shot_probe" difference "$1" "$2") || fail "no screenshots to compare"
  right=${3:-$screen_width} bottom=${4:-$screen_height}
  (( panel_width == 300 * scale && panel_height == 400 * scale )) \
    || fail "the panel is ${panel_width}x$panel_height pixels, not 300x400 at scale $scale"
  (( panel_x + panel_width == right - 20 * scale && panel_y + panel_height == bottom - 20 * scale )) \
    || fail "the panel is at $panel_x,$panel_y, not 20 px in from the usable area's bottom-right corner $right,$bottom"
}

# Over a window of one colour that covers the output: the panel's middle shows the panel, beside it the
# window.
wayland_panel_above() {  # shot.png window-colour
  local inside beside
  inside=$("$build/tests/wayland/shot_probe" pixel "$1" $(( panel_x + panel_width / 2 )) $(( panel_y + 40 )))
  beside=$("$build/tests/wayland/shot_probe" pixel "$1" $(( panel_x - 10 )) $(( panel_y + 40 )))
  [[ $beside == "#$2" ]] || fail "the covering window is not in the screenshot ($beside beside the panel)"
  [[ $inside != "#$2" ]] || fail "the panel is not above the window activated after it"
}

# Over anything: the panel's middle differs from the pixel beside it.
wayland_panel_shown() {  # shot.png
  local inside beside
  inside=$("$build/tests/wayland/shot_probe" pixel "$1" $(( panel_x + panel_width / 2 )) $(( panel_y + 40 )))
  beside=$("$build/tests/wayland/shot_probe" pixel "$1" $(( panel_x - 10 )) $(( panel_y + 40 )))
  [[ $inside != "$beside" ]] || fail "no panel in $(basename "$1")"
}
