# The simulator's core: entry points, model, topology, request tables, controller and
# pass-through families.
list(APPEND DROVLIB_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/SimEntry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SimModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SimRegistry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SimTopology.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim_ctrl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim_passthru.cpp
)
