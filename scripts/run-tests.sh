#!/usr/bin/env bash
# Runs the whole test suite in three build trees:
#   build/asan     clang, AddressSanitizer + UndefinedBehaviorSanitizer: every test, the benchmarks
#                  (built, not run) and the fuzz targets, each fuzzed for its share of one fixed
#                  budget;
#   build/tsan     clang, ThreadSanitizer: the concurrency tests (label tsan);
#   build/release  the main job's own tree (scripts/build-and-run.sh): gcc, Release, no sanitizer,
#                  the compiler and flags the deliverables ship with. Every test once more, so that
#                  faults only optimised code shows are caught; the product's objects are the main
#                  job's, built once for both;
#   build/win64, build/win32  the Windows trees (scripts/run-windows-tests.sh): mingw-w64 cross
#                  builds for x86_64 and i686, the Windows tests run under wine64 (x86_64 only).
#
# Settings (environment):
#   QVK_FUZZ_BUDGET  seconds of fuzzing over all targets together, split evenly, at least 15 s
#                    per target (default 240); raise it for a longer run
#   QVK_CCACHE_DIR   compiler cache directory (default $CCACHE_DIR, else ~/.cache/ccache), used
#                    when ccache is installed and the directory exists; nothing depends on it
#   QVK_STAGE_TIMES  a file to which each stage appends "<stage> <seconds>" (time-tests.sh)
set -euo pipefail
cd "$(dirname "$0")/.."

fuzz_budget=${QVK_FUZZ_BUDGET:-240}
jobs=$(nproc)
summary=$(mktemp)
trap 'rm -f "$summary"' EXIT

# Runs "$@" as the stage named $1 and notes its wall time.
stage() {
  local name=$1 start=$EPOCHREALTIME
  shift
  "$@"
  if [ -n "${QVK_STAGE_TIMES:-}" ]; then
    awk -v n="$name" -v s="$start" -v e="$EPOCHREALTIME" 'BEGIN { printf "%s %.1f\n", n, e - s }' \
      >> "$QVK_STAGE_TIMES"
  fi
}

launcher=""
cache_dir=${QVK_CCACHE_DIR:-${CCACHE_DIR:-$HOME/.cache/ccache}}
if command -v ccache > /dev/null && [ -d "$cache_dir" ]; then
  launcher=ccache
  export CCACHE_DIR=$cache_dir
  # Lets ccache serve compiles that use the shared precompiled header.
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
fi

# Configures one tree and builds a target of it: build_tree <dir> <target> <cmake options>...
build_tree() {
  local dir=$1 target=$2
  shift 2
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQVK_WERROR=ON \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_C_COMPILER_LAUNCHER="$launcher" -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" "$@"
  cmake --build "$dir" -j "$jobs" --target "$target"
}

# A test run that fails is noted and the script goes on, so that every tree is tested and the
# closing line counts every failure; the script fails at its end.
tests_failed=0
run_ctest() {
  ctest "$@" --output-on-failure -j "$jobs" --timeout 300 | tee -a "$summary" || tests_failed=1
}

run_asan_tests() {
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_ctest --test-dir build/asan
}

run_tsan_tests() {
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 run_ctest --test-dir build/tsan -L tsan
}

# The main job's tree with the tests: the same configuration as scripts/build-and-run.sh but for
# the tests. They add their programs, and the libraries they test carry the test builds' checks:
# the platform layer the lock order checked at run time (QVK_LOCK_RANK_CHECK, env/LockRank.h), the
# storage library adapter a card command under a repository hold or inside a commit's delivery
# failed at once (QVK_CARD_FUNNEL_CHECK, vxk/adap/CardFunnel.h). So those libraries, and what links
# them, are compiled again here: the deliverables of this tree then carry the checks, which
# scripts/build-and-run.sh builds without.
build_release_tests() {
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQVK_WERROR=ON \
        -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ -DQVK_BUILD_TESTS=ON -DQVK_BUILD_BENCH=ON \
        -DCMAKE_C_COMPILER_LAUNCHER="$launcher" -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher"
  cmake --build build/release -j "$jobs" --target qvk_tests
}

run_release_tests() {
  run_ctest --test-dir build/release
}

stage deps scripts/install-deps.sh
stage asan-build build_tree build/asan all -DQVK_SANITIZE=address,undefined -DQVK_BUILD_BENCH=ON \
      -DQVK_BUILD_FUZZ=ON
stage asan-tests run_asan_tests
stage fuzz scripts/run-fuzzers.sh build/asan "$fuzz_budget" "$jobs"
# Only the concurrency tests and what they link: libraries no such test uses are not compiled.
stage tsan-build build_tree build/tsan qvk_tests -DQVK_SANITIZE=thread -DQVK_TSAN_SUBSET=ON
stage tsan-tests run_tsan_tests
stage gcc-build build_release_tests
stage gcc-tests run_release_tests

# The Windows trees: the script installs its own packages, builds both trees and runs the Windows
# tests under its own wine server; its ctest summary is counted like the others. A build that
# fails counts as one failed test, so the closing line cannot read as all passed.
run_windows_tests() {
  local log
  log=$(mktemp)
  if ! QVK_JOBS=$jobs scripts/run-windows-tests.sh 2>&1 | tee "$log"; then
    tests_failed=1
    grep -q 'tests passed, [0-9]* tests failed out of' "$log" ||
      echo "0% tests passed, 1 tests failed out of 1" >> "$summary"
  fi
  grep 'tests passed, [0-9]* tests failed out of' "$log" >> "$summary" || true
  sed -n '/^The following tests FAILED:/,/^[^[:space:]]/p' "$log" | grep '^[[:space:]]' |
    sed 's/^/windows: /' >> "$summary" || true
  rm -f "$log"
}
stage windows run_windows_tests

# The tests that failed, each run's list again, so that they stand next to the closing line; then
# one closing line over every test run, whether they passed or not.
awk '/^The following tests FAILED:/ { listing = 1; next }
     listing && /^[[:space:]]/ { print "failed:" $0; next }
     /^windows: / { print "failed: windows" substr($0, 9); next }
     { listing = 0 }
     /tests passed, [0-9]+ tests failed out of/ { total += $NF; failed += $4 }
     END { printf "tests: %d passed, %d failed\n", total - failed, failed }' "$summary"
exit "$tests_failed"
