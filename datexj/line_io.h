#pragma once
// Runs a session over a pair of file descriptors: standard input/output for
// `datexj --stdio`, or one TCP connection. Reads keys as they come, writes
// each answer as soon as it is complete (paced when asked to), and returns
// when the other end hangs up or when the stop descriptor becomes readable
// (a socket that blocks in a read is ended by shutting it down).

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "datexj/session.h"
#include "datexj/status.h"

namespace datexj {

struct LineOptions {
  int baud = 0;       // 0: full speed
  int stopFd = -1;    // readable = stop now (an eventfd); -1: none
  std::function<void(std::string_view)> log;  // UTF-8 lines for the operator; may be empty
  std::string caller;  // who is on the line, for the log ("127.0.0.1:40000")
  // How long a wrong PIN or TAN waits for its answer. The pause belongs to
  // the line, not to the session, so that sessions in-process run at full speed.
  std::chrono::milliseconds wrongEntryDelay{1000};
  bool logBookings = true;  // false: only failed logins, locks and failed bookings
  // Set when a socket's read times out after this long (SO_RCVTIMEO): the
  // caller has sent nothing and is hung up. Only for the log's text.
  std::chrono::milliseconds idle{0};
  // Keeps a stronger PIN hash made at a login; may be empty.
  std::function<Status(const RehashedPin&)> rehash;
};

// Ok when the line ended normally (hang-up or stop); an error when reading
// or writing failed for another reason.
Status serveLine(int inFd, int outFd, Session& session, const LineOptions& options);

// Writes all bytes, waiting while the descriptor is full; false when the
// other end is gone or stop was signalled.
bool writeFully(int fd, std::string_view bytes, int stopFd);

}  // namespace datexj
