# Simulated firmware of the controller, drive, logical-drive, configuration, battery, event-log,
# enclosure (SES) and SAS topology commands.
list(APPEND DROVLIB_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/SimCmdState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim_cmd_control.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim_cmd_ctrl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim_cmd_pd.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim_cmd_ld.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim_cmd_config.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim_cmd_bbu_events.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim_cmd_enclosure.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim_cmd_topology.cpp)
