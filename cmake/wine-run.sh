#!/bin/sh
# Runs a Windows program under wine64: wine-run.sh <wine prefix> <program> [arguments...]
# The emulator of build/win64 (cmake/toolchain-mingw-x86_64.cmake). The prefix is the tree's own,
# never ~/.wine; no window is opened (no DISPLAY); wine's own traces are off; the .NET and HTML
# engines are not installed into a new prefix. Start a server for the prefix (wineserver -p) and
# wineboot before running many programs: without one each program waits for wine's services.
#
# wine64 runs with the kernel's address-space randomisation off (setarch -R, from util-linux,
# which every Debian has), and so does every program it starts. With it on, wine now and then
# ends a program with status 1 before it runs, printing nothing: the kernel places the loader's
# heap at random in the gigabyte above the loader (0x7d000000), and there it may cover the fixed
# address of the Windows shared user data page (0x7ffe0000), which this wine, built without its
# preloader, cannot keep free ("failed to map the shared user data: c0000018", one of wine's
# traces, which are off). That hit a listing of a test program's cases and a run of tests alike,
# 7 of 26,003 starts, up to four at a time beside a loaded machine. With randomisation off the
# heap starts right after the loader, 48 MiB below that page, always at the same place: none of
# 52,000 starts so failed.
#
# Where the kernel refuses to turn it off (a container whose system-call filter forbids that
# personality), wine64 runs as it is, and there a listing (--gtest_list_tests, which ctest's
# discovery sends when it starts) that answers 1 with nothing on its standard output is run
# again, at most twice, each time said on standard error: a listing that failed so would stop
# ctest with "Error running test executable". Any other answer of a listing, and every run of
# tests, is passed on as it comes.
#
# QVK_WINE_DIR names the folder of wine64 and wineserver (default /usr/lib/wine).
set -e
prefix=$1
shift
wine_dir=${QVK_WINE_DIR:-/usr/lib/wine}
mkdir -p "$prefix"
unset DISPLAY WAYLAND_DISPLAY
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINESERVER="$wine_dir/wineserver"

if setarch -R true > /dev/null 2>&1; then
  exec setarch -R "$wine_dir/wine64" "$@"
fi

listing=false
for argument in "$@"; do
  if [ "$argument" = --gtest_list_tests ]; then
    listing=true
  fi
done
if [ "$listing" = false ]; then
  exec "$wine_dir/wine64" "$@"
fi

listed=$(mktemp)
trap 'rm -f "$listed"' EXIT
tries=3
try=1
while :; do
  status=0
  "$wine_dir/wine64" "$@" > "$listed" || status=$?
  if [ "$status" -ne 1 ] || [ -s "$listed" ] || [ "$try" -ge "$tries" ]; then
    break
  fi
  try=$((try + 1))
  echo "wine-run.sh: the listing of $1 answered 1 with no output; listing it again (try $try of $tries)" >&2
done
cat "$listed"
exit "$status"
