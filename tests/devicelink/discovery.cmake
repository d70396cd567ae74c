zt3_add_test(devicelink_discovery_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DiscoveryTest.cpp
  LIBS GTest::gtest_main zt3_devicelink)
