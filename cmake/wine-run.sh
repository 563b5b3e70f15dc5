#!/bin/sh
# Runs a Windows program under wine64: wine-run.sh <wine prefix> <program> [arguments...]
# The emulator of build/win64 (cmake/toolchain-mingw-x86_64.cmake). The prefix is the tree's own,
# never ~/.wine; no window is opened (no DISPLAY); wine's own traces are off; the .NET and HTML
# engines are not installed into a new prefix. Start a server for the prefix (wineserver -p) and
# wineboot before running many programs: without one each program waits for wine's services.
set -e
prefix=$1
shift
mkdir -p "$prefix"
unset DISPLAY WAYLAND_DISPLAY
WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
  WINESERVER=/usr/lib/wine/wineserver exec /usr/lib/wine/wine64 "$@"
