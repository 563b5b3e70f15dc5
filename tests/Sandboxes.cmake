# The sandboxes that the test programs and the benchmarks share, built for either: the README's
# build (scripts/build-and-run.sh) builds every benchmark without the tests. The platform layer's
# sandbox (tests/env: fixed host paths in a temporary directory) and the storage library adapter's
# (tests/vxk/adapter: the card library and the simulated card loaded as the provider loads them).
# Linux trees only: the Windows trees have their own (tests/win).

add_library(qvk_env_test_sandbox OBJECT ${CMAKE_CURRENT_LIST_DIR}/env/EnvSandbox.cpp
            ${CMAKE_CURRENT_LIST_DIR}/env/EnvSandboxFiles.cpp)
target_link_libraries(qvk_env_test_sandbox PUBLIC qvk_env)

# The storage library adapter over the simulated card and the integrated-RAID stand-in, loaded as
# the provider loads them (libveltolib.so and libveltolibtj.so from a library directory). The
# programs use the provider's own restore factory, not the repository tests' one.
if(TARGET veltolib AND TARGET drovlib AND TARGET veltolibtj)
  add_library(qvk_vxk_adapter_test_support STATIC ${CMAKE_CURRENT_LIST_DIR}/vxk/adapter/AdapterSandbox.cpp)
  target_link_libraries(qvk_vxk_adapter_test_support PUBLIC qvk_vxk_adap qvk_vxk_serv qvk_vxk_dtype qvk_fwk_rep
    qvk_fwk_job qvk_fwk_dvapi qvk_fwk_dtype qvk_env qvk_env_test_sandbox ${CMAKE_DL_LIBS})
  target_compile_definitions(qvk_vxk_adapter_test_support PUBLIC
    QVK_DROVLIB_PATH="$<TARGET_FILE:drovlib>" QVK_VELTOLIB_PATH="$<TARGET_FILE:veltolib>"
    QVK_VELTOLIBTJ_PATH="$<TARGET_FILE:veltolibtj>")
  add_dependencies(qvk_vxk_adapter_test_support drovlib veltolib veltolibtj)
endif()
