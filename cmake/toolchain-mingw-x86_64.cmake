# 64-bit Windows (x86_64) with mingw-w64; build/win64 of scripts/run-windows-tests.sh.
# Its programs run under wine64 through cmake/wine-run.sh, with the wine prefix inside the tree:
# ctest and gtest_discover_tests use it as the emulator.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QVK_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/MingwToolchain.cmake)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${CMAKE_BINARY_DIR}/wineprefix)
