if(KVT_ASAN AND KVT_TSAN)
  message(FATAL_ERROR "KVT_ASAN and KVT_TSAN cannot be combined")
endif()
# Sanitizer builds are for the tests: -O1 and line tables (enough for the
# reports' stack traces) compile in half the time of the shipped -O2 -g.
if(KVT_ASAN)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined -O1 -g1)
  add_link_options(-fsanitize=address,undefined)
endif()
if(KVT_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -O1 -g1)
  add_link_options(-fsanitize=thread)
endif()
