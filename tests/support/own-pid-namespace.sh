#!/bin/sh
# Runs a test as the only process tree of a PID namespace of its own, with its own /proc: the processes
# named claude it starts are the only ones it sees (ps, pgrep, LoadScout), whatever else runs on the
# machine, and every process it leaves behind dies with it. tini is process 1 there, so orphans are reaped.
# Root unshares directly; any other user through a user namespace mapped to root.
# Usage: own-pid-namespace.sh command [arguments...]
set -e
command -v tini >/dev/null || { echo "own-pid-namespace: tini is missing (see scripts/packages/base.txt)" >&2; exit 1; }
if [ "$(id -u)" -eq 0 ]; then
  exec unshare --pid --fork --kill-child --mount-proc -- tini -- "$@"
fi
if ! unshare --user --map-root-user --pid --fork --mount-proc true 2>/dev/null; then
  echo "own-pid-namespace: this kernel lets no unprivileged user make a PID namespace" \
    "(kernel.unprivileged_userns_clone=1 and user.max_user_namespaces > 0 are needed, or root)" >&2
  exit 1
fi
exec unshare --user --map-root-user --pid --fork --kill-child --mount-proc -- tini -- "$@"
