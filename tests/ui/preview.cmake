zt3_add_test(ui_preview
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/WidgetTestMain.cpp ${CMAKE_CURRENT_LIST_DIR}/PreviewImageViewTest.cpp
  LIBS zt3_ui Qt6::Test)
