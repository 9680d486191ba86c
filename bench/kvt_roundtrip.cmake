kvt_add_bench(kvt_roundtrip SOURCES kvt_roundtrip.cc LIBS kvt::decoder kvt::api)
add_dependencies(kvt_roundtrip kavrel datexj)
