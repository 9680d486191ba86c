#pragma once
// How the service serves a line, and serveLine: a session over a pair of
// file descriptors, standard input/output for `datexj --stdio`. It reads
// keys as they come, writes each answer as soon as it is complete (paced
// when asked to), and returns when the other end hangs up or when the stop
// descriptor becomes readable. TCP calls are served by the event loops
// (call.h) with the same options.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "datexj/session.h"
#include "datexj/status.h"

namespace datexj {

struct LineOptions {
  int baud = 0;       // 0: full speed
  int stopFd = -1;    // serveLine: readable = stop now (an eventfd); -1: none
  std::function<void(std::string_view)> log;  // UTF-8 lines for the operator; may be empty
  std::string caller;  // serveLine: who is on the line, for the log (a TCP call knows its own)
  // How long a wrong PIN or TAN waits for its answer. The pause belongs to
  // the line, not to the session, so that sessions in-process run at full speed.
  std::chrono::milliseconds wrongEntryDelay{1000};
  bool logBookings = true;  // false: only failed logins, locks and failed bookings
  // A TCP caller that sends nothing for this long is hung up; zero: never.
  std::chrono::milliseconds idle{0};
  // Keeps a stronger PIN hash made at a login; may be empty.
  std::function<Status(const RehashedPin&)> rehash;
};

// Ok when the line ended normally (hang-up or stop); an error when reading
// or writing failed for another reason.
Status serveLine(int inFd, int outFd, Session& session, const LineOptions& options);

// The other end has gone: the normal end of a line, not a failure.
bool isHangUpError(int error);

// Writes all bytes, waiting while the descriptor is full; false when the
// other end is gone or stop was signalled.
bool writeFully(int fd, std::string_view bytes, int stopFd);

}  // namespace datexj
