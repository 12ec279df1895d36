#!/usr/bin/env bash
# Builds, once, the Debian 13 root whose compositors (GNOME Shell 48, KWin 6, sway 1.10) the Wayland tests
# run beside our Debian 12 build: a minimal debootstrap with those packages, about a minute and 1.3 GB.
# A root already complete is left as it is. Needs root (or sudo) and debootstrap.
# Usage: scripts/debian13-root.sh [folder]   (default $REPBREAK_DEBIAN13_ROOT, else /var/cache/repbreak/debian13)
set -euo pipefail
root=${1:-${REPBREAK_DEBIAN13_ROOT:-/var/cache/repbreak/debian13}}
packages="gnome-shell dbus-daemon xwayland sway foot kwin-wayland"
if [[ -e $root/.complete ]]; then
  echo "debian13-root: $root is ready"
  exit 0
fi
if [[ $(id -u) != 0 ]]; then
  command -v sudo >/dev/null || { echo "debian13-root: building $root needs root or sudo" >&2; exit 1; }
  exec sudo "$0" "$root"
fi
command -v debootstrap >/dev/null || { echo "debian13-root: debootstrap is missing (scripts/packages/wayland.txt)" >&2; exit 1; }
partial=$root.partial
rm -rf "$partial" && mkdir -p "$(dirname "$root")"
echo "debian13-root: building $root"
debootstrap --variant=minbase trixie "$partial" >"$partial.log" 2>&1 || { tail -20 "$partial.log" >&2; exit 1; }
cp /etc/resolv.conf "$partial/etc/resolv.conf"
# /proc and /dev are bound in a mount namespace of the install's own, so that nothing stays mounted.
unshare -m --propagation private sh -c 'mount --bind /proc "$1/proc" && mount --bind /dev "$1/dev" &&
  chroot "$1" sh -c "apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $2"' \
  sh "$partial" "$packages" >>"$partial.log" 2>&1 || { tail -20 "$partial.log" >&2; exit 1; }
# Without a seat folder GNOME Shell uses its own stand-in for logind, which the root does not run.
rm -rf "$partial/run/systemd/seats" "$partial"/var/cache/apt/archives/*.deb
touch "$partial/.complete"
mv "$partial" "$root" && rm -f "$partial.log"
echo "debian13-root: $root is ready"
