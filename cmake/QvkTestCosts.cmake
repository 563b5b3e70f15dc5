# Gives those of the tests QVK_COSTED_TESTS names that tests/TestCosts.cmake names their COST. Run
# by ctest, once for each test program after its discovered tests are registered (see
# qvk_add_gtest), QVK_COSTED_TESTS holding the program's test names as GoogleTest discovery
# registered them; and by qvk_apply_test_costs at configure time, over a folder's add_test tests.
include(${CMAKE_CURRENT_LIST_DIR}/../tests/TestCosts.cmake)
set(_qvk_i 0)
list(LENGTH QVK_TEST_COSTS _qvk_n)
while(_qvk_i LESS _qvk_n)
  list(GET QVK_TEST_COSTS ${_qvk_i} _qvk_name)
  math(EXPR _qvk_i "${_qvk_i} + 1")
  list(GET QVK_TEST_COSTS ${_qvk_i} "_qvk_cost_${_qvk_name}")
  math(EXPR _qvk_i "${_qvk_i} + 1")
endwhile()
foreach(_qvk_test IN LISTS QVK_COSTED_TESTS)
  # A parameterised case's name goes on with its parameter's printed value, which may differ from
  # build to build.
  string(REGEX REPLACE "  # GetParam\\(\\) = .*$" "" _qvk_name "${_qvk_test}")
  if(DEFINED "_qvk_cost_${_qvk_name}")
    set_tests_properties("${_qvk_test}" PROPERTIES COST "${_qvk_cost_${_qvk_name}}")
  endif()
endforeach()
