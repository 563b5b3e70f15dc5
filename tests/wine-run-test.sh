#!/usr/bin/env bash
# Shows that cmake/wine-run.sh, the Windows tests' emulator, runs wine64 with the kernel's
# address-space randomisation off and passes on what it answered as it came: its output, its
# status, the arguments whole and the prefix. Where the kernel refuses to turn randomisation off
# (a stand-in setarch that fails as a refused personality does), it runs wine64 as it is and lists
# a program's cases again only when the listing answered 1 with nothing on its standard output, at
# most three times in all, saying so on standard error; every other answer and every run of tests
# is passed on there too. A stand-in wine64 answers each call from a list.
# Usage: wine-run-test.sh <wine-run.sh>
# Exits 77 when this kernel itself refuses (the rows of the refused case have run and passed).
set -euo pipefail
set -f  # the arguments of a row are split, never expanded
emulator=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
own_personality=$(cat /proc/self/personality)
no_randomisation=0x0040000  # ADDR_NO_RANDOMIZE

fail() {
  echo "FAILED: $1"
  failures=$((failures + 1))
}

# The stand-in: call n answers line n of $FAKE_WINE/answers, "<status>|<output>" (printf's %b
# escapes), and notes the prefix, wine's trace setting, the personality it runs with and each of
# its arguments in brackets in $FAKE_WINE/seen.
mkdir -p "$work/wine"
cat > "$work/wine/wine64" <<'EOF'
#!/bin/sh
calls=$(cat "$FAKE_WINE/calls" 2>/dev/null || echo 0)
calls=$((calls + 1))
echo "$calls" > "$FAKE_WINE/calls"
echo "$WINEPREFIX|$WINEDEBUG|$(cat /proc/self/personality)|$(printf '[%s]' "$@")" >> "$FAKE_WINE/seen"
answer=$(sed -n "${calls}p" "$FAKE_WINE/answers")
printf '%b' "${answer#*|}"
exit "${answer%%|*}"
EOF
chmod +x "$work/wine/wine64"

# A setarch whose personality call is refused, as in a container that filters it.
mkdir -p "$work/refusing"
cat > "$work/refusing/setarch" <<'EOF'
#!/bin/sh
echo "setarch: failed to set personality to x86_64: Operation not permitted" >&2
exit 1
EOF
chmod +x "$work/refusing/setarch"

list=--gtest_list_tests
# kernel (off: randomisation is turned off; refused) | name | arguments, separated by "," |
# answers, one per call, separated by ";" | status | output | calls | notes on standard error
cases=(
  "off|a listing is passed on as it came|$list|0|Suite.\\n  Case\\n|0|Suite.\n  Case|1|0"
  "off|a listing that answers 1 with no output is passed on, never listed again|$list|1|;0|Suite.\\n|1||1|0"
  "off|a run of tests that fails is passed on|--gtest_filter=Suite.Case|3|[  FAILED  ] Suite.Case\\n|3|[  FAILED  ] Suite.Case|1|0"
  "off|arguments with spaces and wildcards reach wine64 whole|--gtest_filter=Suite.*,--name=a  b c|0|ran\\n|0|ran|1|0"
  "refused|a listing that answers 1 with no output is listed again|$list|1|;0|Suite.\\n  Case\\n|0|Suite.\n  Case|2|1"
  "refused|a listing that keeps answering so ends after three tries with its answer|$list|1|;1|;1|;0|late\\n|1||3|2"
  "refused|a listing with a filter is listed again with the same arguments|$list,--gtest_filter=Suite.*|1|;0|Suite.\\n|0|Suite.|2|1"
  "refused|a listing that answers 1 with output is passed on|$list|1|Suite.\\n|1|Suite.|1|0"
  "refused|a listing that answers 2 with no output is passed on|$list|2|;0|Suite.\\n|2||1|0"
  "refused|a listing that answers 0 with no output is passed on|$list|0|;0|Suite.\\n|0||1|0"
  "refused|a run of tests that answers 1 with no output is not run again|--gtest_filter=Suite.Case|1|;0|passed\\n|1||1|0"
  "refused|arguments with spaces reach wine64 whole|--gtest_filter=Suite.*,--name=a  b c|0|ran\\n|0|ran|1|0"
)

# Where this kernel refuses the personality itself, only the refused case can be shown.
kernel_refuses=false
setarch -R true > /dev/null 2>&1 || kernel_refuses=true

ran=0
for row in "${cases[@]}"; do
  IFS='|' read -r kernel name argument_list rest <<< "$row"
  if [ "$kernel" = off ] && [ "$kernel_refuses" = true ]; then
    continue
  fi
  IFS=',' read -r -a arguments <<< "$argument_list"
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
  path=$PATH
  if [ "$kernel" = refused ]; then
    path="$work/refusing:$PATH"
  fi
  got_status=0
  got_output=$(PATH="$path" FAKE_WINE="$case_dir" QVK_WINE_DIR="$work/wine" \
                 "$emulator" "$prefix" program.exe "${arguments[@]}" 2> "$case_dir/stderr") || got_status=$?
  got_calls=$(cat "$case_dir/calls" 2>/dev/null || echo 0)
  got_notes=$(grep -c "^wine-run.sh: the listing of program.exe answered 1 with no output; listing it again" \
              "$case_dir/stderr" || true)
  expected_output=$(printf '%b' "$output")
  expected_arguments=$(printf '[%s]' program.exe "${arguments[@]}")
  [ "$got_status" = "$status" ] || fail "$name ($kernel): status $got_status, not $status"
  [ "$got_output" = "$expected_output" ] || fail "$name ($kernel): output [$got_output], not [$expected_output]"
  [ "$got_calls" = "$calls" ] || fail "$name ($kernel): wine64 called $got_calls times, not $calls"
  [ "$got_notes" = "$notes" ] ||
    fail "$name ($kernel): $got_notes notes on standard error, not $notes: $(cat "$case_dir/stderr")"
  [ -d "$prefix" ] || fail "$name ($kernel): the prefix was not made"
  while IFS='|' read -r seen_prefix seen_debug seen_personality seen_arguments; do
    [ "$seen_prefix|$seen_debug|$seen_arguments" = "$prefix|-all|$expected_arguments" ] ||
      fail "$name ($kernel): wine64 was called as [$seen_prefix|$seen_debug|$seen_arguments]"
    if [ "$kernel" = off ]; then
      (( 0x$seen_personality & no_randomisation )) ||
        fail "$name ($kernel): wine64 ran with randomisation on (personality $seen_personality)"
    else
      [ "$seen_personality" = "$own_personality" ] ||
        fail "$name ($kernel): wine64 ran with personality $seen_personality, not the caller's $own_personality"
    fi
  done < "$case_dir/seen"
  ran=$((ran + 1))
done

if [ "$failures" -ne 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "all $ran of ${#cases[@]} cases pass"
if [ "$kernel_refuses" = true ]; then
  echo "this kernel refuses to turn address-space randomisation off: the rows that need it were skipped"
  exit 77
fi
