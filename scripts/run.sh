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
  echo "run: $prefix/bin/repbreak was not installed; the application is not built yet" >&2
  exit 1
fi
echo "run: starting $prefix/bin/repbreak"
exec "$prefix/bin/repbreak"
