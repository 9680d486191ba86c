kvt_add_bench(datafile SOURCES ${CMAKE_CURRENT_LIST_DIR}/datafile.cc LIBS kvt::transfer kvt::api fmt::fmt Qt6::Widgets)
