#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time, each from its seed corpus.
# Usage: run-fuzzers.sh <build dir> <seconds per target>
set -euo pipefail
build=$1
seconds=$2
root=$(cd "$(dirname "$0")/.." && pwd)
count=0
for target in $(find "$build/fuzz" -type f -name '*_fuzzer' -perm -u+x 2>/dev/null | sort); do
  name=$(basename "$target")
  seeds=$(find "$root/fuzz" -type d -name "${name%_fuzzer}_seeds" | head -n 1)
  work=$(mktemp -d)
  [ -n "$seeds" ] && cp -r "$seeds"/. "$work"/
  echo "fuzzing $name for ${seconds}s"
  log="$work.log"
  # The fuzzer's progress lines go to a file; a failure prints the whole of it.
  if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       "$work" > "$log" 2>&1; then
    tail -n 200 "$log"
    echo "fuzz target $name failed"
    exit 1
  fi
  grep -E '^(Done|stat::number_of_executed_units)' "$log" || true
  rm -rf "$work" "$log"
  count=$((count + 1))
done
echo "fuzz targets run: $count"
