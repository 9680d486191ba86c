#pragma once
// The system calls under the crash-safe write, as one table, so that tests
// can make a sync, a rename or a link fail the way a full or dying disk does
// and check that nothing stored is lost.

#include <sys/types.h>

#include <cstddef>

namespace settings {

struct FileCalls {
  ssize_t (*write)(int fd, const void* data, std::size_t size);
  int (*fsync)(int fd);
  int (*rename)(const char* from, const char* to);
  int (*link)(const char* from, const char* to);
};

// The calls in force: the system's own unless a test has replaced them.
const FileCalls& fileCalls();

// Replaces the calls while it lives (tests only; not for threads that write
// at the same time).
class ScopedFileCalls {
 public:
  explicit ScopedFileCalls(const FileCalls& calls);
  ~ScopedFileCalls();
  ScopedFileCalls(const ScopedFileCalls&) = delete;
  ScopedFileCalls& operator=(const ScopedFileCalls&) = delete;

  // The system's own calls, to start a table from.
  static FileCalls system();

 private:
  const FileCalls* saved_;
};

}  // namespace settings
