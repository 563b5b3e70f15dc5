# Shared part of the mingw-w64 toolchain files (toolchain-mingw-x86_64.cmake,
# toolchain-mingw-i686.cmake): Debian's "-posix" cross compilers (std::thread and std::mutex on
# winpthreads; the "-win32" variants lack them), the target's own headers and libraries only, and
# programs and DLLs linked statically, so that they import nothing but Windows' own DLLs.
# The including file sets QVK_MINGW_TRIPLE and CMAKE_SYSTEM_PROCESSOR first.

set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${QVK_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QVK_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QVK_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QVK_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
