# Media recognition, the GIF block reader and inspection of real files.
add_library(zt3_media_fixtures STATIC ${CMAKE_CURRENT_LIST_DIR}/MediaFixtures.cpp ${CMAKE_CURRENT_LIST_DIR}/MediaFixtures.h)
target_include_directories(zt3_media_fixtures PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(zt3_media_fixtures PUBLIC zt3_conversion PkgConfig::HEIF GTest::gtest)

zt3_add_test(media_gif_structure
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/GifStructureTest.cpp
  LIBS zt3_media_fixtures GTest::gtest_main)
zt3_add_test(media_inspection
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MediaInspectionTest.cpp
  LIBS zt3_media_fixtures GTest::gtest_main)
