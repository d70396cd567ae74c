zt3_add_test(ui_popup
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/WidgetTestMain.cpp ${CMAKE_CURRENT_LIST_DIR}/VavedizPopUpButtonTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/OrientationMenuPanelTest.cpp
  LIBS zt3_ui Qt6::Test)
