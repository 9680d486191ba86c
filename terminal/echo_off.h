#pragma once
// Standard input's terminal without echo for the lifetime of an object: the
// mode it had comes back when the object ends, and also when a signal ends
// or stops the program meanwhile, so that an interrupted prompt never leaves
// the terminal blind. On anything but a terminal nothing changes.

#include <csignal>
#include <iterator>

namespace terminal {

enum class Input {
  Lines,  // typed a line at a time; the line end still shows
  Keys,   // every key at once, as it is pressed
};

class EchoOff {
 public:
  explicit EchoOff(Input input);
  ~EchoOff();
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

  // False when standard input is no terminal (or its mode cannot be set).
  bool active() const { return active_; }

 private:
  static constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};

  bool active_ = false;
  bool handlersSet_ = false;
  struct sigaction previous_[std::size(kEndingSignals)] {};
};

}  // namespace terminal
