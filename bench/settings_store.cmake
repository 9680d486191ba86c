kvt_add_bench(settings_store SOURCES settings_store.cc LIBS kvt::settings)
