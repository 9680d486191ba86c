kvt_add_bench(datexj_load SOURCES ${CMAKE_CURRENT_LIST_DIR}/datexj_load.cc LIBS kvt::datexj)
target_compile_definitions(datexj_load PRIVATE
  KVT_DATEXJ_SHIPPED_ACCOUNTS="${KVT_BUILD_DATA_DIR}/datexj-accounts.txt")
add_dependencies(datexj_load datexj_data)
