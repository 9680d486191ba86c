kvt_add_bench(dos_sleep SOURCES ${CMAKE_CURRENT_LIST_DIR}/dos_sleep.cc LIBS kvt::os2)
