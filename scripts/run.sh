#!/usr/bin/env bash
# Installs what is missing, builds, installs the RepBreak bundle into a prefix (default ~/.local) and
# starts RepBreak in the current desktop session.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
prefix=${1:-$HOME/.local}
build=${BUILD_DIR:-$top/build/release}

"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DREPBREAK_BUILD_TESTS=OFF \
  -DREPBREAK_BUILD_BENCHMARKS=OFF -DCMAKE_INSTALL_PREFIX="$prefix"
cmake --build "$build" --parallel
cmake --install "$build"

if [ ! -x "$prefix/bin/repbreak" ]; then
  echo "run: $prefix/bin/repbreak was not installed" >&2
  exit 1
fi
# RepBreak lives in the desktop: it needs the session's display and its session bus.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no desktop session here (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
  echo "run: RepBreak is installed in $prefix; start $prefix/bin/repbreak from a terminal inside your desktop session" >&2
  exit 1
fi
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && [ -S "${XDG_RUNTIME_DIR:-/run/user/$(id -u)}/bus" ]; then
  export DBUS_SESSION_BUS_ADDRESS="unix:path=${XDG_RUNTIME_DIR:-/run/user/$(id -u)}/bus"
fi
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  echo "run: no session bus found; LoadScout and notifications need one (log in to a desktop session)." >&2
  exit 1
fi

# The session bus finds LoadScout in $XDG_DATA_DIRS/dbus-1/services; ~/.local/share is searched by
# default, another prefix has to be added to XDG_DATA_DIRS of the session itself.
case ":${XDG_DATA_DIRS:-/usr/local/share:/usr/share}:$HOME/.local/share:" in
  *":$prefix/share:"*) ;;
  *) echo "run: note: add $prefix/share to XDG_DATA_DIRS of your session so the bus can start LoadScout" >&2 ;;
esac
if [ -n "${WAYLAND_DISPLAY:-}" ] && [ -z "${DISPLAY:-}" ]; then
  echo "run: note: on Wayland without XWayland, RepBreak sees typing only through /dev/input (the input group)" >&2
fi
echo "run: starting $prefix/bin/repbreak (Ctrl+C ends it)"
exec "$prefix/bin/repbreak"
