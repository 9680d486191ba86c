#pragma once
// The decoder program's work: the library's requests on the control channel
// and the line to the service they use. It is driven by an event loop (poll
// here; a window's loop can drive it the same way): watch the descriptors it
// names, call it when one is ready, and wake it at the time it asks for.

#include <chrono>
#include <optional>
#include <vector>

#include "kvt/kavrel/control_channel.h"
#include "kvt/kavrel/line_session.h"
#include "kvt/kavrel/session_log.h"

namespace kvt {

class KavrelProgram {
 public:
  using Clock = std::chrono::steady_clock;
  using PictureWriter = ControlChannel::PictureWriter;

  struct Options {
    LineSession::Options line;
    PictureWriter picture;  // none: page pictures are refused
  };

  // controlFd < 0: no library is attached (the decoder was started by hand).
  KavrelProgram(int controlFd, Options options, SessionLog& log);
  KavrelProgram(const KavrelProgram&) = delete;
  KavrelProgram& operator=(const KavrelProgram&) = delete;

  struct Watch {
    int fd;
    bool readable;
    bool writable;
  };
  std::vector<Watch> watches() const;
  std::optional<Clock::time_point> wakeAt() const;
  void onReady(int fd, bool readable, bool writable, Clock::time_point now);
  void onTime(Clock::time_point now);

  bool finished() const { return control_.finished(); }
  // Ends the work (the window was closed): the line is hung up, a waiting
  // program is answered.
  void finish() { control_.finish(); }
  bool libraryAttached() const { return control_.attached(); }

  // For a window: the line, its page, and the person's own use of it.
  LineSession& line() { return line_; }
  const LineSession& line() const { return line_; }

 private:
  LineSession line_;
  ControlChannel control_;
};

}  // namespace kvt
