#!/usr/bin/env bash
# Shows that cmake/wine-run.sh, the Windows tests' emulator, runs a program's listing again only
# when it answered 1 with nothing on its standard output, at most three times in all, saying so on
# standard error, and passes on every other answer and every run of tests as it comes: its output,
# its status, the arguments and the prefix. A stand-in wine64 answers each call from a list.
# Usage: wine-run-test.sh <wine-run.sh>
set -euo pipefail
set -f  # the arguments of a row are split, never expanded
emulator=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAILED: $1"
  failures=$((failures + 1))
}

# The stand-in: call n answers line n of $FAKE_WINE/answers, "<status>|<output>" (printf's %b
# escapes), and notes the prefix, wine's trace setting and its arguments in $FAKE_WINE/seen.
mkdir -p "$work/wine"
cat > "$work/wine/wine64" <<'EOF'
#!/bin/sh
calls=$(cat "$FAKE_WINE/calls" 2>/dev/null || echo 0)
calls=$((calls + 1))
echo "$calls" > "$FAKE_WINE/calls"
echo "$WINEPREFIX|$WINEDEBUG|$*" >> "$FAKE_WINE/seen"
answer=$(sed -n "${calls}p" "$FAKE_WINE/answers")
printf '%b' "${answer#*|}"
exit "${answer%%|*}"
EOF
chmod +x "$work/wine/wine64"

list=--gtest_list_tests
# name | arguments | answers, one per call, separated by ";" | status | output | calls | notes on
# standard error
cases=(
  "a listing that answers 1 with no output is listed again|$list|1|;0|Suite.\\n  Case\\n|0|Suite.\n  Case|2|1"
  "a listing that keeps answering so ends after three tries with its answer|$list|1|;1|;1|;0|late\\n|1||3|2"
  "a listing with a filter is listed again with the same arguments|$list --gtest_filter=Suite.*|1|;0|Suite.\\n|0|Suite.|2|1"
  "a listing that answers 1 with output is passed on|$list|1|Suite.\\n|1|Suite.|1|0"
  "a listing that answers 2 with no output is passed on|$list|2|;0|Suite.\\n|2||1|0"
  "a listing that answers 0 with no output is passed on|$list|0|;0|Suite.\\n|0||1|0"
  "a run of tests that answers 1 with no output is not run again|--gtest_filter=Suite.Case|1|;0|passed\\n|1||1|0"
)

for row in "${cases[@]}"; do
  IFS='|' read -r name arguments rest <<< "$row"
  # The answers hold "|" themselves: the last four fields are counted from the end.
  IFS='|' read -r -a fields <<< "$rest"
  count=${#fields[@]}
  notes=${fields[count - 1]}
  calls=${fields[count - 2]}
  output=${fields[count - 3]}
  status=${fields[count - 4]}
  answers=$(IFS='|'; echo "${fields[*]:0:count-4}")
  case_dir="$work/case"
  rm -rf "$case_dir"
  mkdir -p "$case_dir"
  tr ';' '\n' <<< "$answers" > "$case_dir/answers"
  prefix="$case_dir/prefix"
  got_status=0
  got_output=$(FAKE_WINE="$case_dir" QVK_WINE_DIR="$work/wine" "$emulator" "$prefix" program.exe $arguments \
                 2> "$case_dir/stderr") || got_status=$?
  got_calls=$(cat "$case_dir/calls" 2>/dev/null || echo 0)
  got_notes=$(grep -c "^wine-run.sh: the listing of program.exe answered 1 with no output; listing it again" \
              "$case_dir/stderr" || true)
  expected_output=$(printf '%b' "$output")
  [ "$got_status" = "$status" ] || fail "$name: status $got_status, not $status"
  [ "$got_output" = "$expected_output" ] || fail "$name: output [$got_output], not [$expected_output]"
  [ "$got_calls" = "$calls" ] || fail "$name: wine64 called $got_calls times, not $calls"
  [ "$got_notes" = "$notes" ] || fail "$name: $got_notes notes on standard error, not $notes: $(cat "$case_dir/stderr")"
  [ -d "$prefix" ] || fail "$name: the prefix was not made"
  while IFS= read -r seen; do
    [ "$seen" = "$prefix|-all|program.exe $arguments" ] || fail "$name: wine64 was called as [$seen]"
  done < "$case_dir/seen"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "all ${#cases[@]} cases pass"
