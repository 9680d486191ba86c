#pragma once
// Starting and ending the helper processes of the decoder: the decoder
// program (started by the library) and the service line programs (started by
// the decoder program). posix_spawn keeps this safe in threaded callers.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace kvt {

struct ChildSetup {
  std::vector<std::string> arguments;          // program first
  std::vector<std::pair<int, int>> descriptors;  // (fd here, fd in the child)
  bool searchPath = false;                      // look up a bare program name in PATH
  bool nullStdin = false;                       // standard input from /dev/null
  bool nullStdout = false;                      // standard output to /dev/null
  // The child leads a process group of its own, so that everything it
  // starts can be ended with it (endChildGroup).
  bool ownProcessGroup = false;
};

// Starts the child; returns 0 or an errno value.
int startChild(const ChildSetup& setup, pid_t& pid);

// Gives the child `grace` to end by itself, then ends it; always reaps it.
void endChild(pid_t pid, std::chrono::milliseconds grace);

// The same for a child started with ownProcessGroup; afterwards whatever is
// left of its group (the processes it started) is ended too.
void endChildGroup(pid_t pid, std::chrono::milliseconds grace);

}  // namespace kvt
