#!/usr/bin/env bash
# Runs every fuzz target of a build, each from its seed corpus, within one budget of fuzzing
# seconds over all targets: the budget is split evenly, each target gets at least 15 s, and as
# many targets run at once as there are cores (so the stage takes about budget / cores).
# Usage: run-fuzzers.sh <build dir> <budget seconds> [parallel runs]
# Fails when a target fails or when the build has no target at all.
set -euo pipefail
build=$1
budget=$2
parallel=${3:-$(nproc)}
root=$(cd "$(dirname "$0")/.." && pwd)
min_seconds=15

mapfile -t targets < <(find "$build/fuzz" -type f -name '*_fuzzer' -perm -u+x 2>/dev/null | sort)
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz target found under $build/fuzz" >&2
  exit 1
fi
seconds=$((budget / ${#targets[@]}))
[ "$seconds" -ge "$min_seconds" ] || seconds=$min_seconds
echo "fuzzing ${#targets[@]} targets for ${seconds}s each, $parallel at a time"

# Corpora and logs live here until the end, whatever way the script ends; an interrupted run
# stops its own fuzzers first.
scratch=$(mktemp -d)
cleanup() {
  local pids
  pids=$(jobs -p)
  if [ -n "$pids" ]; then
    kill $pids 2>/dev/null || true
    wait 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Runs one target into $scratch/<name>.{corpus,log,rc}. The corpus starts from the seeds.
fuzz_one() {
  local target=$1 name seeds work log
  name=$(basename "$target")
  seeds=$(find "$root/fuzz" -type d -name "${name%_fuzzer}_seeds" | head -n 1)
  work=$scratch/$name.corpus
  log=$scratch/$name.log
  mkdir -p "$work"
  if [ -n "$seeds" ]; then cp -r "$seeds"/. "$work"/; fi
  local rc=0
  "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    "$work" > "$log" 2>&1 || rc=$?
  echo "$rc" > "$scratch/$name.rc"
}

running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$parallel" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  fuzz_one "$target" &
  running=$((running + 1))
done
wait

failed=0
for target in "${targets[@]}"; do
  name=$(basename "$target")
  rc=$(cat "$scratch/$name.rc" 2>/dev/null || echo missing)
  if [ "$rc" != 0 ]; then
    # The fuzzer's progress lines went to a file; a failure prints the end of it.
    tail -n 200 "$scratch/$name.log" 2>/dev/null || true
    echo "fuzz target $name failed (exit $rc)"
    failed=$((failed + 1))
    continue
  fi
  runs=$(grep -E '^stat::number_of_executed_units' "$scratch/$name.log" | awk '{print $2}')
  echo "fuzzed $name: ${runs:-?} runs in ${seconds}s"
done
echo "fuzz targets run: ${#targets[@]}, failed: $failed"
[ "$failed" -eq 0 ]
