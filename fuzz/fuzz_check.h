#pragma once
// A property a fuzz target holds the code to. A broken one is reported on
// standard error and ends the run with abort(), which libFuzzer records as a
// crash together with the input that caused it.

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace fuzz {

inline void require(bool holds, std::string_view property) {
  if (holds) return;
  std::fprintf(stderr, "Eigenschaft verletzt: %.*s\n", static_cast<int>(property.size()), property.data());
  std::abort();
}

}  // namespace fuzz
