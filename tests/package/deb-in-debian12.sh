#!/usr/bin/env bash
# The Debian package as a user meets it: built from this tree by scripts/package.sh (lintian and
# appstreamcli pass), installed with `apt-get install ./repbreak_*.deb` into a clean Debian 12 root,
# `repbreak --version` run there, then `apt-get remove`, after which /usr holds exactly what it held before.
# The root is Debian 12 (mmdebstrap) with the package's Depends and Recommends, resolved by apt as for
# the package itself; its tarball is kept in ~/.cache/repbreak/debian-roots, keyed by those fields.
# Usage: deb-in-debian12.sh <build-dir> <source-dir> [package]   (a package given is tested instead)
set -uo pipefail
build=$(cd "$1" && pwd)
top=$(cd "$2" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
[[ $(id -u) == 0 ]] || fail "needs root: mmdebstrap, chroot and mounts"
for tool in mmdebstrap unshare dpkg-deb sha256sum; do
  command -v $tool >/dev/null || fail "$tool is missing (see scripts/packages/package.txt)"
done
work=$(mktemp -d /tmp/deb-in-debian12.XXXXXX)
trap 'rm -rf "$work"' EXIT

if [[ -n ${3:-} ]]; then
  deb=$(realpath "$3")
else
  deb=$("$top/scripts/package.sh" --prebuilt "$build" --output "$work") || fail "scripts/package.sh failed"
fi
[[ -f $deb ]] || fail "scripts/package.sh printed no package: $deb"
version=$(dpkg-deb -f "$deb" Version)
[[ $(basename "$deb") == "repbreak_${version}_$(dpkg --print-architecture).deb" ]] || fail "package named $(basename "$deb")"
# The screenshot the metainfo names is the one kept in the tree, of the size the metainfo says.
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/metainfo/dev.repbreak.RepBreak.metainfo.xml >"$work/metainfo.xml" ||
  fail "no metainfo in the package"
python3 - "$work/metainfo.xml" "$top/packaging/metainfo/screenshots" <<'PY' || fail "the metainfo's screenshot is not the tree's"
import os, re, struct, sys
image = re.search(r'<image type="source" width="(\d+)" height="(\d+)">https://[^<]+/([^/<]+\.png)</image>', open(sys.argv[1]).read())
with open(os.path.join(sys.argv[2], image.group(3)), "rb") as png:
    width, height = struct.unpack(">II", png.read(24)[16:24])
sys.exit((width, height) != (int(image.group(1)), int(image.group(2))))
PY
needs=$(dpkg-deb -f "$deb" Depends)
recommends=$(dpkg-deb -f "$deb" Recommends)
[[ -n $recommends ]] && needs="$needs, $recommends"

# The base root: the suites a Debian 12 system has, and what apt picks to satisfy the package's fields.
mirrors=("deb http://deb.debian.org/debian bookworm main" "deb http://deb.debian.org/debian bookworm-updates main"
  "deb http://deb.debian.org/debian-security bookworm-security main")
cache=${XDG_CACHE_HOME:-$HOME/.cache}/repbreak/debian-roots
key=$(printf '%s\n' "${mirrors[@]}" "variant=apt" "$needs" | sha256sum | cut -c1-16)
tarball=$cache/bookworm-$key.tar
if [[ ! -s $tarball ]]; then
  mkdir -p "$cache"
  echo "deb-in-debian12: making the Debian 12 root (cached as $tarball)"
  satisfy="chroot \"\$1\" apt-get satisfy -y '$needs'"
  mmdebstrap --quiet --variant=apt --format=tar --customize-hook="$satisfy" bookworm "$tarball.$$" "${mirrors[@]}" \
    >"$work/mmdebstrap.log" 2>&1 || { tail -n 30 "$work/mmdebstrap.log" >&2; rm -f "$tarball.$$"; fail "could not make the Debian 12 root"; }
  mv "$tarball.$$" "$tarball"
  # Roots for other fields are of no more use, nor what a run stopped half-way left.
  find "$cache" -maxdepth 1 \( -name 'bookworm-*.tar' ! -name "$(basename "$tarball")" -o -name 'bookworm-*.tar.*' \) \
    -mmin +60 -delete
fi
root=$work/root
mkdir "$root" && tar -xf "$tarball" -C "$root" || fail "could not unpack $tarball"
grep -q '^VERSION_ID="12"' "$root/etc/os-release" || fail "the root is no Debian 12: $(cat "$root/etc/os-release")"

# A command in the root, with its own /proc and the host's /dev, both gone with the namespace.
in_root() {
  unshare --mount --pid --fork --kill-child -- sh -c \
    'mount --rbind /dev "$0/dev" && mount -t proc proc "$0/proc" && exec chroot "$0" "$@"' "$root" \
    env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"
}
usr_files() { in_root find /usr -xdev | sort; }

usr_files >"$work/usr-before" || fail "cannot list /usr of the root"
cp "$deb" "$root/tmp/"
in_root apt-get install -y "/tmp/$(basename "$deb")" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "apt-get install ./$(basename "$deb") failed"; }
grep -q '^0 upgraded, 1 newly installed' "$work/install.log" ||
  { cat "$work/install.log" >&2; fail "apt-get installed more than the package: its dependencies differ from the root's"; }
echo "deb-in-debian12: installed $(basename "$deb") into a clean Debian 12 root"

# Everything of the application is in it, and under /usr only.
in_root dpkg -L repbreak >"$work/files" || fail "dpkg knows no repbreak"
for file in /usr/bin/repbreak /usr/bin/repbreak-hook /usr/libexec/repbreak/loadscout /usr/share/dbus-1/services/dev.repbreak.RepBreak.LoadScout.service \
  /usr/share/applications/dev.repbreak.RepBreak.desktop /usr/share/icons/hicolor/scalable/apps/dev.repbreak.RepBreak.svg \
  /usr/share/metainfo/dev.repbreak.RepBreak.metainfo.xml /usr/share/repbreak/help/input-access.html \
  /usr/share/repbreak/translations/repbreak_de.qm /usr/share/gnome-shell/extensions/front-window@repbreak.dev/extension.js \
  /usr/share/doc/repbreak/copyright /usr/share/man/man1/repbreak.1.gz; do
  grep -qxF "$file" "$work/files" || fail "the package lacks $file"
done
outside=$(grep -v -e '^/\.$' -e '^/usr$' -e '^/usr/' "$work/files")
[[ -z $outside ]] || fail "the package installs outside /usr: $outside"

version_line=$(in_root repbreak --version 2>&1) || fail "repbreak --version failed in the root: $version_line"
[[ $version_line == "Rep-Break $version" ]] || fail "repbreak --version printed: $version_line"
echo "deb-in-debian12: repbreak --version printed: $version_line"
# The bus starts LoadScout from the path its service file names: there, and every library it needs found.
exec_line=$(grep '^Exec=' "$root/usr/share/dbus-1/services/dev.repbreak.RepBreak.LoadScout.service")
[[ $exec_line == "Exec=/usr/libexec/repbreak/loadscout" ]] || fail "the bus service file says $exec_line"
desktop_exec=$(grep -m1 '^Exec=' "$root/usr/share/applications/dev.repbreak.RepBreak.desktop")
[[ $desktop_exec == "Exec=/usr/bin/repbreak" ]] || fail "the desktop entry says $desktop_exec"
libraries=$(in_root ldd /usr/libexec/repbreak/loadscout 2>&1) || fail "ldd loadscout: $libraries"
! grep -q 'not found' <<<"$libraries" || fail "LoadScout's libraries are missing in the root: $libraries"

in_root apt-get remove -y repbreak >"$work/remove.log" 2>&1 || { cat "$work/remove.log" >&2; fail "apt-get remove repbreak failed"; }
usr_files >"$work/usr-after" || fail "cannot list /usr of the root"
left=$(diff "$work/usr-before" "$work/usr-after")
[[ -z $left ]] || fail "apt-get remove left this in /usr: $left"
# dpkg forgets a removed package that has no configuration files.
if in_root dpkg-query -W -f='${db:Status-Status}\n' repbreak >"$work/status" 2>&1; then
  grep -qx -e not-installed -e config-files "$work/status" || fail "after apt-get remove, repbreak is $(cat "$work/status")"
fi
echo "deb-in-debian12: apt-get remove repbreak left nothing in /usr; passed"
