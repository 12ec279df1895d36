#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer + UndefinedBehaviorSanitizer) in build/fuzz
# and runs each for the given seconds (default 30) on a copy of its committed corpus, so a run never
# changes the tree. Extra arguments go to every fuzzer (say -runs=10000000 -jobs=4 -workers=4).
# A finding stops the script; its reproducer and the log are left in build/fuzz/findings/<target>/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$top/build/fuzz}
seconds=${1:-30}
shift || true
targets=(fuzz_desktop_entry fuzz_loadscout_parser fuzz_proc_stat)

# GCC's -Wshadow=local has no clang spelling; every other warning still stops the build.
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS=-Wno-unknown-warning-option -DREPBREAK_WERROR=ON -DREPBREAK_FUZZ=ON \
  -DREPBREAK_SANITIZE=address,undefined -DREPBREAK_BUILD_TESTS=OFF -DREPBREAK_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --parallel --target "${targets[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  findings="$build/findings/$target"
  rm -rf "$corpus" "$findings"
  mkdir -p "$corpus" "$findings"
  cp "$top/fuzz/corpus/$target/"* "$corpus/"
  echo "fuzz: $target for ${seconds}s"
  if ! (cd "$findings" && "$build/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
    -dict="$top/fuzz/$target.dict" -artifact_prefix="$findings/" "$@" "$corpus" >"$findings/fuzz.log" 2>&1); then
    tail -n 60 "$findings/fuzz.log" >&2
    echo "fuzz: $target failed; log and reproducer in $findings" >&2
    exit 1
  fi
  grep -hE 'INITED|DONE|^stat::' "$findings"/fuzz*.log || true
done
