zt3_add_test(ui_theme
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/WidgetTestMain.cpp ${CMAKE_CURRENT_LIST_DIR}/ThemeTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/VavedizButtonTest.cpp
  LIBS zt3_ui Qt6::Test)
