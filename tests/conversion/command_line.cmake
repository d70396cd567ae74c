zt3_add_test(command_line_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/command_line_test.cpp
  LIBS zt3_conversion)
add_dependencies(command_line_test zt3tool)
