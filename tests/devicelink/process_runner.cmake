zt3_add_test(process_runner_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/process_runner_test.cpp
  LIBS zt3_devicelink)
