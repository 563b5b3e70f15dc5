# Sources of the library core: entry point, dispatch, packet and system records, life cycle,
# registry, firmware transport, debug log, pass-through.
list(APPEND QVK_CARDLIB_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Dispatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LifeCycle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OsPort.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Passthru.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SystemCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VkDebug.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VkSync.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VkSystem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VkTransport.cpp
)
