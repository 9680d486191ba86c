#pragma once
// Threads for the keys that may wait on the bank's records (a PIN's hash, a
// booking's commit), so that the event loops never wait on them. Several
// desks at once let the ledger put their bookings into one commit.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace datexj {

class BankDesk {
 public:
  explicit BankDesk(std::size_t threads);
  // Does what was handed in, then ends its threads.
  ~BankDesk();
  BankDesk(const BankDesk&) = delete;
  BankDesk& operator=(const BankDesk&) = delete;

  // From any thread; work runs on one of the desk's threads.
  void hand(std::function<void()> work);

 private:
  void serve();

  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<std::function<void()>> work_;
  bool closing_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace datexj
