# The window's flows timed as a person meets them: from a pick to the preview on screen
# against the same five ffmpeg commands from a shell, and the application's own processor
# time while the device tool stand-in writes.
zt3_add_bench(flows_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/flows_bench.cpp LIBS zt3_controller)
add_dependencies(flows_bench zt3_resources)
