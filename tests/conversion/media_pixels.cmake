# The RGB24 to RGB565 pass: every kernel the processor runs against the plain loop.
zt3_add_test(media_rgb565
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RGB565ConversionTest.cpp
  LIBS zt3_conversion GTest::gtest_main)
