set(zt3_controller_harness
  ${CMAKE_CURRENT_LIST_DIR}/ControllerHarness.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ControllerHarness.h
  ${CMAKE_CURRENT_LIST_DIR}/ControllerTestMain.cpp)

zt3_add_test(controller_window
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/WindowTests.cpp ${zt3_controller_harness}
  LIBS zt3_controller Qt6::Test)

zt3_add_test(controller_device_scan
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DeviceScanTests.cpp ${zt3_controller_harness}
  LIBS zt3_controller Qt6::Test)

# Writes window-after-launch.png into the build folder.
zt3_add_test(controller_window_picture
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/WindowPictureTest.cpp ${zt3_controller_harness}
  LIBS zt3_controller Qt6::Test)

zt3_add_test(controller_alert
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AlertTests.cpp ${CMAKE_CURRENT_LIST_DIR}/ControllerTestMain.cpp
  LIBS zt3_controller)
