# The version header every tool prints its --version from.
set(KVT_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
configure_file("${CMAKE_CURRENT_LIST_DIR}/version.h.in" "${KVT_GENERATED_DIR}/kvtdemo/version.h" @ONLY)
add_library(kvt_version INTERFACE)
target_include_directories(kvt_version INTERFACE "${KVT_GENERATED_DIR}")
add_library(kvt::version ALIAS kvt_version)
