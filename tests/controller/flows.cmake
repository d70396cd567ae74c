# The material and burn flows end to end: the real controller and window (offscreen),
# ffmpeg and the device tool stand-in with a simulated gadget per test.
zt3_add_test(flows_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/FlowsHarness.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MaterialFlowTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BurnFlowTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FlowStepsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ControllerHarness.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ControllerTestMain.cpp
  LIBS zt3_controller Qt6::Test)
