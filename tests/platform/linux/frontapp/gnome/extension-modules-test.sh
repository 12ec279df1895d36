#!/usr/bin/env bash
# Runs FrontWindowExtensionTest.js against the ES-module extension on a private session bus: the
# extension copied beside the stand-ins of the Shell's modules, its two Shell imports pointed at them.
# Usage: extension-modules-test.sh <extension.js>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
command -v gjs >/dev/null || { echo "FAIL: gjs is missing (see scripts/packages/wayland.txt)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here/stand-ins/Shell.js" "$here/stand-ins/extension.js" "$here/FrontWindowExtensionTest.js" "$work/"
mv "$work/extension.js" "$work/Extension.js"
sed -e "s|'gi://Shell'|'./Shell.js'|" -e "s|'resource:///org/gnome/shell/extensions/extension.js'|'./Extension.js'|" \
  "$1" >"$work/extension.js"
grep -q "'./Shell.js'" "$work/extension.js" && grep -q "'./Extension.js'" "$work/extension.js" \
  || { echo "FAIL: the extension no longer imports the Shell's modules as expected" >&2; exit 1; }
cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:tmpdir=$work</listen><auth>EXTERNAL</auth>
 <policy context="default"><allow send_destination="*"/><allow receive_sender="*"/><allow own="*"/></policy></busconfig>
CONF
cd "$work"
dbus-run-session --config-file="$work/bus.conf" -- gjs -m "$work/FrontWindowExtensionTest.js"
