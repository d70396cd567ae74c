# `zt3tool --prepare` end to end.
zt3_add_test(media_prepare_command
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PrepareCommandTest.cpp
  LIBS zt3_media_fixtures GTest::gtest_main)
add_dependencies(media_prepare_command zt3tool)
