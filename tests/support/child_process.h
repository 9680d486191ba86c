#pragma once
// A program run by a test: its own environment, working directory and
// standard input, its output read as it comes, and a deadline after which
// it is killed, so that no test hangs on it.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace test_support {

struct ChildCommand {
  std::vector<std::string> arguments;  // [0] is the program's path
  std::filesystem::path directory;     // empty: the test's own
  std::vector<std::string> unset;      // names taken out of the test's environment
  std::vector<std::pair<std::string, std::string>> set;
  bool errorsOnTerminal = false;  // standard error a pseudo-terminal, not a pipe
  // All three standard streams one pseudo-terminal, the program's controlling
  // terminal (what it shows lands in `out`, what is written goes to it).
  bool onTerminal = false;
  std::filesystem::path outputTo;  // standard output to this file instead (e.g. /dev/full)
  std::optional<uid_t> runAs;      // as this user (and its group), when the test runs as root
};

struct ChildResult {
  int exitCode = -1;  // -1: killed or ended by a signal
  bool timedOut = false;
  std::string out;
  std::string err;
};

class ChildProcess {
 public:
  using Deadline = std::chrono::steady_clock::time_point;

  explicit ChildProcess(const ChildCommand& command);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  const std::string& out() const { return result_.out; }

  bool write(std::string_view bytes);
  void closeInput();
  // Reads until standard output holds `text`; false at the deadline or the end of output.
  bool readUntil(std::string_view text, Deadline deadline);
  // Reads until standard output holds `text` `times` times.
  bool readUntil(std::string_view text, std::size_t times, Deadline deadline);
  // Reads all output and waits for the end; kills the program at the deadline.
  ChildResult finish(Deadline deadline);

 private:
  bool readSome(Deadline deadline);  // false once both outputs are closed or time is up

  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  int errors_ = -1;
  ChildResult result_;
};

// Runs a program to its end with empty standard input.
ChildResult run(const ChildCommand& command, std::chrono::seconds timeout = std::chrono::seconds(60));

// The service's ledger as `datexj ledger --csv` lists it: one CSV line per
// booking, without the header.
struct LedgerListing {
  int exitCode = -1;
  std::string err;
  std::vector<std::string> bookings;
};
LedgerListing listLedger(const std::filesystem::path& datexj);

// The processes whose parent is `parent`.
std::vector<pid_t> childrenOf(pid_t parent);

}  // namespace test_support
