#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer + UndefinedBehaviorSanitizer) in build/fuzz
# and runs each for the given seconds (default 30) on a copy of its committed corpus, so a run never
# changes the tree. Extra arguments go to every fuzzer (say -runs=10000000 -jobs=4 -workers=4).
# A finding fails the script; its reproducer and the log are left in build/fuzz/findings/<target>/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$top/build/fuzz}
seconds=${1:-30}
shift || true
targets=(fuzz_desktop_entry fuzz_loadscout_parser fuzz_proc_stat fuzz_agent_settings)
# shellcheck source=compiler-cache.sh
source "$top/scripts/compiler-cache.sh"

# GCC's -Wshadow=local has no clang spelling; every other warning still stops the build.
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS=-Wno-unknown-warning-option -DREPBREAK_WERROR=ON -DREPBREAK_FUZZ=ON \
  -DREPBREAK_SANITIZE=address,undefined -DREPBREAK_BUILD_TESTS=OFF -DREPBREAK_BUILD_BENCHMARKS=OFF "${compiler_cache_options[@]}" >/dev/null
cmake --build "$build" --parallel --target "${targets[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

fuzz_one() {  # target fuzzer-arguments...
  local target=$1 corpus="$build/corpus/$1" findings="$build/findings/$1"; shift
  rm -rf "$corpus" "$findings"
  mkdir -p "$corpus" "$findings"
  cp "$top/fuzz/corpus/$target/"* "$corpus/"
  (cd "$findings" && "$build/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
    -dict="$top/fuzz/$target.dict" -artifact_prefix="$findings/" "$@" "$corpus" >"$findings/fuzz.log" 2>&1)
}

# The targets run side by side: the time limit is wall time, so this takes one target's time.
declare -A running
for target in "${targets[@]}"; do
  echo "fuzz: $target for ${seconds}s"
  fuzz_one "$target" "$@" &
  running[$target]=$!
done
status=0
for target in "${targets[@]}"; do
  findings="$build/findings/$target"
  if ! wait "${running[$target]}"; then
    tail -n 60 "$findings/fuzz.log" >&2
    echo "fuzz: $target failed; log and reproducer in $findings" >&2
    status=1
  fi
  grep -hE 'INITED|DONE|^stat::' "$findings"/fuzz*.log || true
done
exit $status
