#pragma once
// Counts the program's calls of operator new (allocation_counter.cc replaces
// it), so that a test can check that some work allocates nothing.

namespace cept::testing {

long allocationCount();

}  // namespace cept::testing
