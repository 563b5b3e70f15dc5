# Command handlers of the controller, drive, logical-drive, configuration, battery, event-log,
# enclosure and SAS topology commands.
list(APPEND QVK_CARDLIB_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CmdUtil.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CmdController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CmdPd.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CmdLd.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CmdConfig.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CmdBbuEvent.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CmdEnclosure.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TopologyDiscovery.cpp)
