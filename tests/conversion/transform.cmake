zt3_add_test(transform_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/transform_test.cpp
  LIBS zt3_conversion)
