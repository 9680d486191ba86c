/*
 * Starts the decoder program as a child process and exchanges requests and responses with it over
 * a packet socket. A thread started with the link reads the responses and puts each into the slot
 * of the request with the same id, so calls from several threads can overlap. The slots and the
 * lost and closing flags share one mutex, and a condition variable wakes the waiting callers.
 * Closing shuts the socket down, which ends the reading loop; the reading thread then reaps the
 * child.
 */
#include "kvt/library/decoder_link.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "decoder/return_codes.h"
#include "kvt/child_process.h"

namespace kvt {
namespace {

using decoder::ReturnCode;
using decoder::toCode;
constexpr std::chrono::milliseconds kGreetingLimit{10000};
constexpr int kControlFd = 3;

std::string errnoText(int error) { return std::strerror(error); }

}  // namespace

LinkResult DecoderLink::start(const std::filesystem::path& program, const std::string& applicationName,
                              std::shared_ptr<DecoderLink>& link) {
  int fds[2];
  // SOCK_SEQPACKET keeps packet boundaries, so one receive yields one whole frame and no length
  // prefix has to be reassembled.
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) {
    return {toCode(ReturnCode::DecoderStart), "socketpair: " + errnoText(errno)};
  }
  ChildSetup setup;
  setup.arguments = {program.string(), "--control-fd", std::to_string(kControlFd)};
  if (const char* log = std::getenv("KVT_DECODER_LOG"); log != nullptr && *log != '\0') {
    setup.arguments.push_back("--log");
    setup.arguments.push_back(log);
  }
  if (const char* window = std::getenv("KVT_DECODER_WINDOW"); window != nullptr && std::strcmp(window, "off") == 0) {
    setup.arguments.push_back("--headless");
  }
  if (const char* shape = std::getenv("KVT_PAGE_PICTURE"); shape != nullptr && std::strcmp(shape, "grid") == 0) {
    setup.arguments.push_back("--raw-grid");
  }
  setup.descriptors = {{fds[1], kControlFd}};
  // The calling program's standard input and output belong to it alone.
  setup.nullStdin = true;
  setup.nullStdout = true;
  pid_t pid = 0;
  // The parent's copy of the child's end is closed right after this: while it stayed open, the
  // child's exit would not show as end of stream on fds[0].
  const int spawnError = startChild(setup, pid);
  ::close(fds[1]);
  if (spawnError != 0) {
    ::close(fds[0]);
    return {toCode(ReturnCode::DecoderStart), program.string() + ": " + errnoText(spawnError)};
  }

  link.reset(new DecoderLink(fds[0], pid));
  Request hello;
  hello.operation = Operation::Hello;
  hello.number = kProtocolVersion;
  hello.text = applicationName;
  const Response answer = link->call(hello, kGreetingLimit);
  if (answer.code != 0) {
    link->close();
    link.reset();
    return {toCode(ReturnCode::DecoderStart), program.string() + (answer.text.empty() ? "" : ": " + answer.text)};
  }
  return {};
}

DecoderLink::DecoderLink(int socket, pid_t pid) : socket_(socket), pid_(pid) {
  reader_ = std::thread([this] { readLoop(); });
}

DecoderLink::~DecoderLink() {
  close();
  // Closed only here, when no caller can still be sending on it.
  ::close(socket_);
}

Response DecoderLink::call(Request request, std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  if (closing_) return {0, toCode(ReturnCode::Interrupted), {}};
  if (lost_) return {0, toCode(ReturnCode::DecoderLost), {}};
  request.id = nextId_++;
  // Makes the empty slot before sending, since the answer may arrive before this thread has the
  // lock again, and readLoop drops answers whose id has no slot.
  pending_[request.id];
  lock.unlock();

  const std::string packet = encode(request);
  const ssize_t sent = ::send(socket_, packet.data(), packet.size(), MSG_NOSIGNAL);

  lock.lock();
  if (sent != static_cast<ssize_t>(packet.size())) {
    pending_.erase(request.id);
    return {request.id, toCode(ReturnCode::DecoderLost), errnoText(errno)};
  }
  const bool answered = answered_.wait_for(lock, limit, [&] {
    return pending_[request.id].has_value() || lost_ || closing_;
  });
  // A response that has arrived wins over closing_ and lost_. Once the slot is erased, a late
  // answer to this id is dropped.
  std::optional<Response> response = std::move(pending_[request.id]);
  pending_.erase(request.id);
  if (response) return *response;
  if (closing_) return {request.id, toCode(ReturnCode::Interrupted), {}};
  if (lost_) return {request.id, toCode(ReturnCode::DecoderLost), {}};
  (void)answered;
  return {request.id, toCode(ReturnCode::DecoderLost), "keine Antwort des Decoder-Programms"};
}

void DecoderLink::readLoop() {
  std::vector<char> buffer(kMaxFrameSize + 1);
  for (;;) {
    // MSG_TRUNC returns the packet's full length even if the buffer cut it, so an oversized frame
    // is recognised and ends the link instead of being decoded in part.
    const ssize_t n = ::recv(socket_, buffer.data(), buffer.size(), MSG_TRUNC);
    if (n < 0 && errno == EINTR) continue;
    std::optional<Response> response;
    if (n > 0 && static_cast<std::size_t>(n) <= kMaxFrameSize) {
      response = decodeResponse(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    }
    std::lock_guard lock(mutex_);
    if (!response) {  // end of stream, a broken socket, or a peer that speaks nonsense
      lost_ = true;
      answered_.notify_all();
      break;
    }
    if (auto it = pending_.find(response->id); it != pending_.end() && !it->second) {
      it->second = std::move(*response);
      answered_.notify_all();
    }
  }
  ::shutdown(socket_, SHUT_RDWR);
  reap();
}

void DecoderLink::reap() {
  // The program ends by itself once its socket has closed; a program that
  // does not is ended, so that no process is left behind.
  endChild(pid_, std::chrono::milliseconds(3000));
}

void DecoderLink::close() {
  // Held until the reader is joined, so a second closer returns only after the first has finished.
  std::lock_guard closeLock(closeMutex_);
  if (closed_) return;
  closed_ = true;
  {
    std::lock_guard lock(mutex_);
    // Set before the shutdown, so that waiting callers report Interrupted; the reader sets lost_
    // when it sees the stream end, and call tests closing_ first.
    closing_ = true;
    answered_.notify_all();
  }
  ::shutdown(socket_, SHUT_RDWR);
  if (reader_.joinable()) {
    if (reader_.get_id() == std::this_thread::get_id()) {
      reader_.detach();
    } else {
      reader_.join();
    }
  }
}

}  // namespace kvt
