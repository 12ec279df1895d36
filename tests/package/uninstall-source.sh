#!/usr/bin/env bash
# scripts/uninstall.sh on a source install in a temporary HOME: the install's files and the folders it
# made go, the user's own files and everything else in the prefix stay; --purge then removes the
# settings, history, autostart entry and GNOME Shell extension (and its place in GNOME's enabled list),
# leaving the prefix empty. A list naming a file outside the prefix is refused.
# Usage: uninstall-source.sh <build-dir> <source-dir>
set -uo pipefail
build=$(cd "$1" && pwd)
top=$(cd "$2" && pwd)
uninstall=$top/scripts/uninstall.sh
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d /tmp/uninstall-source.XXXXXX)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export GSETTINGS_BACKEND=keyfile  # GNOME's settings in a file under $XDG_CONFIG_HOME, no dconf service
mkdir -p "$HOME"

install_into() {  # prefix
  cmake --install "$build" --prefix "$1" >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "install failed"; }
  [[ -x $1/bin/repbreak ]] || fail "no $1/bin/repbreak after the install"
}
listing() { (cd "$1" && find . -mindepth 1 | sort); }

# What the application and the user leave: settings, history, the autostart entry, the extension, and
# files of others beside them.
user_files=("$XDG_CONFIG_HOME/RepBreak/RepBreak.ini" "$XDG_DATA_HOME/RepBreak/history.sqlite"
  "$XDG_CONFIG_HOME/autostart/dev.repbreak.RepBreak.desktop"
  "$XDG_DATA_HOME/gnome-shell/extensions/front-window@repbreak.dev/metadata.json")
others=("$XDG_CONFIG_HOME/autostart/other.desktop" "$XDG_DATA_HOME/gnome-shell/extensions/other@example.org/metadata.json"
  "$XDG_CONFIG_HOME/other/settings.ini" "$HOME/.local/bin/other-tool")
write() { for file in "$@"; do mkdir -p "$(dirname "$file")" && echo "$file" >"$file"; done; }
write "${others[@]}"
gsettings set org.gnome.shell enabled-extensions "['other@example.org', 'front-window@repbreak.dev']" ||
  fail "cannot set GNOME's enabled extensions (gsettings, org.gnome.shell's schema from gnome-shell)"
(cd "$HOME" && find . -type f | sort) >"$work/others-files"
write "${user_files[@]}"

# A prefix of one's own, with another program's files in the same folders: the install goes, the rest
# stays, and it says so.
prefix=$work/prefix
write "$prefix/bin/other-tool" "$prefix/share/applications/other.desktop"
listing "$prefix" >"$work/prefix-before"
install_into "$prefix"
manifest=$prefix/share/repbreak/install-manifest.txt
[[ -f $manifest ]] || fail "the install wrote no $manifest"
# Its list is every file the install wrote (other tests install from the same build at the same time, so
# the build's own install_manifest.txt may be theirs).
diff <(sort "$manifest") <(find "$prefix" -type f ! -name other-tool ! -name other.desktop | sort) >"$work/diff" ||
  { cat "$work/diff" >&2; fail "$manifest is not the list of the files installed"; }
cp "$manifest" "$work/manifest"
# As if an earlier run had stopped after its first file: this one still finishes the job.
first=$(head -n1 "$manifest") && rm "$first" && grep -vxF "$first" "$work/manifest" >"$work/manifest.left"
"$uninstall" "$prefix" >"$work/out" 2>&1 || { cat "$work/out" >&2; fail "uninstall failed"; }
diff "$work/prefix-before" <(listing "$prefix") >"$work/diff" || { cat "$work/out" "$work/diff" >&2; fail "the prefix is not as before the install"; }
while IFS= read -r file; do
  grep -qxF "uninstall: removed $file" "$work/out" || { cat "$work/out" >&2; fail "it did not say it removed $file"; }
done <"$work/manifest.left"
grep -qxF "uninstall: removed folder $prefix/libexec/repbreak" "$work/out" || { cat "$work/out" >&2; fail "no word of the folders removed"; }
for file in "${user_files[@]}" "${others[@]}"; do
  [[ -f $file ]] || fail "uninstall without --purge removed $file"
done
grep -qxF "uninstall: kept $XDG_CONFIG_HOME/RepBreak (--purge removes it)" "$work/out" || { cat "$work/out" >&2; fail "no word of the settings kept"; }

# Nothing installed any more: it says so and fails, rather than pretend.
"$uninstall" "$prefix" >"$work/out" 2>&1 && fail "a second uninstall succeeded"
grep -qF "uninstall: no RepBreak install in $prefix" "$work/out" || fail "second uninstall said: $(cat "$work/out")"

# A list that names a file outside the prefix is not the install's: nothing is removed.
install_into "$prefix"
victim=$work/victim && echo keep >"$victim"
echo "$victim" >>"$manifest"
"$uninstall" "$prefix" >"$work/out" 2>&1 && fail "uninstall followed a list naming $victim"
[[ -f $victim && -x $prefix/bin/repbreak ]] || fail "uninstall removed files though its list named $victim"

# An install made before the install kept its list in the prefix: the list of the build tree it came from.
old=$work/old && install_into "$old"
mkdir -p "$work/old-build" && mv "$old/share/repbreak/install-manifest.txt" "$work/old-build/install_manifest.txt"
BUILD_DIR=$work/old-build "$uninstall" "$old" >"$work/out" 2>&1 || { cat "$work/out" >&2; fail "uninstall with the build's list failed"; }
[[ -z $(listing "$old") && -f $work/old-build/install_manifest.txt ]] || { cat "$work/out" >&2; fail "left in $old: $(listing "$old")"; }

# The coding agents' settings: RepBreak's hooks leave with it, since the agents would go on calling a hook
# command that is gone; the user's own hook stays. (A HOME of their own: the install keeps a backup there.)
hooked=$work/hooked && install_into "$hooked"
agents_home=$work/agents-home && mkdir -p "$agents_home/.claude"
claude=$agents_home/.claude/settings.json
printf '{"hooks": {"Stop": [{"hooks": [{"type": "command", "command": "notify-send done"}]}]}}\n' >"$claude"
HOME=$agents_home "$hooked/bin/repbreak" --install-hooks claude >"$work/out" 2>&1 || { cat "$work/out" >&2; fail "--install-hooks failed"; }
grep -qF "$hooked/bin/repbreak-hook" "$claude" || fail "no hook in $claude: $(cat "$claude")"
HOME=$agents_home "$uninstall" "$hooked" >"$work/out" 2>&1 || { cat "$work/out" >&2; fail "uninstall with hooks failed"; }
grep -qxF "uninstall: Claude Code hooks removed from $claude" "$work/out" || { cat "$work/out" >&2; fail "no word of the hooks removed"; }
! grep -qF repbreak-hook "$claude" || fail "RepBreak's hooks stay in $claude: $(cat "$claude")"
grep -qF "notify-send done" "$claude" || fail "the user's own hook went: $(cat "$claude")"
[[ -z $(listing "$hooked") ]] || fail "left in $hooked: $(listing "$hooked")"

# The default prefix, ~/.local, where the user's data lives too: --purge leaves only the others' files in
# HOME and no folder it emptied.
install_into "$HOME/.local"
"$uninstall" --purge >"$work/out" 2>&1 || { cat "$work/out" >&2; fail "uninstall --purge failed"; }
diff "$work/others-files" <(cd "$HOME" && find . -type f | sort) >"$work/diff" ||
  { cat "$work/out" "$work/diff" >&2; fail "HOME after --purge is not HOME before the install"; }
empty=$(find "$HOME" -type d -empty)
[[ -z $empty ]] || { cat "$work/out" >&2; fail "--purge left empty folders: $empty"; }
for folder in "$XDG_CONFIG_HOME/RepBreak" "$XDG_DATA_HOME/RepBreak" "$XDG_CONFIG_HOME/autostart/dev.repbreak.RepBreak.desktop"; do
  grep -qxF "uninstall: removed $folder" "$work/out" || { cat "$work/out" >&2; fail "it did not say it removed $folder"; }
done
enabled=$(gsettings get org.gnome.shell enabled-extensions)
[[ $enabled == "['other@example.org']" ]] || fail "GNOME's enabled extensions after --purge: $enabled"
"$uninstall" --purge >"$work/out" 2>&1 || fail "a second --purge failed: $(cat "$work/out")"
grep -qF "uninstall: no settings, history" "$work/out" || fail "a second --purge said: $(cat "$work/out")"
echo "uninstall: passed"
