zt3_add_test(devicelink_devicetool_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DeviceToolTest.cpp
  LIBS GTest::gtest_main zt3_devicelink)
