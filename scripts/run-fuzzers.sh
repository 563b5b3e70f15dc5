#!/usr/bin/env bash
# Runs every fuzz target of a build, each from its seed corpus, within one budget of fuzzing
# seconds over all targets: the budget is split evenly, each target gets at least 15 s, and as
# many targets run at once as there are cores (so the stage takes about budget / cores).
# Usage: run-fuzzers.sh <build dir> <budget seconds> [parallel runs]
# Fails when a target fails or when the build has no target at all.
#
# Each target's run is replayable: its libFuzzer -seed is taken from the commit checked out (its
# hash with the target's name; the name alone outside a git checkout) and printed. A target that
# fails prints, after the end of its log, each input it wrote (crash, timeout, out-of-memory,
# leak) in hex and the one command that replays it in a checkout whose ASan tree is built. One
# line per target: "fuzzed <name>: ..." or "fuzz target <name> failed ...".
set -euo pipefail
build=$1
budget=$2
parallel=${3:-$(nproc)}
root=$(cd "$(dirname "$0")/.." && pwd)
min_seconds=15
# The options of every run, and of the replay of what one found.
fuzz_options=(-timeout=10 -rss_limit_mb=2048)

mapfile -t targets < <(find "$build/fuzz" -type f -name '*_fuzzer' -perm -u+x 2>/dev/null | sort)
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz target found under $build/fuzz" >&2
  exit 1
fi
seconds=$((budget / ${#targets[@]}))
[ "$seconds" -ge "$min_seconds" ] || seconds=$min_seconds
commit=$(git -C "$root" rev-parse HEAD 2>/dev/null || true)
echo "fuzzing ${#targets[@]} targets for ${seconds}s each, $parallel at a time," \
     "seeds from commit ${commit:-(none: not a git checkout)}"

# The seed of a target's run: 31 bits of the SHA-256 of the commit and the target's name, never 0
# (which libFuzzer takes as "pick one").
seed_of() {
  local hash
  hash=$(printf '%s %s' "$commit" "$1" | sha256sum | cut -c1-8)
  echo $(( (16#$hash & 0x7fffffff) | 1 ))
}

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

# Runs one target into $scratch/<name>.{corpus,artifacts,log,rc}. The corpus starts from the seeds.
fuzz_one() {
  local target=$1 name seeds work log seed
  name=$(basename "$target")
  seeds=$(find "$root/fuzz" -type d -name "${name%_fuzzer}_seeds" | head -n 1)
  work=$scratch/$name.corpus
  log=$scratch/$name.log
  seed=$(seed_of "$name")
  mkdir -p "$work" "$scratch/$name.artifacts"
  if [ -n "$seeds" ]; then cp -r "$seeds"/. "$work"/; fi
  echo "fuzzing $name with -seed=$seed"
  local rc=0
  "$target" -seed="$seed" -max_total_time="$seconds" "${fuzz_options[@]}" -print_final_stats=1 \
    -artifact_prefix="$scratch/$name.artifacts/" "$work" > "$log" 2>&1 || rc=$?
  echo "$rc" > "$scratch/$name.rc"
}

# Prints each input a failed target wrote, in hex, and the command that replays it.
print_findings() {
  local target=$1 name=$2 file hex escaped path found=0
  path=${target#"$root"/}
  for file in "$scratch/$name.artifacts"/*; do
    [ -f "$file" ] || continue
    found=1
    hex=$(od -An -v -tx1 "$file" | tr -d ' \n')
    escaped=$(printf '%s' "$hex" | sed 's/../\\x&/g')
    echo "finding of $name: $(basename "$file"), $(wc -c < "$file") bytes, in hex:"
    echo "$hex"
    echo "replay it in a checkout${commit:+ of $commit} with its ASan tree built (bash):"
    echo "  printf '$escaped' > $name.input && $path ${fuzz_options[*]} $name.input"
  done
  [ "$found" -eq 1 ] || echo "$name wrote no input; its run again: $path -seed=$(seed_of "$name")" \
    "-max_total_time=$seconds ${fuzz_options[*]} <a copy of fuzz/**/${name%_fuzzer}_seeds>"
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
    print_findings "$target" "$name"
    echo "fuzz target $name failed (exit $rc, -seed=$(seed_of "$name"))"
    failed=$((failed + 1))
    continue
  fi
  runs=$(grep -E '^stat::number_of_executed_units' "$scratch/$name.log" | awk '{print $2}')
  echo "fuzzed $name: ${runs:-?} runs in ${seconds}s, -seed=$(seed_of "$name")"
done
echo "fuzz targets run: ${#targets[@]}, failed: $failed"
[ "$failed" -eq 0 ]
