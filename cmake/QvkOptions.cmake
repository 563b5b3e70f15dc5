# Compiler warnings, sanitizers, the cost of a build, and the helpers every folder uses.

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
if(WIN32)
  # <windows.h> must not define min and max: they would replace std::min and std::max.
  add_compile_definitions(NOMINMAX)
  # The Windows trees (cross-built; their programs run under wine, by ctest) keep line tables only,
  # given after the build type's flags: the full -g of RelWithDebInfo made each compile take half as
  # long again and its objects eleven times as large, which every static link then reads. A
  # backtrace under wine needs no more. Empty: the build type's debug information.
  set(QVK_WIN_DEBUG_INFO "-g1" CACHE STRING "Debug-information flag of the Windows trees")
  add_compile_options(${QVK_WIN_DEBUG_INFO})
endif()
if(QVK_WERROR)
  add_compile_options(-Werror)
endif()
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # Clang checks the lock annotations of env/ThreadSafety.h: a guarded field touched without its
  # mutex, or a helper called without the lock it requires, fails the build; the beta checks add
  # the declared orders (QVK_ACQUIRED_BEFORE) and scoped capabilities held across calls.
  add_compile_options(-Wthread-safety -Wthread-safety-beta -Werror=thread-safety
                      -Werror=thread-safety-beta)
endif()

if(QVK_SANITIZE)
  string(REPLACE "," ";" _qvk_sans "${QVK_SANITIZE}")
  set(_qvk_san_flags -fsanitize=${QVK_SANITIZE} -fno-omit-frame-pointer)
  if("undefined" IN_LIST _qvk_sans)
    # A UBSan report must fail the test, not just print.
    list(APPEND _qvk_san_flags -fno-sanitize-recover=all)
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      # The C-style code-to-text lookups (b64_getErrorString, XMLNode::getError, ...) take any
      # integer a caller passes and answer an unknown one with an empty text; clang's enum check,
      # which gcc's UBSan does not have, would report reading such a value.
      list(APPEND _qvk_san_flags -fno-sanitize=enum)
    endif()
  endif()
  add_compile_options(${_qvk_san_flags})
  add_link_options(${_qvk_san_flags})
endif()

# ---- Cost of a build ---------------------------------------------------------------------------
# The sanitizer trees compile every line of the product and the tests, so their cost per line
# decides whether CI stays inside its time as the code grows. The settings below reach every
# target that any folder adds (global settings, and qvk_add_gtest for the test programs), so a
# folder that lands later needs nothing of its own. Each one was measured on a cold ASan+UBSan
# tree on two cores (about 42,000 lines): without it the build took longer by
#   unity libraries 22%, shared test header 29%, programs at -O0 45%, lld 26%;
# -O2 -g everywhere instead of -O1/-O0 with line tables: 76%. Unity batches for the test programs
# too saved under 5%: not worth the names they would force apart. Batches of 4 took 19% longer
# than 8; 16 saved another 15% but made the longest recompile after an edit 21 s instead of 15 s.
# Configuring with -DQVK_UNITY_BATCH=0 (one batch per library) shows every name clash at once.

# Unity (jumbo) build of the libraries: each library compiles its sources in batches of
# QVK_UNITY_BATCH files, one compiler run per batch, so the headers and the inline code they share
# are parsed and generated once per batch instead of once per file. A small batch keeps an edit's
# recompile short. The sources of one batch share a translation unit: names in anonymous
# namespaces and file-level statics must differ across a library's files. A source that still
# cannot share a batch opts out in the CMakeLists that adds it to its target, with the reason:
#   set_source_files_properties(Foo.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)  # why
# Test programs are compiled file by file (see qvk_add_gtest): the shared precompiled header does
# most of what a batch would, and their many file-local helpers stay free to share names.
option(QVK_UNITY_BUILD "Compile each library's sources in batches (unity build)" ON)
option(QVK_UNITY_TESTS "Compile test programs in unity batches too" OFF)
set(QVK_UNITY_BATCH 8 CACHE STRING "Sources per unity batch")
set(CMAKE_UNITY_BUILD ${QVK_UNITY_BUILD})
set(CMAKE_UNITY_BUILD_BATCH_SIZE ${QVK_UNITY_BATCH})

if(QVK_SANITIZE)
  # Sanitizer trees build tests. Libraries get -O1: the instrumented product runs fast enough for
  # the tests and the fuzzers at a fraction of -O2's compile time. Programs (tests, benchmarks,
  # fuzz drivers) get -O0: their own code is straight-line assertions that optimising only makes
  # slower to build. Line tables (-g1) are all a sanitizer report needs for its file:line stacks.
  # These come after the build type's flags, so they win over them.
  set(QVK_SANITIZE_LIB_CODEGEN "-O1;-g1" CACHE STRING
      "Optimisation and debug-info flags of a sanitizer build's libraries")
  set(QVK_SANITIZE_EXE_CODEGEN "-O0;-g1" CACHE STRING
      "Optimisation and debug-info flags of a sanitizer build's programs")
  foreach(_flag ${QVK_SANITIZE_EXE_CODEGEN})
    add_compile_options("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:${_flag}>")
  endforeach()
  foreach(_flag ${QVK_SANITIZE_LIB_CODEGEN})
    add_compile_options("$<$<NOT:$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>>:${_flag}>")
  endforeach()
endif()

# A tree without sanitizers (the optimised gcc tree of scripts/run-tests.sh, build/release, and the
# Windows trees) builds every test program again. Its product code keeps the deliverables' flags
# (-O3), which is what the tree is there for; the test programs' own code, straight-line
# assertions, gets QVK_TEST_PROGRAM_CODEGEN after the build type's flags. A cim test took 1.9 times as long to
# compile at -O3 as at -O1 (gcc 12), for nothing the tests need, and at -Og a quarter less again
# (the test objects of the gcc tree: a sixth less); -Og still keeps the warnings gcc only gives
# with optimisation (-Wmaybe-uninitialized and the like), which -O0 would lose.
if(NOT QVK_SANITIZE)
  set(QVK_TEST_PROGRAM_CODEGEN "-Og" CACHE STRING
      "Optimisation flags of the test programs in a tree without sanitizers (empty: the build type's)")
endif()

# One precompiled header for every test program (GoogleTest, GoogleMock and the standard headers
# the tests use most): built once by qvk_test_pch, reused by each program that qvk_add_gtest makes.
option(QVK_TEST_PCH "Share a precompiled header among the test programs" ON)
set(QVK_TEST_PCH_HEADERS
  <gtest/gtest.h> <gmock/gmock.h>
  <algorithm> <atomic> <chrono> <cstdint> <cstdio> <cstdlib> <cstring> <functional> <map>
  <memory> <mutex> <set> <sstream> <string> <thread> <vector>)

# lld links the large instrumented test programs several times faster than the default linker.
# The mingw-w64 trees keep their own binutils linker.
if(NOT WIN32)
  find_program(QVK_LLD NAMES ld.lld)
endif()
if(QVK_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Subdirectories add themselves when they exist, so folders can land one at a time.
function(qvk_add_subdirs)
  foreach(dir ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# qvk_tests builds every test program and what it needs, nothing else (the ThreadSanitizer tree
# builds just that). A program that loads a library at run time adds it as a dependency.
function(_qvk_collect_test_program name)
  if(NOT TARGET qvk_tests)
    add_custom_target(qvk_tests)
  endif()
  add_dependencies(qvk_tests ${name})
endfunction()

# qvk_add_gtest(<name> SOURCES ... LIBS ... [LABELS ...])
# One GoogleTest program, its cases registered with CTest one by one.
function(qvk_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(QVK_TSAN_SUBSET AND NOT "tsan" IN_LIST ARG_LABELS)
    return()  # the ThreadSanitizer build runs the concurrency tests only
  endif()
  if(WIN32)
    return()  # the Windows trees build the Windows tests only (qvk_add_win_gtest)
  endif()
  find_package(GTest REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${QVK_UNITY_TESTS})
  if(QVK_TEST_PROGRAM_CODEGEN)
    target_compile_options(${name} PRIVATE ${QVK_TEST_PROGRAM_CODEGEN})
  endif()
  _qvk_collect_test_program(${name})
  if(QVK_TEST_PCH)
    if(NOT TARGET qvk_test_pch)
      # Owner of the shared header: a program of the tests' kind (same flags), never run.
      file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/qvk_test_pch.cpp CONTENT "int main() { return 0; }\n")
      add_executable(qvk_test_pch ${PROJECT_BINARY_DIR}/qvk_test_pch.cpp)
      target_link_libraries(qvk_test_pch PRIVATE GTest::gtest GTest::gmock)
      if(QVK_TEST_PROGRAM_CODEGEN)
        target_compile_options(qvk_test_pch PRIVATE ${QVK_TEST_PROGRAM_CODEGEN})
      endif()
      target_precompile_headers(qvk_test_pch PRIVATE ${QVK_TEST_PCH_HEADERS})
      if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        # Without a time stamp the header builds the same bytes each time, so a compiler cache
        # can serve the programs that use it.
        target_compile_options(qvk_test_pch PRIVATE -Xclang -fno-pch-timestamp)
      endif()
    endif()
    target_precompile_headers(${name} REUSE_FROM qvk_test_pch)
  endif()
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${ARG_LABELS}")
  # Then, when ctest reads this folder, the costs of the program's long tests (tests/TestCosts.cmake):
  # a folder's include files are read in the order they were added, the discovered tests' first.
  set(_costs ${CMAKE_CURRENT_BINARY_DIR}/${name}_costs.cmake)
  file(CONFIGURE OUTPUT ${_costs} @ONLY CONTENT
       "set(QVK_COSTED_TESTS \"\${@name@_TESTS}\")\ninclude(\"@PROJECT_SOURCE_DIR@/cmake/QvkTestCosts.cmake\")\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_costs})
endfunction()

# qvk_apply_test_costs()
# Gives the tests this folder added with add_test so far the COST that tests/TestCosts.cmake names
# for them (the tests of qvk_add_gtest get theirs when ctest discovers them). Called at the end of
# a folder that adds such tests.
function(qvk_apply_test_costs)
  get_property(QVK_COSTED_TESTS DIRECTORY PROPERTY TESTS)
  include(${PROJECT_SOURCE_DIR}/cmake/QvkTestCosts.cmake)
endfunction()

# qvk_add_win_gtest(<name> SOURCES ... LIBS ... [LABELS ...] [RESOURCE_LOCK <lock>] [NO_DISCOVERY])
# One GoogleTest program of the Windows trees (nothing elsewhere), a folder under tests/win/.
# Its cases run under wine64 (the tree's emulator, cmake/wine-run.sh); they are listed when ctest
# starts (DISCOVERY_MODE PRE_TEST), so the build itself never runs wine and the listing runs
# under the wine server scripts/run-windows-tests.sh keeps for the test run. Every case carries
# the label "windows" besides LABELS; RESOURCE_LOCK keeps the cases from running at the same time
# as others holding the same lock (for example cases that write the prefix's registry). The
# program is linked statically like the deliverables. NO_DISCOVERY leaves the registration to
# qvk_discover_win_gtest (a program run in several environments).
function(qvk_add_win_gtest name)
  cmake_parse_arguments(ARG "NO_DISCOVERY" "RESOURCE_LOCK" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT WIN32 OR NOT QVK_BUILD_TESTS)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${QVK_UNITY_TESTS})
  if(QVK_TEST_PROGRAM_CODEGEN)
    target_compile_options(${name} PRIVATE ${QVK_TEST_PROGRAM_CODEGEN})
  endif()
  _qvk_collect_test_program(${name})
  if(NOT ARG_NO_DISCOVERY)
    set(_lock)
    if(ARG_RESOURCE_LOCK)
      set(_lock RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
    endif()
    include(GoogleTest)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                         PROPERTIES LABELS "windows;${ARG_LABELS}" ${_lock})
  endif()
endfunction()

# qvk_discover_win_gtest(<name> TEST_PREFIX <prefix> [ENVIRONMENT <VAR=value>...])
# Registers the cases of a program made with qvk_add_win_gtest(... NO_DISCOVERY) once more, run
# with the given environment, their names beginning with the prefix. Label "windows".
function(qvk_discover_win_gtest name)
  cmake_parse_arguments(ARG "" "TEST_PREFIX" "ENVIRONMENT" ${ARGN})
  if(NOT WIN32 OR NOT QVK_BUILD_TESTS)
    return()
  endif()
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                       TEST_PREFIX ${ARG_TEST_PREFIX}
                       PROPERTIES LABELS windows ENVIRONMENT "${ARG_ENVIRONMENT}")
endfunction()

# qvk_add_win_test(<name> COMMAND <program target> [arguments...] [WORKING_DIRECTORY <dir>]
#                  [ENVIRONMENT <VAR=value>...])
# A plain CTest test of the Windows trees running one of its programs under wine64 (for a program
# whose exit status is the result, not a GoogleTest program); labelled "windows".
function(qvk_add_win_test name)
  cmake_parse_arguments(ARG "" "WORKING_DIRECTORY" "COMMAND;ENVIRONMENT" ${ARGN})
  if(NOT WIN32 OR NOT QVK_BUILD_TESTS)
    return()
  endif()
  if(NOT ARG_WORKING_DIRECTORY)
    set(ARG_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  add_test(NAME ${name} COMMAND ${ARG_COMMAND} WORKING_DIRECTORY ${ARG_WORKING_DIRECTORY})
  set_tests_properties(${name} PROPERTIES LABELS windows)
  if(ARG_ENVIRONMENT)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
endfunction()

# Adds every direct subfolder that has a CMakeLists.txt, in name order: folders that land on
# different branches need no shared list (tests/win/).
function(qvk_add_all_subdirs)
  file(GLOB _children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _children)
  foreach(dir ${_children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${dir} AND
       EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

if(QVK_BUILD_FUZZ)
  # Coverage instrumentation for the code the fuzz targets link: every library. Executables
  # (tests, benchmarks) need none; the fuzz targets add -fsanitize=fuzzer themselves.
  add_compile_options("$<$<NOT:$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>>:-fsanitize=fuzzer-no-link>")
endif()
