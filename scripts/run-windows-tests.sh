#!/usr/bin/env bash
# Builds the Windows trees with Debian's mingw-w64 cross compilers and runs the Windows tests
# under wine64:
#   build/win64  x86_64: the shared libraries, the Windows deliverables that exist, the Windows
#                tests (tests/win/), run by ctest under wine64 (cmake/wine-run.sh);
#   build/win32  i686: the same libraries and deliverables as 32-bit code, no tests. Built and
#                linked only: these machines run no 32-bit program.
# Installs its own packages when they are missing (the Linux build never needs them). One wine
# server serves the whole test run; it is stopped on every way out of the script.
#
# Settings (environment):
#   QVK_JOBS         parallel compile jobs (default: the number of processors)
#   QVK_CCACHE_DIR   compiler cache directory (default $CCACHE_DIR, else ~/.cache/ccache), used
#                    when ccache is installed and the directory exists
#   QVK_WIN_CTEST_ARGS  more ctest arguments for build/win64 (for example -R Platform)
# The ctest summary line ("N% tests passed, M tests failed out of T") is printed as by every
# other stage, so scripts/run-tests.sh counts it.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${QVK_JOBS:-$(nproc)}
wine_dir=/usr/lib/wine
packages=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine64)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # wine64 recommends wine32, which these machines cannot run.
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

launcher=""
cache_dir=${QVK_CCACHE_DIR:-${CCACHE_DIR:-$HOME/.cache/ccache}}
if command -v ccache > /dev/null && [ -d "$cache_dir" ]; then
  launcher=ccache
  export CCACHE_DIR=$cache_dir
fi

# Configures and builds one Windows tree: win_tree <dir> <toolchain> <cmake options>...
win_tree() {
  local dir=$1 toolchain=$2
  shift 2
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQVK_WERROR=ON \
        -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/$toolchain" \
        -DCMAKE_C_COMPILER_LAUNCHER="$launcher" -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" "$@"
  cmake --build "$dir" -j "$jobs"
}

win_tree build/win64 toolchain-mingw-x86_64.cmake -DQVK_BUILD_TESTS=ON
win_tree build/win32 toolchain-mingw-i686.cmake -DQVK_BUILD_TESTS=OFF

# One wine server for the prefix of build/win64, kept up (-p) for the whole run: without it each
# test program waits for wine's services to end. wineboot starts them once, before the tests
# (a program that started them itself would leave them holding ctest's pipes); it runs through
# the tests' emulator, as they do, with address-space randomisation off.
run_tests() {
  export WINEPREFIX=$PWD/build/win64/wineprefix
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  unset DISPLAY WAYLAND_DISPLAY
  trap stop_wine EXIT
  mkdir -p "$WINEPREFIX"
  "$wine_dir/wineserver" -p
  QVK_WINE_DIR=$wine_dir cmake/wine-run.sh "$WINEPREFIX" wineboot.exe < /dev/null > /dev/null 2>&1
  if ! setarch -R true > /dev/null 2>&1; then
    echo "note: this kernel refuses to turn address-space randomisation off; wine64 runs with it," \
         "and now and then a test may end with status 1 before it runs (cmake/wine-run.sh)"
  fi
  ctest --test-dir build/win64 --output-on-failure -j "$jobs" --timeout 300 ${QVK_WIN_CTEST_ARGS:-}
}
stop_wine() {
  "$wine_dir/wineserver" -k > /dev/null 2>&1 || true
  "$wine_dir/wineserver" -w > /dev/null 2>&1 || true
}

# The cache update service's status channel is one fixed loopback port (65183). Where a network
# namespace can be made (root, unshare and ip), the tests run in one of their own with only its
# loopback up, so that two runs on one machine never take each other's port.
if [ "$(id -u)" = 0 ] && command -v unshare > /dev/null && command -v ip > /dev/null &&
   unshare --net ip link set lo up 2> /dev/null; then
  export -f run_tests stop_wine
  export wine_dir jobs
  exec unshare --net bash -c 'set -euo pipefail; ip link set lo up; run_tests'
fi
run_tests
