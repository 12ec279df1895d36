# Sourced by the end-to-end scripts that drive the installed RepBreak: a fresh screenshot folder and work
# folder, the desktop session's helpers, the app stopped and the session ended on exit, the checks they
# all use on the app's output, and the panel's window. Needs: $here (this folder), $shots; $1 names the
# work folder.
rm -rf "$shots" && mkdir -p "$shots"
work=$(mktemp -d "/tmp/$1.XXXXXX")
source "$here/desktop-session.sh"
app_pid=
cleanup() {
  [[ -n $app_pid ]] && kill -TERM "$app_pid" 2>/dev/null
  session_stop
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  echo "--- repbreak output" >&2; cat "$work/out.log" >&2 2>/dev/null
  [[ -s $work/err.log ]] && { echo "--- repbreak errors" >&2; cat "$work/err.log" >&2; }
  exit 1
}
shot() { timeout 10 import -window root "$shots/$1.png" 2>/dev/null || xwd -root -silent | convert xwd:- "$shots/$1.png"; }
logged() { grep -qF -- "$1" "$work/out.log"; }
# The panel: its window (the application's viewable window 300 px wide), a picture of it, and a click in
# it at x y from its top left.
panel_window() {
  for window in $(xdotool search --all --pid "$app_pid" 2>/dev/null); do
    xwininfo -id "$window" | grep -q "Width: 300" && xwininfo -id "$window" | grep -q IsViewable && echo "$window"
  done | head -n1
}
panel_shot() { timeout 10 import -window "$(panel_window)" "$shots/$1.png" || fail "no picture of the panel"; }
click_panel() {  # x y
  local panel X Y WIDTH HEIGHT SCREEN WINDOW
  panel=$(panel_window)
  [[ -n $panel ]] || fail "no panel to click"
  eval "$(xdotool getwindowgeometry --shell "$panel")"
  xdotool mousemove $((X + $1)) $((Y + $2)) click 1
}
