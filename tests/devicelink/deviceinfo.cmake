zt3_add_test(devicelink_deviceinfo_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DeviceInfoTest.cpp
  LIBS GTest::gtest_main zt3_devicelink nlohmann_json::nlohmann_json)
