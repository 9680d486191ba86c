#include "datexj/line_io.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include <fmt/format.h>

#include "datexj/line.h"
#include "datexj/pacer.h"
#include "datexj/reply_report.h"

namespace datexj {
namespace {

constexpr std::size_t kAnswersHeldBack = 64 * 1024;

bool isSocket(int fd) {
  struct stat info {};
  return fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
}

bool stopRequested(int stopFd) {
  if (stopFd < 0) return false;
  pollfd entry{stopFd, POLLIN, 0};
  return poll(&entry, 1, 0) > 0;
}

// Sleeps until the deadline; false when stop was signalled meanwhile.
bool sleepUntil(Pacer::Clock::time_point deadline, int stopFd) {
  for (;;) {
    const auto left = deadline - Pacer::Clock::now();
    if (left <= Pacer::Clock::duration::zero()) return true;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    if (stopFd < 0) {
      std::this_thread::sleep_for(left);
      return true;
    }
    pollfd entry{stopFd, POLLIN, 0};
    const int ready = poll(&entry, 1, static_cast<int>(ms));
    if (ready > 0) return false;
  }
}

enum class Waited { Ready, Stopped, Failed };

Waited waitFor(int fd, short events, int stopFd) {
  pollfd entries[2] = {{fd, events, 0}, {stopFd, POLLIN, 0}};
  const nfds_t count = stopFd >= 0 ? 2 : 1;
  for (;;) {
    const int ready = poll(entries, count, -1);
    if (ready < 0) {
      if (errno == EINTR) {
        if (stopRequested(stopFd)) return Waited::Stopped;
        continue;
      }
      return Waited::Failed;
    }
    if (count == 2 && (entries[1].revents & POLLIN)) return Waited::Stopped;
    if (entries[0].revents != 0) return Waited::Ready;
  }
}

// failure, when given, is set to the errno of a write that failed; it stays
// 0 when the line ended because stop was signalled.
bool writeChunk(int fd, bool socket, std::string_view bytes, int stopFd, int* failure = nullptr) {
  while (!bytes.empty()) {
    const ssize_t n = socket ? send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) : write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      const int error = errno;
      if (error == EINTR && !stopRequested(stopFd)) continue;
      if (error == EAGAIN || error == EWOULDBLOCK) {
        const Waited waited = waitFor(fd, POLLOUT, stopFd);
        if (waited == Waited::Ready) continue;
        if (waited == Waited::Stopped) return false;
      }
      if (failure != nullptr && error != EINTR) *failure = error;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

// Anything else (a full disk behind standard output, an I/O error) is the
// service's failure.
bool isHangUpError(int error) { return error == EPIPE || error == ECONNRESET; }

bool writeFully(int fd, std::string_view bytes, int stopFd) { return writeChunk(fd, isSocket(fd), bytes, stopFd); }

Status serveLine(int inFd, int outFd, Session& session, const LineOptions& options) {
  const bool socketOut = isSocket(outFd);
  Pacer pacer(options.baud);
  bool lineUp = true;
  int writeFailure = 0;
  auto send = [&](std::string_view bytes) {
    if (!pacer.paced()) return writeChunk(outFd, socketOut, bytes, options.stopFd, &writeFailure);
    for (std::size_t at = 0; at < bytes.size(); at += pacer.chunkSize()) {
      const auto chunk = bytes.substr(at, pacer.chunkSize());
      if (!sleepUntil(pacer.arrival(Pacer::Clock::now(), chunk.size()), options.stopFd)) return false;
      if (!writeChunk(outFd, socketOut, chunk, options.stopFd, &writeFailure)) return false;
    }
    return true;
  };
  auto ended = [&]() -> Status {
    if (writeFailure == 0 || isHangUpError(writeFailure)) return {};
    return Status::error(ErrorCode::Io, fmt::format("Leitung: Schreiben gescheitert: {}", std::strerror(writeFailure)));
  };

  Line line(session);
  if (!send(line.open())) return ended();
  char buffer[4096];
  std::string answers;
  while (lineUp) {
    switch (waitFor(inFd, POLLIN, options.stopFd)) {
      case Waited::Stopped:
        return {};
      case Waited::Failed:
        return Status::error(ErrorCode::Io,
                             fmt::format("Leitung: Warten auf Eingabe gescheitert: {}", std::strerror(errno)));
      case Waited::Ready:
        break;
    }
    const ssize_t n = read(inFd, buffer, sizeof buffer);
    if (n == 0) return {};  // hang-up
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      if (isHangUpError(errno)) return {};
      return Status::error(ErrorCode::Io, fmt::format("Leitung: Lesen gescheitert: {}", std::strerror(errno)));
    }
    // The answers to the keys of one read go out together: one write instead
    // of one per key, and each still ends with its own DCT. A flood of keys
    // that each draw a page is written in pieces, so memory stays small.
    answers.clear();
    bool hangUp = false;
    line.receive({buffer, static_cast<std::size_t>(n)}, [&](const Line::Reply& reply) {
      report(reply, {session.id(), options.caller, options.logBookings, options.log, options.rehash});
      if (reply.wrongEntry) {
        // What was answered before goes out first; the keys after this one
        // stay unread until the pause is over.
        lineUp = send(answers) && sleepUntil(Pacer::Clock::now() + options.wrongEntryDelay, options.stopFd);
        answers.clear();
        if (!lineUp) return false;
      }
      answers += reply.bytes;
      if (answers.size() >= kAnswersHeldBack) {
        lineUp = send(answers);
        answers.clear();
      }
      hangUp = reply.hangUp;
      return lineUp && !hangUp;
    });
    if (lineUp) lineUp = send(answers);
    if (hangUp) return {};
  }
  return ended();
}

}  // namespace datexj
