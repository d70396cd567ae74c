zt3_add_bench(transform_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/transform_bench.cpp
  LIBS zt3_conversion)
