# Sourced by the end-to-end scripts that drive the installed RepBreak: a fresh screenshot folder and work
# folder, the desktop session's helpers, the app stopped and the session ended on exit, and the checks
# they all use on the app's output. Needs: $here (this folder), $shots; $1 names the work folder.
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
