# Discovery, sysfs and /proc, OS device mapping and partition tables (fixture trees, fake SCSI
# generic port, fake driver), and event registration, delivery and driver event monitoring.
qvk_add_gtest(cardlib_os_side_tests
  SOURCES CardlibFixture.cpp PartitionTableTest.cpp SysfsProcTest.cpp DiscoveryTest.cpp
          OsMappingTest.cpp
  LIBS qvk_cardlib)
qvk_cardlib_test_target(cardlib_os_side_tests)

qvk_add_gtest(cardlib_event_tests
  SOURCES CardlibFixture.cpp EventRegistrationTest.cpp EventMonitorTest.cpp
  LIBS qvk_cardlib
  LABELS tsan)
qvk_cardlib_test_target(cardlib_event_tests)
