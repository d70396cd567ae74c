# Runs the device tool stand-in from share/zt3tool/ with /usr/bin/python3.
zt3_add_test(devicelink_vexa_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/VexaTest.cpp
  LIBS GTest::gtest_main zt3_devicelink)
