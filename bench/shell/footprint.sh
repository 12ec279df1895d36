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

# The measured session's bus only searches the standard folders, and it takes the home folder among them
# from the password database, not from HOME (for root, /root): a link in the session's HOME is never seen.
# Its runtime folder's service folder is searched, even one made after the bus started: the bundle's
# service file is linked there before RepBreak starts.
cat >"$prefix/start.sh" <<START
#!/bin/sh
services="\$XDG_RUNTIME_DIR/dbus-1/services"
mkdir -p "\$services" && ln -sf "$prefix/share/dbus-1/services/"*.service "\$services/" || exit 1
exec "$prefix/bin/repbreak"
START
chmod +x "$prefix/start.sh"
FOOTPRINT_PEERS="$*" FOOTPRINT_BASELINE=${FOOTPRINT_BASELINE:-0} FOOTPRINT_OUT=${FOOTPRINT_OUT:-$build/footprint} \
  "$peers_script" --name repbreak --version 1.0 -- "$prefix/start.sh"
