# Preparation through the real ffmpeg and through fake ones that log or fail.
zt3_add_test(media_preparation
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MediaPreparationTest.cpp
  LIBS zt3_media_fixtures GTest::gtest_main)
