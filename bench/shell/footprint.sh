#!/usr/bin/env bash
# The running application's idle footprint: the installed RepBreak with its panel hidden and no AI tool in
# front, measured by the shared peers-footprint.sh method (private Xvfb, openbox, XEmbed tray, private
# buses). LoadScout, when the bus starts it, is reported apart under "helpers".
# Usage: footprint.sh [build-dir] [peers...]   (peers default to none; "workrave rsibreak safeeyes" to compare)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
shift || true
peers_script=${PEERS_FOOTPRINT:-/work/shared/bench/peers-footprint.sh}
prefix=$(mktemp -d /tmp/repbreak-footprint.XXXXXX)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

# The measured session's bus only searches the standard folders; link the bundle's service file into the
# session's own data folder before RepBreak starts, as a user's ~/.local install would have it.
cat >"$prefix/start.sh" <<START
#!/bin/sh
mkdir -p "\$HOME/.local/share/dbus-1/services"
ln -sf "$prefix/share/dbus-1/services/"*.service "\$HOME/.local/share/dbus-1/services/"
exec "$prefix/bin/repbreak"
START
chmod +x "$prefix/start.sh"
FOOTPRINT_PEERS="$*" FOOTPRINT_BASELINE=${FOOTPRINT_BASELINE:-0} FOOTPRINT_OUT=${FOOTPRINT_OUT:-$build/footprint} \
  "$peers_script" --name repbreak --version 1.0 -- "$prefix/start.sh"
