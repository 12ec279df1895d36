#!/usr/bin/env bash
# Builds the Debian package repbreak_<version>_<arch>.deb: a release build with Debian's hardening flags,
# installed into /usr by cpack (its Depends from dpkg-shlibdeps), then checked by lintian (an error fails)
# and its AppStream metainfo by appstreamcli. Prints the package's path last.
#
#   scripts/package.sh [--output DIR]                  builds in build/package, writes DIR (default build/)
#   scripts/package.sh --prebuilt BUILD [--output DIR] packages a tree already built, as the tests do
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build/package}
output=$top/build
prebuilt=no
usage() { echo "usage: $0 [--prebuilt BUILD_DIR] [--output DIR]" >&2; exit 2; }
while [ $# -gt 0 ]; do
  case "$1" in
    --prebuilt) [ $# -ge 2 ] || usage; build=$2; prebuilt=yes; shift 2 ;;
    --output) [ $# -ge 2 ] || usage; output=$2; shift 2 ;;
    *) usage ;;
  esac
done
say() { echo "package: $*" >&2; }

if [ $prebuilt = no ]; then
  "$top/scripts/install-deps.sh"
  # shellcheck source=compiler-cache.sh
  source "$top/scripts/compiler-cache.sh"
  cd "$top"
  eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
  export CXXFLAGS="$CPPFLAGS $CXXFLAGS" CFLAGS="$CPPFLAGS $CFLAGS"
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DREPBREAK_BUILD_TESTS=OFF \
    -DREPBREAK_BUILD_BENCHMARKS=OFF -DCMAKE_INSTALL_PREFIX=/usr "${compiler_cache_options[@]}"
  cmake --build "$build"
fi
for tool in cpack dpkg-shlibdeps lintian appstreamcli; do
  command -v $tool >/dev/null || { say "$tool is missing (see scripts/packages/package.txt)"; exit 1; }
done
[ -f "$build/CPackConfig.cmake" ] || { say "$build is no configured build tree"; exit 1; }

mkdir -p "$output"
output=$(cd "$output" && pwd)
stage=$(mktemp -d "$output/.package.XXXXXX")
trap 'rm -rf "$stage"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$stage" >"$stage/cpack.log" 2>&1 || { cat "$stage/cpack.log" >&2; exit 1; }
debs=("$stage"/repbreak_*.deb)
[ -f "${debs[0]}" ] && [ ${#debs[@]} -eq 1 ] || { cat "$stage/cpack.log" >&2; say "cpack made no single package"; exit 1; }
name=$(basename "${debs[0]}")

say "lintian $name"
status=0
lintian --fail-on error "${debs[0]}" >"$stage/lintian.log" 2>&1 || status=$?
grep -v '^running with root privileges' "$stage/lintian.log" >&2 || true
[ $status -eq 0 ] || { say "lintian found errors"; exit 1; }
dpkg-deb -x "${debs[0]}" "$stage/root"
metainfo=("$stage"/root/usr/share/metainfo/*.metainfo.xml)
[ -f "${metainfo[0]}" ] || { say "the package has no AppStream metainfo"; exit 1; }
say "appstreamcli validate $(basename "${metainfo[0]}")"
appstreamcli validate --no-net --explain "${metainfo[0]}" >&2 || { say "the metainfo is not valid"; exit 1; }

mv "${debs[0]}" "$output/$name"
say "built $output/$name"
echo "$output/$name"
