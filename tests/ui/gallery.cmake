# The look at a glance: every themed control in each of its states in one PNG.
#   cmake --build <build> --target zt3_gallery_png   writes <build>/zt3-gallery.png
add_executable(zt3_gallery ${CMAKE_CURRENT_LIST_DIR}/Gallery.cpp)
target_link_libraries(zt3_gallery PRIVATE zt3_ui)
add_custom_target(zt3_gallery_png
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:zt3_gallery> ${CMAKE_BINARY_DIR}/zt3-gallery.png
  DEPENDS zt3_gallery
  COMMENT "Rendering the control gallery into ${CMAKE_BINARY_DIR}/zt3-gallery.png"
  VERBATIM)
