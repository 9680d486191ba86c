#include "kvt/kavrel/event_pump.h"

#include <algorithm>
#include <chrono>
#include <set>

namespace kvt {

EventPump::EventPump(KavrelProgram& program, std::function<void()> finished)
    : program_(program), finished_(std::move(finished)) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    program_.onTime(KavrelProgram::Clock::now());
    sync();
  });
}

EventPump::~EventPump() {
  for (auto& [fd, n] : notifiers_) {
    if (n.read) n.read->setEnabled(false);
    if (n.write) n.write->setEnabled(false);
  }
}

void EventPump::retire(std::unique_ptr<QSocketNotifier>& notifier) {
  if (!notifier) return;
  // It may be the one whose signal is being delivered right now.
  notifier->setEnabled(false);
  notifier.release()->deleteLater();
}

void EventPump::ready(int fd, bool readable, bool writable) {
  const auto now = KavrelProgram::Clock::now();
  program_.onReady(fd, readable, writable, now);
  program_.onTime(KavrelProgram::Clock::now());
  sync();
}

void EventPump::sync() {
  if (program_.finished()) {
    for (auto& [fd, n] : notifiers_) {
      retire(n.read);
      retire(n.write);
    }
    notifiers_.clear();
    timer_.stop();
    if (!finishedCalled_) {
      finishedCalled_ = true;
      if (finished_) finished_();
    }
    return;
  }
  std::set<int> watched;
  for (const KavrelProgram::Watch& watch : program_.watches()) {
    watched.insert(watch.fd);
    Notifiers& n = notifiers_[watch.fd];
    if (!n.read) {
      n.read = std::make_unique<QSocketNotifier>(watch.fd, QSocketNotifier::Read);
      const int fd = watch.fd;
      QObject::connect(n.read.get(), &QSocketNotifier::activated, [this, fd] { ready(fd, true, false); });
    }
    if (!n.write) {
      n.write = std::make_unique<QSocketNotifier>(watch.fd, QSocketNotifier::Write);
      const int fd = watch.fd;
      QObject::connect(n.write.get(), &QSocketNotifier::activated, [this, fd] { ready(fd, false, true); });
    }
    if (n.read->isEnabled() != watch.readable) n.read->setEnabled(watch.readable);
    if (n.write->isEnabled() != watch.writable) n.write->setEnabled(watch.writable);
  }
  for (auto it = notifiers_.begin(); it != notifiers_.end();) {
    if (watched.count(it->first) != 0) {
      ++it;
      continue;
    }
    retire(it->second.read);
    retire(it->second.write);
    it = notifiers_.erase(it);
  }
  if (const auto wake = program_.wakeAt()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*wake - KavrelProgram::Clock::now());
    timer_.start(static_cast<int>(std::clamp<long long>(left.count(), 0, 60000)));
  } else {
    timer_.stop();
  }
}

}  // namespace kvt
