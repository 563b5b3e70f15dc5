#!/usr/bin/env bash
# Runs the whole test suite: the ASan+UBSan build with every test, the ThreadSanitizer build with
# the concurrency tests, and a short run of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
summary=$(mktemp)
trap 'rm -f "$summary"' EXIT

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQVK_WERROR=ON \
      -DQVK_SANITIZE=address,undefined -DQVK_BUILD_BENCH=ON
cmake --build build/asan -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/asan --output-on-failure -j "$jobs" --timeout 300 | tee -a "$summary"

cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQVK_WERROR=ON \
      -DQVK_SANITIZE=thread -DQVK_TSAN_SUBSET=ON
cmake --build build/tsan -j "$jobs"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build/tsan --output-on-failure -j "$jobs" --timeout 300 -L tsan | tee -a "$summary"

cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DQVK_SANITIZE=address,undefined -DQVK_BUILD_TESTS=OFF -DQVK_BUILD_FUZZ=ON
cmake --build build/fuzz -j "$jobs"
scripts/run-fuzzers.sh build/fuzz "${QVK_FUZZ_SECONDS:-60}"

# One closing line over both test runs (ctest has already failed the script on any failure).
awk '/tests passed, [0-9]+ tests failed out of/ { total += $NF; failed += $4 }
     END { printf "tests: %d passed, %d failed\n", total - failed, failed }' "$summary"
