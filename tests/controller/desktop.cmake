# cmake --install puts the menu entry and its icon where desktops look for them.
add_test(NAME desktop_integration_install
  COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DPREFIX=${CMAKE_BINARY_DIR}/desktop-install-check
          -P ${CMAKE_CURRENT_LIST_DIR}/scripts/CheckDesktopInstall.cmake)
