kvt_add_bench(datexj_load SOURCES ${CMAKE_CURRENT_LIST_DIR}/datexj_load.cc LIBS kvt::datexj)
# BM_DatexjProgram runs the datexj program of this build unless told others.
target_compile_definitions(datexj_load PRIVATE
  KVT_DATEXJ_SHIPPED_ACCOUNTS="${KVT_BUILD_DATA_DIR}/datexj-accounts.txt"
  KVT_DATEXJ_PROGRAM="$<TARGET_FILE:datexj>")
add_dependencies(datexj_load datexj_data datexj)
