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
# Every stage runs whatever failed before it. The closing line, "tests: <n> passed, <m> failed",
# counts every test of every ctest run, each fuzz target as one test, and a build that failed as
# one failed test (its tree's tests are then not run); the failed ones stand above it, one
# "failed:" line each. The script fails when any failed.
#
# Settings (environment):
#   QVK_FUZZ_BUDGET  seconds of fuzzing over all targets together, split evenly, at least 15 s
#                    per target (default 240); raise it for a longer run
#   QVK_TEST_JOBS    tests run at once by each Linux ctest run (default: twice the number of
#                    processors); the Windows tests gained nothing so and keep one per processor
#   QVK_CCACHE_DIR   compiler cache directory (default $CCACHE_DIR, else ~/.cache/ccache), used
#                    when ccache is installed and the directory exists; nothing depends on it
#   QVK_STAGE_TIMES  a file to which each stage appends "<stage> <seconds>" (time-tests.sh)
set -euo pipefail
cd "$(dirname "$0")/.."

fuzz_budget=${QVK_FUZZ_BUDGET:-240}
jobs=$(nproc)
# Tests run twice as many at once as there are processors: much of a test's time is spent waiting
# (on the disk, where every answer's state is written through first; on the event thread; on a
# server process it started), and on two cores the three Linux test runs took 14% (ASan), 31%
# (gcc) and 39% (TSan) less time so than one test per processor. The Windows tests took as long
# either way under their one wine server.
test_jobs=${QVK_TEST_JOBS:-$((jobs * 2))}

# Every stage runs whatever failed before it. A test run that fails is noted and the script goes
# on, so that every tree is tested and the closing line counts every failure; the script fails at
# its end. The summary file gathers ctest's summaries and lists of failed tests; the counted file
# gathers what the script counts itself: "count: <passed> <failed>" and "failed: <what>" lines.
tests_failed=0
summary=$(mktemp)
counted=$(mktemp)
trap 'rm -f "$summary" "$counted"' EXIT

# Counts one failed test named $1: a build that failed (its tests are left out), or a stage that
# gave no ctest summary.
count_failure() {
  tests_failed=1
  echo "count: 0 1" >> "$counted"
  echo "failed: $1" >> "$counted"
}

# Runs "$@" as the stage named $1 and notes its wall time; returns the stage's status.
stage() {
  local name=$1 start=$EPOCHREALTIME status=0
  shift
  "$@" || status=$?
  if [ -n "${QVK_STAGE_TIMES:-}" ]; then
    awk -v n="$name" -v s="$start" -v e="$EPOCHREALTIME" 'BEGIN { printf "%s %.1f\n", n, e - s }' \
      >> "$QVK_STAGE_TIMES"
  fi
  return "$status"
}

# Runs the build stage $1 ("$@" as for stage); when it fails, counts it as one failed test and
# returns non-zero, so that its tree's tests are left out.
build_stage() {
  local name=$1
  stage "$@" && return 0
  echo "stage $name failed: the tests of its tree are not run"
  count_failure "$name (the build failed; its tests were not run)"
  return 1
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
        -DCMAKE_C_COMPILER_LAUNCHER="$launcher" -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" "$@" &&
    cmake --build "$dir" -j "$jobs" --target "$target"
}

# Runs ctest; a run that ends without its summary line (no tests found, ctest itself failed) counts
# as one failed test named after the tree.
run_ctest() {
  local log
  log=$(mktemp)
  ctest "$@" --output-on-failure -j "$test_jobs" --timeout 300 | tee "$log" || tests_failed=1
  cat "$log" >> "$summary"
  grep -q 'tests passed, [0-9]* tests failed out of' "$log" || count_failure "ctest $* (no summary)"
  rm -f "$log"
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
        -DCMAKE_C_COMPILER_LAUNCHER="$launcher" -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" &&
    cmake --build build/release -j "$jobs" --target qvk_tests
}

run_release_tests() {
  run_ctest --test-dir build/release
}

# The fuzz targets of the ASan tree (scripts/run-fuzzers.sh): each target counts as one test,
# passed or failed, and a failed one is named among the failed tests. A stage that failed without
# naming a target counts as one failed test.
run_fuzzers() {
  local log status=0 passed failed name
  log=$(mktemp)
  scripts/run-fuzzers.sh build/asan "$fuzz_budget" "$jobs" 2>&1 | tee "$log" || status=$?
  passed=$(grep -c '^fuzzed [^ ]*: ' "$log" || true)
  failed=0
  while read -r name; do
    failed=$((failed + 1))
    echo "failed: fuzz target $name" >> "$counted"
  done < <(sed -n 's/^fuzz target \([^ ]*\) failed .*/\1/p' "$log")
  echo "count: $passed $failed" >> "$counted"
  [ "$failed" -eq 0 ] || tests_failed=1
  if [ "$status" -ne 0 ] && [ "$failed" -eq 0 ]; then
    count_failure "fuzz (scripts/run-fuzzers.sh exit $status)"
  fi
  rm -f "$log"
}

stage deps scripts/install-deps.sh || count_failure "deps (scripts/install-deps.sh)"
if build_stage asan-build build_tree build/asan all -DQVK_SANITIZE=address,undefined \
      -DQVK_BUILD_BENCH=ON -DQVK_BUILD_FUZZ=ON; then
  stage asan-tests run_asan_tests
  stage fuzz run_fuzzers
fi
# Only the concurrency tests and what they link: libraries no such test uses are not compiled.
if build_stage tsan-build build_tree build/tsan qvk_tests -DQVK_SANITIZE=thread -DQVK_TSAN_SUBSET=ON; then
  stage tsan-tests run_tsan_tests
fi
if build_stage gcc-build build_release_tests; then
  stage gcc-tests run_release_tests
fi

# The Windows trees: the script installs its own packages, builds both trees and runs the Windows
# tests under its own wine server; its ctest summary is counted like the others. A build that
# fails counts as one failed test, so the closing line cannot read as all passed.
run_windows_tests() {
  local log
  log=$(mktemp)
  if ! QVK_JOBS=$jobs scripts/run-windows-tests.sh 2>&1 | tee "$log"; then
    tests_failed=1
    grep -q 'tests passed, [0-9]* tests failed out of' "$log" ||
      count_failure "windows (scripts/run-windows-tests.sh gave no test summary)"
  fi
  grep 'tests passed, [0-9]* tests failed out of' "$log" >> "$summary" || true
  sed -n '/^The following tests FAILED:/,/^[^[:space:]]/p' "$log" | grep '^[[:space:]]' |
    sed 's/^/windows: /' >> "$summary" || true
  rm -f "$log"
}
stage windows run_windows_tests

# The tests that failed, each run's list again, so that they stand next to the closing line; then
# one closing line over every test run, whether they passed or not.
awk 'FILENAME == counted {
       if (/^count: /) { total += $2 + $3; failed += $3 }
       else if (/^failed: /) print
       next
     }
     /^The following tests FAILED:/ { listing = 1; next }
     listing && /^[[:space:]]/ { print "failed:" $0; next }
     /^windows: / { print "failed: windows" substr($0, 9); next }
     { listing = 0 }
     /tests passed, [0-9]+ tests failed out of/ { total += $NF; failed += $4 }
     END { printf "tests: %d passed, %d failed\n", total - failed, failed }' \
  counted="$counted" "$summary" "$counted"
exit "$tests_failed"
