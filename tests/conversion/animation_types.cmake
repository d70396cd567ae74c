zt3_add_test(animation_types_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/animation_types_test.cpp
  LIBS zt3_conversion)
