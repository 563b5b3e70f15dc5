# Command handlers of the controller, drive, logical-drive, configuration, battery, event-log,
# enclosure and topology commands, end to end against the simulated card.
qvk_add_gtest(cardlib_cmd_tests
  SOURCES CardlibFixture.cpp test_cmd_ctrl.cpp test_cmd_pd.cpp test_cmd_ld.cpp test_cmd_config.cpp
          test_cmd_bbu_events.cpp test_cmd_enclosure.cpp test_cmd_topology.cpp test_cmd_bounds.cpp
  LIBS qvk_cardlib)
qvk_cardlib_test_target(cardlib_cmd_tests)

qvk_add_gtest(cardlib_cmd_concurrency_tests
  SOURCES CardlibFixture.cpp test_cmd_concurrency.cpp
  LIBS qvk_cardlib
  LABELS tsan)
qvk_cardlib_test_target(cardlib_cmd_concurrency_tests)
