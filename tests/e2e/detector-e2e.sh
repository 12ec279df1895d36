#!/usr/bin/env bash
# The installed RepBreak with the user's own terminal list in RepBreak.ini: the terminal named there
# enters the tool while `claude` is busy, and closing the last window leaves it (no window in front),
# with no wait afterwards. Keeps screenshots under the build tree.
# Usage: detector-e2e.sh <build-dir>
set -uo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
shots=$build/e2e-detector-screenshots
source "$here/app-run.sh" repbreak-detector-e2e

"$(dirname "${BASH_SOURCE[0]}")/../support/built-is-current.sh" "$build" || exit 1
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
session_start "$work/prefix/share/dbus-1/services"

# A terminal RepBreak does not know, and the user's list that names it.
mkdir -p "$XDG_CONFIG_HOME/RepBreak"
printf '[General]\nterminalApps=Konsole, My Term\nideApps=Bad\\x202eName\n' >"$XDG_CONFIG_HOME/RepBreak/RepBreak.ini"

session_busy_claude
session_terminal_in_front myterm "My Term" 500x200+100+100

"$work/prefix/bin/repbreak" >"$work/out.log" 2>"$work/err.log" &
app_pid=$!
wait_for 10 logged "🎯 [Rep-Break] Monitoring: " || fail "no launch"
logged "🖥️ [VibeDetector] Terminal apps (with Claude CLI): Konsole, My Term" || fail "the user's terminal list is not used"
logged "⚠️ [VibeDetector] The setting ideApps is not a list of application names separated by commas; using the default ideApps" \
  || fail "no line for the malformed ideApps"
logged "💻 [VibeDetector] IDE apps (with Claude CLI): Code, Visual Studio Code," || fail "the default IDEs are not used"
wait_for 15 logged "ENTERED: My Term (Claude active)" || fail "the user's terminal did not enter the tool"
shot 1-entered

# The user closes the last window with its button. openbox leaves _NET_ACTIVE_WINDOW naming the closed
# window (other window managers set it to 0): either way no application is in front.
xdotool mousemove 129 302 click 1
wait_for 5 sh -c '! xdotool search --classname myterm' || fail "the window did not close on its button"
wait_for 5 logged "EXITED: My Term" || fail "closing the last window did not leave the tool"
sleep 5
shot 2-no-window
logged "WAITING STATE DETECTED" && fail "a wait started with no window in front"
samples=$(grep -cF "[CPU]" "$work/out.log")
sleep 3
[[ $(grep -cF "[CPU]" "$work/out.log") -eq $samples ]] || fail "CPU samples went on with no window in front"

kill -TERM "$app_pid"
wait "$app_pid"
app_pid=
logged "👋 [Rep-Break] App terminated" || fail "no orderly end"
echo "detector e2e: passed; screenshots in $shots"
