#!/usr/bin/env bash
# Fails, naming them, when sources of the installed programs are newer than the programs the build tree
# holds: the runs of the installed application would otherwise test a stale binary.
#   built-is-current.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")

# The program's own sources and the project headers they include: Ninja knows them exactly; for other
# generators, every source in the program's folders.
sources_of() {  # target folder...
  local target=$1; shift
  if [[ -f $build/build.ninja ]]; then
    local inputs objects
    inputs=$(ninja -C "$build" -t inputs "$target")
    mapfile -t objects < <(grep '\.o$' <<<"$inputs")
    # Paths are relative to the build folder or absolute; system headers are left out before resolving.
    { grep -E '\.(cpp|h)$' <<<"$inputs" || true
      ninja -C "$build" -t deps "${objects[@]}" | sed -n 's/^ *//p'; } |
      grep -v '^/usr/' | sort -u | (cd "$build" && xargs -r realpath -m) | grep "^$source_dir/" | grep -v "^$build/" | sort -u
  else
    local folder
    for folder in "$@"; do
      find "$source_dir/$folder" -path "$source_dir/platform/testing" -prune -o \( -name '*.cpp' -o -name '*.h' \) -print
    done
  fi
}

stale=()
check() {  # target binary folder...
  local target=$1 binary=$2; shift 2
  if [[ ! -x $binary ]]; then
    stale+=("$binary (not built)")
    return
  fi
  while IFS= read -r file; do
    if [[ $file -nt $binary ]]; then
      stale+=("$file")
    fi
  done < <(sources_of "$target" "$@")
}
check RepBreak/repbreak "$build/RepBreak/repbreak" RepBreak platform interface
check LoadScout/loadscout "$build/LoadScout/loadscout" LoadScout interface
check RepBreakHook/repbreak-hook "$build/RepBreakHook/repbreak-hook" RepBreakHook RepBreak/agents interface
if [[ ${#stale[@]} -gt 0 ]]; then
  echo "the build in $build is older than its sources; build it first (cmake --build $build):" >&2
  printf '  %s\n' "${stale[@]:0:10}" >&2
  exit 1
fi
