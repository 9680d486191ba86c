#pragma once
// Drives the decoder program's work from Qt's event loop, as main.cc's poll
// loop does without a window: a socket notifier for every descriptor the
// program watches, a timer for the time it asks to be woken. After every
// callback the notifiers are brought in line with what the program now
// watches.

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

#include "kvt/kavrel/kavrel_program.h"

namespace kvt {

class EventPump {
 public:
  // `finished` is called once when the program's work has ended.
  EventPump(KavrelProgram& program, std::function<void()> finished);
  ~EventPump();
  EventPump(const EventPump&) = delete;
  EventPump& operator=(const EventPump&) = delete;

  // Call after anything outside the pump changed the program's state.
  void sync();

 private:
  struct Notifiers {
    std::unique_ptr<QSocketNotifier> read;
    std::unique_ptr<QSocketNotifier> write;
  };
  void ready(int fd, bool readable, bool writable);
  static void retire(std::unique_ptr<QSocketNotifier>& notifier);

  KavrelProgram& program_;
  std::function<void()> finished_;
  bool finishedCalled_ = false;
  std::map<int, Notifiers> notifiers_;
  QTimer timer_;
};

}  // namespace kvt
