# 32-bit Windows (i686) with mingw-w64; build/win32 of scripts/run-windows-tests.sh. Built and
# linked only: wine64 on these machines runs no 32-bit program, so this tree has no emulator and
# no tests (a PE file handed to the shell would run as a script and fail).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(QVK_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/MingwToolchain.cmake)
