# RGB565 pass vs memcpy, and GIF inspection; bench/media.sh runs it and times the
# whole commands against their peers.
zt3_add_bench(media_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/media_bench.cpp LIBS zt3_conversion)
