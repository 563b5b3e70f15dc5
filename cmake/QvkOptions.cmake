# Compiler warnings, sanitizers and the helpers every folder uses.

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
if(QVK_WERROR)
  add_compile_options(-Werror)
endif()
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # Clang checks the lock annotations of env/ThreadSafety.h: a guarded field touched without its
  # mutex, or a helper called without the lock it requires, fails the build.
  add_compile_options(-Wthread-safety -Werror=thread-safety)
endif()

if(QVK_SANITIZE)
  string(REPLACE "," ";" _qvk_sans "${QVK_SANITIZE}")
  set(_qvk_san_flags -fsanitize=${QVK_SANITIZE} -fno-omit-frame-pointer)
  if("undefined" IN_LIST _qvk_sans)
    # A UBSan report must fail the test, not just print.
    list(APPEND _qvk_san_flags -fno-sanitize-recover=all)
  endif()
  add_compile_options(${_qvk_san_flags})
  add_link_options(${_qvk_san_flags})
endif()

# Subdirectories add themselves when they exist, so folders can land one at a time.
function(qvk_add_subdirs)
  foreach(dir ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# qvk_add_gtest(<name> SOURCES ... LIBS ... [LABELS ...])
# One GoogleTest program, its cases registered with CTest one by one.
function(qvk_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(QVK_TSAN_SUBSET AND NOT "tsan" IN_LIST ARG_LABELS)
    return()  # the ThreadSanitizer build runs the concurrency tests only
  endif()
  find_package(GTest REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${ARG_LABELS}")
endfunction()

if(QVK_BUILD_FUZZ)
  # Coverage instrumentation for everything the fuzz targets link.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
