#!/usr/bin/env bash
# The installed `repbreak --install-hooks all` and `--remove-hooks all` as a user runs them on a home with
# each agent's settings of their own, then the installed hooks run the way each agent runs them: Claude
# Code and Gemini CLI hand the command to a shell with the event on standard input, Codex runs its notify
# program with the payload as the last argument. A private bus witnesses what repbreak-hook sends.
# Usage: hooks-e2e.sh <build-dir>
set -uo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
fixtures=$here/../RepBreak/hooks/fixtures
work=$(mktemp -d /tmp/hooks-e2e.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
wait_for() {  # seconds command...
  local end=$((SECONDS + $1)); shift
  until "$@"; do ((SECONDS < end)) || return 1; sleep 0.1; done
}

"$here/../support/built-is-current.sh" "$build" || exit 1
# A prefix whose path needs quoting in a shell command.
prefix="$work/Rep Break's prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
[[ -x $prefix/bin/repbreak-hook ]] || fail "repbreak-hook is not installed beside repbreak"

export HOME=$work/home
unset CODEX_HOME CLAUDE_CONFIG_DIR
mkdir -p "$HOME/.claude" "$HOME/.gemini" "$HOME/.codex" "$work/originals"
cp "$fixtures/claude-settings.json" "$HOME/.claude/settings.json"
cp "$fixtures/gemini-settings.json" "$HOME/.gemini/settings.json"
# The user's own notify program, which must still run, with the payload.
printf '#!/bin/sh\nprintf "%%s|%%s" "$1" "$2" >"%s/notified"\n' "$work" >"$work/my-notify"
chmod +x "$work/my-notify"
printf '# mine\nmodel = "o3"\nnotify = ["%s", "from-user"]\n\n[tui]\nnotifications = true\n' "$work/my-notify" \
  >"$HOME/.codex/config.toml"
chmod 600 "$HOME/.codex/config.toml"
for file in .claude/settings.json .gemini/settings.json .codex/config.toml; do
  cp -p "$HOME/$file" "$work/originals/${file//\//_}"
done
same_as_before() {
  for file in .claude/settings.json .gemini/settings.json .codex/config.toml; do
    cmp -s "$HOME/$file" "$work/originals/${file//\//_}" || { echo "$file differs" >&2; return 1; }
  done
}

"$prefix/bin/repbreak" --install-hooks all >"$work/out.log" 2>"$work/err.log" || fail "install: $(cat "$work/err.log")"
[[ -s $work/err.log ]] && fail "install wrote errors: $(cat "$work/err.log")"
for line in "Claude Code hooks installed in $HOME/.claude/settings.json" \
            "Codex CLI hooks installed in $HOME/.codex/config.toml" \
            "Gemini CLI hooks installed in $HOME/.gemini/settings.json"; do
  grep -qxF "Rep-Break: $line" "$work/out.log" || fail "no line '$line': $(cat "$work/out.log")"
done
[[ $(stat -c %a "$HOME/.codex/config.toml") == 600 ]] || fail "config.toml lost its mode"
cmp -s "$HOME/.codex/config.toml.repbreak-backup" "$work/originals/.codex_config.toml" || fail "no backup of config.toml"
grep -qF "# mine" "$HOME/.codex/config.toml" || fail "config.toml lost its comment"
grep -qF "python3 ~/.claude/hooks/check_bash.py" "$HOME/.claude/settings.json" || fail "the user's Claude hook is gone"

# A bus of our own, and a witness of every call on it.
cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:path=$work/bus</listen>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>
CONF
dbus-daemon --config-file="$work/bus.conf" --nofork --print-address=3 3>"$work/address" &
pids+=($!)
wait_for 5 test -s "$work/address" || fail "no dbus-daemon"
export DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/address")
dbus-monitor --session "interface='dev.repbreak.RepBreak.Agents'" >"$work/monitor.log" 2>&1 &
pids+=($!)
wait_for 5 grep -q NameAcquired "$work/monitor.log" || fail "no dbus-monitor"

# Each agent's command, as its settings now have it.
command_of() {  # file event
  python3 - "$@" <<'PY'
import json, re, sys
text = open(sys.argv[1]).read()
# Gemini CLI allows comments: drop those outside strings.
text = re.sub(r'("(?:\\.|[^"\\])*")|//[^\n]*|/\*.*?\*/', lambda m: m.group(1) or '', text, flags=re.S)
for group in json.loads(text)["hooks"][sys.argv[2]]:
    for hook in group["hooks"]:
        if "repbreak-hook" in hook["command"]:
            print(hook["command"])
PY
}
claude_command=$(command_of "$HOME/.claude/settings.json" UserPromptSubmit)
gemini_command=$(command_of "$HOME/.gemini/settings.json" Notification)
[[ -n $claude_command && -n $gemini_command ]] || fail "no RepBreak command in the settings"
out=$(printf '%s' '{"session_id":"cl-1","transcript_path":"/t.jsonl","cwd":"/home/ana/shop","permission_mode":"default","hook_event_name":"UserPromptSubmit","prompt":"never read"}' |
  sh -c "$claude_command")
[[ $? == 0 && -z $out ]] || fail "the Claude hook printed '$out' or failed"
out=$(printf '%s' '{"session_id":"ge-1","transcript_path":"/t","cwd":"/home/ana/Grüße","hook_event_name":"Notification","notification_type":"ToolPermission","message":"m","details":{}}' |
  sh -c "$gemini_command")
[[ $? == 0 && -z $out ]] || fail "the Gemini hook printed '$out' or failed"
mapfile -t notify < <(python3 -c 'import sys, tomllib; print("\n".join(tomllib.load(open(sys.argv[1], "rb"))["notify"]))' \
  "$HOME/.codex/config.toml")
payload='{"type":"agent-turn-complete","thread-id":"co-1","turn-id":"1","cwd":"/home/ana/api","input-messages":["x"],"last-assistant-message":"y"}'
"${notify[@]}" "$payload" >"$work/codex-out.log" || fail "the Codex notify failed"
[[ -s $work/codex-out.log ]] && fail "the Codex notify printed: $(cat "$work/codex-out.log")"
wait_for 5 test -s "$work/notified" || fail "the user's own notify program did not run"
[[ $(cat "$work/notified") == "from-user|$payload" ]] || fail "the user's notify got '$(cat "$work/notified")'"

calls() { grep -c 'member=Event' "$work/monitor.log"; }
wait_for 5 test "$(calls)" -ge 3 || fail "the bus saw $(calls) events: $(cat "$work/monitor.log")"
strings=$(grep -A5 'member=Event' "$work/monitor.log" | sed -n 's/^ *string "\(.*\)"$/\1/p' | paste -sd'|')
expected='claude|UserPromptSubmit||cl-1|/home/ana/shop|gemini|Notification|ToolPermission|ge-1|/home/ana/Grüße|codex|agent-turn-complete||co-1|/home/ana/api'
[[ $strings == "$expected" ]] || fail "the bus saw: $strings"
grep -q "never read" "$work/monitor.log" && fail "the prompt went on the bus"

"$prefix/bin/repbreak" --install-hooks all >"$work/out.log" 2>&1 || fail "second install failed"
[[ $(grep -c "hooks already in" "$work/out.log") == 3 ]] || fail "second install: $(cat "$work/out.log")"
"$prefix/bin/repbreak" --remove-hooks all >"$work/out.log" 2>&1 || fail "remove failed: $(cat "$work/out.log")"
[[ $(grep -c "hooks removed from" "$work/out.log") == 3 ]] || fail "remove: $(cat "$work/out.log")"
same_as_before || fail "the settings are not what they were after removal"
[[ $(stat -c %a "$HOME/.codex/config.toml") == 600 ]] || fail "config.toml lost its mode on removal"

# A file that is not valid stays as it is: an error, exit status 1.
printf '{\n  "model": "opus",\n}\n' >"$HOME/.claude/settings.json"
cp "$HOME/.claude/settings.json" "$work/broken"
"$prefix/bin/repbreak" --install-hooks claude >"$work/out.log" 2>"$work/err.log"
[[ $? == 1 ]] || fail "a broken file did not make exit status 1"
grep -qF "left as it is: not valid JSON" "$work/err.log" || fail "no clear error: $(cat "$work/err.log")"
cmp -s "$HOME/.claude/settings.json" "$work/broken" || fail "the broken file was changed"
echo "hooks e2e: installed, run by each agent's way, idempotent, removed byte for byte, broken file untouched"
