# The simulated card's event notifier thread (hands logged events to the library).
list(APPEND DROVLIB_SOURCES ${CMAKE_CURRENT_LIST_DIR}/SimEvents.cpp)
