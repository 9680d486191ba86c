#pragma once
// While kvt waits on the line (dialling, a page on a slow line), one status
// line on standard error says so and counts the seconds; it is rewritten in
// place and wiped when the wait ends. Only on a terminal, and only after the
// first second, so that a quick line and a script's log see nothing.

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace kvt::cli {

class WaitNotice {
 public:
  explicit WaitNotice(std::string what);  // e.g. "wartet auf die Seite"
  ~WaitNotice();
  WaitNotice(const WaitNotice&) = delete;
  WaitNotice& operator=(const WaitNotice&) = delete;

 private:
  void show();

  std::string what_;
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  bool shown_ = false;
  std::thread thread_;
};

}  // namespace kvt::cli
