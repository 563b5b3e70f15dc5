# Bounded walks over the enclosure lists and slot positions, the provider's enclosure and battery
# containers, and the battery status accessor. Header-only code: no library, no simulated card.
qvk_add_gtest(cardlib_records_tests
  SOURCES test_records_walk.cpp)
