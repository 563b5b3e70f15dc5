#!/usr/bin/env bash
# Times the stages of the test command (scripts/run-tests.sh) and prints one table: minutes per
# stage, the lines of code it compiles, and minutes per 1,000 lines.
# Usage: scripts/time-tests.sh [--cold]
#   --cold  empty build trees (all of them) and no compiler cache, as on a fresh CI machine
# The test command's own output goes to build/time-tests.log.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = "--cold" ]; then
  # Every tree the test command builds (build/release is also the main job's).
  rm -rf build/asan build/tsan build/release build/win64 build/win32
  export CCACHE_DISABLE=1
  export QVK_CCACHE_DIR=/nonexistent
fi

# Lines of the product, the stand-ins, the tests, benchmarks and fuzz targets, and the build files.
lines=$(find . -path ./build -prune -o -path './.git' -prune -o -type f \
          \( -name '*.cpp' -o -name '*.h' -o -name '*.cmake' -o -name CMakeLists.txt \) -print0 \
        | xargs -0 cat | wc -l)

mkdir -p build
times=$(mktemp)
trap 'rm -f "$times"' EXIT
log=build/time-tests.log
start=$EPOCHREALTIME
status=0
QVK_STAGE_TIMES=$times scripts/run-tests.sh > "$log" 2>&1 || status=$?
end=$EPOCHREALTIME

printf "%-12s %8s %8s\n" stage seconds minutes
awk -v lines="$lines" -v start="$start" -v end="$end" -v cores="$(nproc)" '
  { printf "%-12s %8.1f %8.2f\n", $1, $2, $2 / 60 }
  END {
    total = end - start
    printf "%-12s %8.1f %8.2f\n", "total", total, total / 60
    printf "lines of code: %d, cores: %d, minutes per 1,000 lines: %.3f\n",
           lines, cores, total / 60 / (lines / 1000)
  }' "$times"
tail -n 1 "$log"
if [ "$status" -ne 0 ]; then
  echo "the test command failed (exit $status): see $log"
fi
exit "$status"
