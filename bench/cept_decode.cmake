kvt_add_bench(cept_decode SOURCES ${CMAKE_CURRENT_LIST_DIR}/cept_decode.cc LIBS kvt::cept)
