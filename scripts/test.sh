#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors, and runs every test. Needs no display:
# the tests start their own X server, session bus and notification daemon where they need one.
#
#   scripts/test.sh          the suite (with the toolkit guard), the format and clang-tidy checks, the
#                            suite again under AddressSanitizer and UndefinedBehaviorSanitizer, the unit
#                            and integration tests under clang's UndefinedBehaviorSanitizer, then 30 s
#                            of each fuzz target
#   scripts/test.sh --tsan   the unit, integration (service connection, bus, X11) and view tests under
#                            ThreadSanitizer
#   scripts/test.sh --quick  the plain build, the unit tests, clang-format over the C++ files changed since the
#                            last commit (or since QUICK_BASE, a commit, when set), clang-tidy over the units
#                            whose inputs changed since they last passed
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# The folders that hold the tree's C++: a build folder anywhere else (cmake -B b, say) is never checked.
source_dirs=(base platform RepBreak RepBreakHook LoadScout interface tests bench fuzz)
source_pattern="^$top/($(IFS='|'; echo "${source_dirs[*]}"))/"
build=${BUILD_DIR:-$top/build/test}
asan_build=${ASAN_BUILD_DIR:-$top/build/asan}
tsan_build=${TSAN_BUILD_DIR:-$top/build/tsan}
ubsan_build=${UBSAN_BUILD_DIR:-$top/build/ubsan}
mode=all
case "${1:-}" in
  "") ;;
  --tsan) mode=tsan ;;
  --quick) mode=quick ;;
  *) echo "usage: $0 [--tsan | --quick]" >&2; exit 2 ;;
esac

"$top/scripts/install-deps.sh"
# shellcheck source=compiler-cache.sh
source "$top/scripts/compiler-cache.sh"

# Each stage says how long it took, so that a slow run shows where its time went.
timed() {  # stage-name command...
  local name=$1 start=$SECONDS status=0; shift
  "$@" || status=$?
  echo "test.sh: $name took $((SECONDS - start)) s" >&2
  [ $status -eq 0 ] || echo "test.sh: $name failed" >>"$summary"
  return $status
}

# What failed, said again at the end of the run: a long log's tail then names it.
summary=$(mktemp)
trap 'rm -f "$summary"' EXIT
run_ctest() {  # build-dir ctest-options...
  local dir=$1 status=0; shift
  (cd "$dir" && ctest --output-on-failure --parallel "$(nproc)" --timeout 300 "$@") | tee "$dir/ctest.log" ||
    status=1
  if [ $status -ne 0 ]; then
    { echo "in $dir:"; sed -n '/^The following tests FAILED:/,$p' "$dir/ctest.log"; } >>"$summary"
  fi
  return $status
}

# The stages run as `stage || status=1`, where bash ignores `set -e`: each step checks its own result.
configure_and_build() {  # build-dir cmake-options...
  local dir=$1; shift
  cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DREPBREAK_WERROR=ON \
    "${compiler_cache_options[@]}" "$@" &&
    cmake --build "$dir" --parallel
}

# A sanitizer report from any process of the run (a test, or a service or application it started) goes
# to a file of its own under the build tree; any such file fails the run.
sanitizer_reports() {  # build-dir
  local logs=$1/sanitizer-reports
  if compgen -G "$logs/*" >/dev/null; then
    echo "sanitizer reports in $logs:" >&2
    cat "$logs"/* >&2
    return 1
  fi
}
reset_sanitizer_reports() {  # build-dir
  rm -rf "$1/sanitizer-reports" && mkdir -p "$1/sanitizer-reports"
}

# Sanitizer builds: -O1 and line tables only, which halves their compile time and still gives every
# report its file and line.
sanitizer_flags=(-DREPBREAK_BUILD_BENCHMARKS=OFF "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG")

plain_suite() {
  timed "the plain build" configure_and_build "$build" || return 1
  run_ctest "$build"
}

# Formatting (.clang-format) of every C++ file in the tree, and the static checks (.clang-tidy, over the plain
# build's compile database) of each file whose inputs changed since it last passed; any finding fails.
style_checks() {
  local files
  mapfile -t files < <(cd "$top" && { git ls-files -- "${source_dirs[@]}" &&
    git ls-files --others --exclude-standard -- "${source_dirs[@]}"; } | grep -E '\.(cpp|h)$' | sort -u |
    while read -r file; do [ -f "$file" ] && echo "$top/$file"; done)
  clang-format --dry-run --Werror "${files[@]}" || return 1
  "$top/scripts/clang-tidy-changed.py" "$build" "$top" "$source_pattern"
}

# The fault-injection run (label faults) stays in the plain stage: it alone would add minutes here.
asan_suite() {
  timed "the sanitized build" configure_and_build "$asan_build" -DREPBREAK_SANITIZE=address,undefined \
    "${sanitizer_flags[@]}" || return 1
  reset_sanitizer_reports "$asan_build" || return 1
  local reports=$asan_build/sanitizer-reports
  local status=0
  # libcanberra's ALSA driver leaves ALSA's global configuration allocated and is unloaded at exit, so the
  # leak checker can name no module to suppress: the sanitized runs play their sounds to the null driver.
  CANBERRA_DRIVER=null \
    ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:check_initialization_order=1:log_path=$reports/asan" \
    UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan" \
    run_ctest "$asan_build" -L '^(unit|integration|ui|e2e|long)$' || status=1
  sanitizer_reports "$asan_build" || status=1
  return $status
}

# clang's UndefinedBehaviorSanitizer, with what GCC's lacks: a floating-point value cast to an integer
# that cannot hold it (float-cast-overflow, which GCC leaves out of "undefined") and an implicit
# conversion that cuts an integer. The unit and integration tests only: they reach the domain's
# arithmetic and the adapters, and a third build of the whole desktop's runs would cost minutes more.
ubsan_suite() {
  # GCC's -Wshadow=local has no clang spelling; every other warning still stops the build.
  CC=clang CXX=clang++ timed "the clang UBSan build" configure_and_build "$ubsan_build" \
    -DCMAKE_C_FLAGS=-Wno-unknown-warning-option -DCMAKE_CXX_FLAGS=-Wno-unknown-warning-option \
    -DREPBREAK_SANITIZE=undefined,float-cast-overflow,implicit-integer-truncation "${sanitizer_flags[@]}" ||
    return 1
  reset_sanitizer_reports "$ubsan_build" || return 1
  local status=0
  UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$ubsan_build/sanitizer-reports/ubsan" \
    run_ctest "$ubsan_build" -L '^(unit|integration)$' || status=1
  sanitizer_reports "$ubsan_build" || status=1
  return $status
}

tsan_suite() {
  configure_and_build "$tsan_build" -DREPBREAK_SANITIZE=thread "${sanitizer_flags[@]}" || return 1
  reset_sanitizer_reports "$tsan_build" || return 1
  local status=0
  # Left out: e2e (the installed application on a whole desktop, whose threads are all Qt's), long (one
  # thread in virtual time), and the count of LoadScout's threads, which the sanitizer's own background
  # thread raises by one. Qt and libdbus are not built with the sanitizer: see tsan.supp.
  TSAN_OPTIONS="halt_on_error=0:second_deadlock_stack=1:suppressions=$top/scripts/sanitizers/tsan.supp:log_path=$tsan_build/sanitizer-reports/tsan" \
    run_ctest "$tsan_build" -L '^(unit|integration|ui)$' \
      -E 'LoadScoutBusTest.ManyClientsAtOnceShareABoundedSetOfWorkersAndAreAllAnswered' || status=1
  sanitizer_reports "$tsan_build" || status=1
  return $status
}

# The C++ files that differ from QUICK_BASE (default: the last commit), untracked ones included.
changed_cpp_files() {
  (cd "$top" && { git diff --name-only "${QUICK_BASE:-HEAD}" -- "${source_dirs[@]}" &&
    git ls-files --others --exclude-standard -- "${source_dirs[@]}"; } |
    grep -E '\.(cpp|h)$' | sort -u | while read -r file; do [ -f "$file" ] && echo "$top/$file"; done)
}

quick_suite() {
  timed "the plain build" configure_and_build "$build" || return 1
  run_ctest "$build" -L '^unit$' || return 1
  # clang-tidy's pass cache already limits it to the units whose inputs changed.
  local files
  mapfile -t files < <(changed_cpp_files)
  if [ ${#files[@]} -gt 0 ]; then
    clang-format --dry-run --Werror "${files[@]}" || return 1
  fi
  "$top/scripts/clang-tidy-changed.py" "$build" "$top" "$source_pattern"
}

if [ "$mode" = tsan ]; then
  tsan_suite
  exit
fi
if [ "$mode" = quick ]; then
  timed "the quick run" quick_suite
  exit
fi

# Every stage runs, so one failure does not hide what the others would find.
status=0
# The newer compositors the Wayland label also runs (GNOME Shell 48, KWin 6, sway 1.10), built once; their
# runs fail, saying so, where it cannot be built.
timed "the Debian 13 root" "$top/scripts/debian13-root.sh" || status=1
timed "the plain suite" plain_suite || status=1
timed "the style checks" style_checks || status=1
timed "the sanitized suite" asan_suite || status=1
timed "the clang UBSan suite" ubsan_suite || status=1
timed "the fuzz targets" "$top/scripts/fuzz.sh" 30 || status=1
if [ -s "$summary" ]; then
  echo "test.sh: what failed:" >&2
  cat "$summary" >&2
fi
exit $status
