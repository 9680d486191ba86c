#include "kvt/cli/wait_notice.h"

#include <unistd.h>

#include <chrono>
#include <string_view>

namespace kvt::cli {
namespace {

constexpr std::chrono::seconds kFirstShown{1};

void writeError(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
    if (n <= 0) return;  // a status line is not worth failing for
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

WaitNotice::WaitNotice(std::string what) : what_(std::move(what)) {
  if (::isatty(STDERR_FILENO) == 1) thread_ = std::thread([this] { show(); });
}

WaitNotice::~WaitNotice() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard lock(mutex_);
    done_ = true;
  }
  ended_.notify_one();
  thread_.join();
  if (shown_) writeError("\r\x1b[K");
}

void WaitNotice::show() {
  const auto start = std::chrono::steady_clock::now();
  std::unique_lock lock(mutex_);
  for (auto next = start + kFirstShown; !ended_.wait_until(lock, next, [this] { return done_; });
       next += std::chrono::seconds(1)) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(next - start).count();
    writeError("\rkvt: " + what_ + " … " + std::to_string(seconds) + " s\x1b[K");
    shown_ = true;
  }
}

}  // namespace kvt::cli
