kvt_add_bench(render SOURCES ${CMAKE_CURRENT_LIST_DIR}/render.cc LIBS kvt::render_qt kvt::cept)
