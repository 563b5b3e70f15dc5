# Walks over the firmware's enclosure lists (legacy and extended) and an entry's slot positions.
qvk_add_fuzzer(encl_list_fuzzer SOURCES encl_list_fuzzer.cpp)
