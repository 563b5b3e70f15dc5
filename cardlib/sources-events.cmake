# Controller discovery, event registration and delivery, driver event monitoring, OS device
# mapping, partition tables, and the sysfs and /proc services.
list(APPEND QVK_CARDLIB_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/OsSeams.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CoreAccess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SysfsProc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Discovery.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OsMapping.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Partition.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AenRegistration.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EventMonitor.cpp)
