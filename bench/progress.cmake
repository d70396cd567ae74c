# Progress reading over a growing output of 3,600 lines, against std::regex doing the same.
zt3_add_bench(progress_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProgressBench.cpp LIBS zt3_devicelink)
